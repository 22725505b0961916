#pragma once

// Shared views that give the screens one look: the dashboard's feature tile,
// ranked usage bars, the full-area error with retry, section titles and the
// child's avatar. Pure views: all they show comes from their arguments.

#include "kit/icons.h"

#include <QWidget>

class QAbstractButton;

#include <functional>
#include <set>
#include <utility>

namespace hvt {

class Label;
class Switch;
class Tappable;

// A dashboard tile: icon in a tinted box, title and subtitle, and a switch
// (when onToggle is set) or an On/Off badge.
class FeatureCard : public QWidget {
    Q_OBJECT
public:
    FeatureCard(Icon icon, const QColor &accent, const QString &title, const QString &subtitle, bool on,
        std::function<void()> onTap = {}, std::function<void(bool)> onToggle = {}, QWidget *parent = nullptr);

    Tappable *surface() const { return m_surface; }
    Switch *toggle() const { return m_switch; }
    Label *badge() const { return m_badge; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    bool m_on;
    Tappable *m_surface;
    Switch *m_switch = nullptr;
    Label *m_badge = nullptr;
};

// Today's top apps and the like: the largest entries first, at most maxRows,
// each with a bar scaled to the largest.
class UsageBars : public QWidget {
    Q_OBJECT
public:
    using Entry = std::pair<QString, int>;

    UsageBars(QList<Entry> entries, std::function<QString(int)> format, int maxRows = 5, std::set<QString> blocked = {},
        std::function<void(const QString &)> onTap = {}, QWidget *parent = nullptr);

    // The rows shown, in order.
    const QList<Entry> &shown() const { return m_shown; }
    static QList<Entry> topEntries(QList<Entry> entries, int maxRows);

private:
    QList<Entry> m_shown;
};

// Something failed to load: a cloud, the message, and "Try again".
class ErrorView : public QWidget {
    Q_OBJECT
public:
    // `message` gives the sentence in the interface language: it is asked
    // again when the language changes, as the screen around the view stays.
    ErrorView(std::function<QString()> message, std::function<void()> onRetry, QWidget *parent = nullptr);
    // A message that reads the same in every language.
    ErrorView(const QString &message, std::function<void()> onRetry, QWidget *parent = nullptr);

    QString message() const;
    QAbstractButton *retryButton() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    std::function<QString()> m_message;
    Label *m_text;
    QAbstractButton *m_retry;
};

// The title above a group of cards.
class SectionHeader : public QWidget {
    Q_OBJECT
public:
    explicit SectionHeader(const QString &title, QWidget *parent = nullptr);
    Label *label() const { return m_label; }

private:
    Label *m_label;
};

// A rounded square in a colour picked by the name, with its first letter.
class ChildAvatar : public QWidget {
    Q_OBJECT
public:
    explicit ChildAvatar(const QString &name, int size = 32, QWidget *parent = nullptr);

    void setName(const QString &name);
    QString letter() const { return avatarLetter(m_name); }
    QColor color() const { return avatarColor(m_name); }

    // The first user-perceived character, upper-cased; "?" for an empty name.
    static QString avatarLetter(const QString &name);
    static QColor avatarColor(const QString &name);

    QSize sizeHint() const override { return { m_size, m_size }; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_name;
    int m_size;
};

} // namespace hvt
