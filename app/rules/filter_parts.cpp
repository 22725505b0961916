/*
 * Builds the small widgets the filter screens share, styled from the current theme at the time
 * they are made. SwitchRow and RemovableChip report the user's clicks through a callback given at
 * construction and leave the change of data to the owner. The remaining functions make or adjust
 * plain widgets and keep no state.
 */
#include "rules/filter_parts.h"

#include "rules/rule_parts.h"

#include "kit/buttons.h"
#include "kit/label.h"
#include "kit/switch.h"
#include "kit/theme.h"
#include "l10n/catalogue.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace hvt {

// ---- SwitchRow ----

SwitchRow::SwitchRow(const QString &title, const QString &subtitle, std::function<void(bool)> changed, QWidget *parent)
    : QWidget(parent)
{
    const Theme &t = currentTheme();
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 6, 0, 6);
    row->setSpacing(14);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = wrappedLabel(title, t.bodyLarge.withWeight(600), role::onSurface);
    texts->addWidget(m_title);
    m_subtitle = wrappedLabel(subtitle, t.bodyMedium, role::onSurfaceVariant);
    // A hidden label takes no room in the layout, so a row without a subtitle closes up around its
    // title.
    m_subtitle->setVisible(!subtitle.isEmpty());
    texts->addWidget(m_subtitle);
    row->addLayout(texts, 1);
    m_switch = new Switch;
    m_switch->setAccessibleName(title);
    row->addWidget(m_switch, 0, Qt::AlignVCenter);
    // clicked comes from the user's action and not from setChecked, which keeps `changed` out of
    // updates made by code.
    connect(m_switch, &QAbstractButton::clicked, this, [changed = std::move(changed)](bool on) {
        if (changed)
            changed(on);
    });
}

void SwitchRow::setChecked(bool on)
{
    // Also silences toggled, so other listeners on the switch do not take a redraw for a choice of
    // the user.
    const QSignalBlocker block(m_switch);
    m_switch->setChecked(on);
}

bool SwitchRow::isChecked() const
{
    return m_switch->isChecked();
}

// Can be called on every redraw: the first call puts the icon at the front of the row, later ones
// only change its picture and colour. The cast relies on the constructor having given the row a
// QHBoxLayout.
void SwitchRow::setLeading(Glyph icon, ThemeColor color)
{
    if (!m_leading) {
        m_leading = new IconView(icon, 24, color);
        static_cast<QHBoxLayout *>(layout())->insertWidget(0, m_leading, 0, Qt::AlignVCenter);
        return;
    }
    m_leading->setIcon(icon);
    m_leading->setColor(std::move(color));
}

// ---- notes ----

QWidget *noteRow(Glyph icon, const QString &text, ThemeColor color, qreal textSize)
{
    const Theme &t = currentTheme();
    if (!color)
        color = role::onSurfaceVariant;
    auto *box = new QWidget;
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(10);
    row->addWidget(new IconView(icon, 18, color), 0, Qt::AlignTop);
    TextStyle style = t.bodyMedium;
    // A size of 0 keeps the size of the theme's text style.
    if (textSize > 0)
        style = style.withSize(textSize);
    row->addWidget(wrappedLabel(text, style, color), 1);
    return box;
}

// ---- RemovableChip ----

RemovableChip::RemovableChip(const QString &text, std::function<void()> onRemove, QWidget *parent)
    : QWidget(parent)
{
    const Theme &t = currentTheme();
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 0, 0);
    row->setSpacing(0);
    m_label = new Label(text, t.labelLarge, role::onSurface);
    row->addWidget(m_label);
    m_remove = new IconButton(Icon::close, l10n::texts().xoaMuc(text));
    m_remove->setFixedSize(32, 32);
    row->addWidget(m_remove);
    setFixedHeight(32);
    // onRemove must hold a function, as it is called without a check. The chip does not remove
    // itself; that is left to the callback.
    connect(m_remove, &QAbstractButton::clicked, this, [onRemove = std::move(onRemove)] { onRemove(); });
}

QString RemovableChip::text() const
{
    return m_label->text();
}

void RemovableChip::paintEvent(QPaintEvent *)
{
    const Theme &t = currentTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(t.scheme.outlineVariant, 1));
    p.setBrush(t.chipFill);
    // A pen 1 wide is centred on its path, so moving the path in by half a pixel keeps the whole
    // outline inside the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

void shrinkable(QWidget *row)
{
    QSizePolicy policy = row->sizePolicy();
    // Preferred lets the layout go below the size hint, down to the minimum size hint.
    policy.setHorizontalPolicy(QSizePolicy::Preferred);
    row->setSizePolicy(policy);
}

QPushButton *tonalIconButton(Glyph icon, const QString &tooltip)
{
    QPushButton *button = makeButton(ButtonKind::tonal, QString());
    setButtonIcon(button, icon, 22);
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setFixedSize(48, 48);
    return button;
}

} // namespace hvt
