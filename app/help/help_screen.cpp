/*
 * Builds the help page from a table of steps and remembers in the user's settings that it has been
 * shown. The constructor makes the frame and the close button once, while build fills in the texts
 * and a new body, both at the start and after a change of language. showOnce checks and writes the
 * flag before it pushes a page, and gives up quietly if the settings fail. HelpPage offers the
 * same page through the HelpPages interface.
 */
#include "help/help_screen.h"
#include "help/help_pages.h"

#include "kit/adaptive.h"
#include "kit/app_bar.h"
#include "kit/buttons.h"
#include "kit/card.h"
#include "kit/icons.h"
#include "kit/label.h"
#include "kit/navigator.h"
#include "kit/theme.h"

#include "build_config.h"
#include "feature_tables.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace hvt {

namespace {

const QString seenKey = QStringLiteral("hvt.helpSeen");

// HelpStep::icon indexes this list unchecked. steps() uses 0 to 7, so a ninth step needs an icon
// here first.
const Icon stepIcons[]
    = { Icon::add, Icon::schedule, Icon::block, Icon::person, Icon::computer, Icon::chat, Icon::info, Icon::lock };

// Handed over as a function, not as a finished colour, so that the badge and the line numbers ask
// for it with the theme at hand.
QColor brandColor(const Theme &t)
{
    return t.isDark() ? QColor::fromRgb(Hvt::lightTeal) : QColor::fromRgb(Hvt::brandTeal);
}

QWidget *stepCard(const HelpStep &step)
{
    const Theme &t = currentTheme();
    auto *card = new Card;
    card->setObjectName(QStringLiteral("helpStep"));
    card->setRadius(16);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(8);
    auto *header = new QHBoxLayout;
    header->setSpacing(10);
    auto *badge = new Card;
    badge->setRadius(8);
    badge->setFill(brandColor);
    badge->setFixedSize(30, 30);
    auto *badgeLayout = new QHBoxLayout(badge);
    badgeLayout->setContentsMargins(6, 6, 6, 6);
    badgeLayout->addWidget(new IconView(stepIcons[step.icon], 18, [](const Theme &) { return QColor(Qt::white); }));
    header->addWidget(badge);
    auto *title = new Label(step.title, t.titleSmall.withWeight(700), role::onSurface);
    title->setWordWrap(true);
    header->addWidget(title, 1);
    column->addLayout(header);
    // Numbers are counted from 1, so index 0 shows "1.". Their fixed width makes the texts beside
    // them start at the same place, also when a line wraps.
    for (int i = 0; i < step.lines.size(); ++i) {
        auto *row = new QHBoxLayout;
        row->setSpacing(6);
        auto *number = new Label(QStringLiteral("%1.").arg(i + 1), t.bodyMedium.withWeight(700), brandColor);
        number->setFixedWidth(22);
        row->addWidget(number, 0, Qt::AlignTop);
        auto *line = new Label(step.lines.at(i), t.bodyMedium, role::onSurface);
        line->setWordWrap(true);
        row->addWidget(line, 1);
        column->addLayout(row);
    }
    return card;
}

} // namespace

// Returns a reference to the one stored function, so assigning to it redirects later calls of
// showOnce. The default is created on the first call.
std::function<std::unique_ptr<QSettings>()> &HelpScreen::openPreferences()
{
    static std::function<std::unique_ptr<QSettings>()> open = [] {
        return std::make_unique<QSettings>(
            QSettings::UserScope, QString::fromUtf8(config::appName), QStringLiteral("preferences"));
    };
    return open;
}

QString HelpScreen::menuLabel()
{
    return feature_text::help::title();
}

// The texts are fetched anew on each call, which is why build gets the new language just by
// calling again.
QList<HelpStep> HelpScreen::steps()
{
    using namespace feature_text::help;
    return {
        { 0, addTitle(), { add1(), add2(), add3() } },
        { 1, timeTitle(), { time1(), time2(), time3() } },
        { 2, webTitle(), { web1(), web2(), web3() } },
        { 3, talkTitle(), { talk1(), talk2(), talk3() } },
        { 4, controlTitle(), { control1(), control2(), control3() } },
        { 5, chatTitle(), { chat1() } },
        { 6, openTitle(), { open1(), open2(), open3() } },
        { 7, protectTitle(), { protect1() } },
    };
}

HelpScreen::HelpScreen(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("helpScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_scaffold = new Scaffold;
    layout->addWidget(m_scaffold);
    // Made without a text, which build sets. The button must exist before build runs.
    m_close = makeButton(ButtonKind::text, QString());
    m_close->setObjectName(QStringLiteral("helpClose"));
    connect(m_close, &QPushButton::clicked, this, [this] { closePage(this); });
    m_scaffold->appBar()->addAction(m_close);
    build();
}

void HelpScreen::changeEvent(QEvent *event)
{
    // The base class handles the event first, then the page is rebuilt with texts of the new
    // language.
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        build();
}

void HelpScreen::build()
{
    m_scaffold->appBar()->setTitle(menuLabel());
    m_close->setText(feature_text::help::close());
    // The whole body is made new instead of changing each label, so no label pointers have to be
    // kept.
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto *intro = new Label(feature_text::help::intro(), currentTheme().bodyMedium, role::onSurfaceVariant);
    intro->setWordWrap(true);
    column->addWidget(intro);
    for (const HelpStep &step : steps())
        column->addWidget(stepCard(step));
    column->addStretch(1);
    m_scaffold->setScrollingBody(new MaxWidth(760, body));
}

void HelpScreen::showOnce(QWidget *context)
{
    // The context may be null or go away, so it is checked through this guard before use.
    QPointer<QWidget> self(context);
    try {
        std::unique_ptr<QSettings> settings = openPreferences()();
        // Without readable settings there is no telling whether the page was seen, so it is not
        // shown.
        if (!settings || settings->status() != QSettings::NoError)
            return;
        if (settings->value(seenKey, false).toBool())
            return;
        // Written before the page shows: closing it in any way counts as seen.
        settings->setValue(seenKey, true);
        // Forces the write now so that a failure shows in the status. The page is then left out,
        // as it would otherwise come back on each start.
        settings->sync();
        if (settings->status() != QSettings::NoError)
            return;
    } catch (...) {
        return;
    }
    if (!self || !self->isVisible())
        return;
    if (Navigator *nav = Navigator::of(self))
        nav->pushPage(new HelpScreen);
}

namespace {

class HelpPage final : public HelpPages {
public:
    // The page is made without a parent, so whoever asks for it has to give it one or delete it.
    QWidget *page() const override { return new HelpScreen; }
    void showOnce(QWidget *context) const override { HelpScreen::showOnce(context); }
};

} // namespace

std::unique_ptr<HelpPages> makeHelpPages()
{
    return std::make_unique<HelpPage>();
}

} // namespace hvt
