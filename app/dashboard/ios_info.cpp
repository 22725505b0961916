/*
 * Gives texts for iOS warning codes and builds a collapsible card of setup steps and of what works
 * and what does not. The constructor makes the labels empty and stores each with its text key in
 * m_texts; retranslate() then fills them, at the end of construction and again on each language
 * change. A label left out of m_texts would stay blank.
 */
#include "dashboard/ios_info.h"

#include "kit/collapsible_card.h"
#include "kit/label.h"
#include "kit/theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace hvt {

namespace {

Label *lineText(const QString &text)
{
    auto *label = new Label(text, TextStyle { 13.5 }, role::onSurface);
    label->setWordWrap(true);
    return label;
}

} // namespace

// The site code carries its site after the colon: "siteApp:example" puts "example" in place of
// {site}. An unfamiliar code gives none, which lets permWarningText() pass the result straight on.
std::optional<QString> iosWarningText(const QString &code)
{
    static const QString sitePrefix = QStringLiteral("siteApp:");
    if (code == QLatin1String("limitAppsNotChosen"))
        return ik(QStringLiteral("w.limitApps"));
    if (code.startsWith(sitePrefix))
        return ik(QStringLiteral("w.siteApp")).replace(QStringLiteral("{site}"), code.mid(sitePrefix.size()));
    return std::nullopt;
}

IosLimitsCard::IosLimitsCard(QWidget *parent)
    : QWidget(parent)
{
    const Theme &t = currentTheme();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 12, 0, 0);
    m_card = new CollapsibleCard(Icon::iphone, QString(), QString());
    outer->addWidget(m_card);
    QVBoxLayout *body = m_card->body();
    body->setContentsMargins(16, 0, 16, 14);
    body->setSpacing(0);

    // Captures `body` and `t` by reference, which is fine because it is called only within this
    // constructor.
    auto heading = [&](const QString &key) {
        body->addSpacing(10);
        auto *label = new Label(QString(), t.bodyMedium.withWeight(700), role::onSurface);
        label->setWordWrap(true);
        body->addWidget(label);
        body->addSpacing(4);
        m_texts.emplace_back(label, key);
    };
    // One line: the number or icon at the top of the text, 3 above and below.
    auto line = [&](QWidget *lead, const QString &key, int leadWidth, int leadTop) {
        auto *row = new QHBoxLayout;
        row->setContentsMargins(0, 3, 0, 3);
        row->setSpacing(0);
        // The lead sits in a box of fixed width, so the texts of all lines start at the same edge,
        // and the stretch below keeps it beside the first line when the text wraps.
        auto *leadBox = new QWidget;
        leadBox->setFixedWidth(leadWidth);
        auto *leadLayout = new QVBoxLayout(leadBox);
        leadLayout->setContentsMargins(0, leadTop, 0, 0);
        leadLayout->addWidget(lead, 0, Qt::AlignTop | Qt::AlignLeading);
        leadLayout->addStretch(1);
        row->addWidget(leadBox);
        Label *text = lineText(QString());
        row->addWidget(text, 1);
        body->addLayout(row);
        m_texts.emplace_back(text, key);
    };

    heading(QStringLiteral("setup"));
    // The number is part of the key, setup1 to setup5, so the loop bounds must match the texts
    // that exist. The same holds for the two loops below.
    for (int i = 1; i <= 5; ++i) {
        auto *number = new Label(QStringLiteral("%1.").arg(i), TextStyle { 13.5, 700 }, role::primary);
        line(number, QStringLiteral("setup%1").arg(i), 22, 0);
    }
    heading(QStringLiteral("works"));
    for (int i = 1; i <= 3; ++i)
        line(
            new IconView(Icon::checkCircle, 16, QColor::fromRgba(Hvt::green)), QStringLiteral("works%1").arg(i), 22, 1);
    heading(QStringLiteral("no"));
    for (int i = 1; i <= 4; ++i)
        line(new IconView(Icon::block, 16, QColor::fromRgba(Hvt::red)), QStringLiteral("no%1").arg(i), 22, 1);
    retranslate();
}

void IosLimitsCard::retranslate()
{
    m_card->titleLabel()->setText(ik(QStringLiteral("title")));
    m_card->subtitleLabel()->setText(ik(QStringLiteral("sub")));
    m_card->subtitleLabel()->setVisible(true);
    m_card->header()->setAccessibleName(ik(QStringLiteral("title")));
    // Runs over the same labels each time, so nothing is rebuilt and the card's layout stays as it
    // is.
    for (const auto &[label, key] : m_texts)
        label->setText(ik(key));
}

void IosLimitsCard::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

} // namespace hvt
