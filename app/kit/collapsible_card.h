#pragma once

// A card whose header (leading icon, title, subtitle, chevron) opens and closes
// the body below it. Collapsed at first.

#include "kit/card.h"

#include <optional>
#include <QAbstractButton>

class QVBoxLayout;

namespace hvt {

class Label;

class CollapsibleCard : public Card {
    Q_OBJECT
public:
    CollapsibleCard(
        std::optional<Icon> leading, const QString &title, const QString &subtitle, QWidget *parent = nullptr);

    // The body's layout; its margins are the caller's.
    QVBoxLayout *body() const { return m_bodyLayout; }
    QWidget *bodyWidget() const { return m_body; }
    QAbstractButton *header() const { return m_header; }
    Label *titleLabel() const { return m_title; }
    Label *subtitleLabel() const { return m_subtitle; }

    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded);

Q_SIGNALS:
    void expandedChanged(bool expanded);

private:
    QAbstractButton *m_header;
    Label *m_title;
    Label *m_subtitle;
    IconView *m_chevron;
    QWidget *m_body;
    QVBoxLayout *m_bodyLayout;
    bool m_expanded = false;
};

} // namespace hvt
