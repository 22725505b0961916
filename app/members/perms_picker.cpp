/*
 * Lays out two mode cards and, when a set of keys is given, a checkbox row per permission key with
 * a note below. An empty optional stands for every feature, which differs from an empty set. A tap
 * or toggle works out the next value and passes it to the callback, leaving m_value and the
 * widgets' mode as they were. The next toggle therefore starts from the old set until a new picker
 * is built with the new value.
 */
#include "members/perms_picker.h"

#include "kit/icons.h"
#include "members/choice_card.h"
#include "kit/label.h"
#include "kit/tappable.h"
#include "kit/theme.h"
#include "net/perms.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace hvt {

namespace {

// The closest drawings the shared icon set has for each feature.
Icon iconFor(const QString &key)
{
    static const QHash<QString, Icon> icons {
        { QStringLiteral("lock"), Icon::lock },
        { QStringLiteral("rules"), Icon::menu },
        { QStringLiteral("location"), Icon::place },
        { QStringLiteral("chat"), Icon::chat },
        { QStringLiteral("call"), Icon::smartphone },
        { QStringLiteral("remote"), Icon::computer },
        { QStringLiteral("shots"), Icon::barChart },
        { QStringLiteral("power"), Icon::block },
        { QStringLiteral("devices"), Icon::iphone },
    };
    // A key without an entry in the table gets the info drawing.
    return icons.value(key, Icon::info);
}

// Lines of the table's (English) text still start on the layout's start side.
Qt::Alignment startAlignment(const QWidget *widget)
{
    // AlignAbsolute stops Qt from mirroring left and right by itself, which would undo the side
    // picked here in a right-to-left layout.
    return Qt::AlignAbsolute | Qt::AlignVCenter | (widget->isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft);
}

} // namespace

PermsPicker::PermsPicker(Perms value, OnChange onChange, bool showError, QWidget *parent)
    : QWidget(parent)
    , m_value(std::move(value))
    , m_onChange(std::move(onChange))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    m_allCard = modeCard(true);
    m_someCard = modeCard(false);
    column->addWidget(m_allCard);
    column->addWidget(m_someCard);
    // Must come before rows(), which dereferences m_value. With every feature chosen, m_boxes
    // stays empty and the note and error labels stay null.
    if (!m_value)
        return;
    column->addWidget(rows(showError));
    m_note = new Label(permText(QStringLiteral("note")), TextStyle { 12 }, role::onSurfaceVariant);
    m_note->setWordWrap(true);
    m_note->setAlignment(startAlignment(this));
    column->addWidget(m_note);
}

Tappable *PermsPicker::modeCard(bool all)
{
    // True for exactly one of the two cards; an empty set still selects the "some" card.
    const bool chosen = all == !m_value;
    auto *card = choiceCard(all ? Icon::checkCircle : Icon::check,
        permText(all ? QStringLiteral("all") : QStringLiteral("some")),
        permText(all ? QStringLiteral("allSub") : QStringLiteral("someSub")), chosen);
    // Tapping "some" when a set exists hands that same set back, so the current ticks are kept.
    card->setOnTap([this, all] {
        if (all)
            m_onChange(std::nullopt);
        else
            // Switching to chosen features starts from everything ticked.
            m_onChange(m_value ? m_value : Perms(TextSet(permKeys().cbegin(), permKeys().cend())));
    });
    return card;
}

QWidget *PermsPicker::rows(bool showError)
{
    auto *box = outlinedBox(showError);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(12, 6, 12, 8);
    column->setSpacing(0);
    for (const QString &key : permKeys()) {
        auto *row = new QHBoxLayout;
        row->setSpacing(12);
        row->addWidget(new IconView(iconFor(key), 20, role::onSurfaceVariant), 0, Qt::AlignVCenter);
        auto *check = new QCheckBox(permText(key));
        check->setObjectName(key);
        // Set before the connect below, so that the initial tick does not call m_onChange during
        // construction.
        check->setChecked(m_value->contains(key));
        // Works on a copy: with lock and chat ticked, unticking chat hands on lock alone.
        // Unticking the last key hands on an empty set, not the empty optional.
        connect(check, &QCheckBox::toggled, this, [this, key](bool on) {
            TextSet next = *m_value;
            if (on)
                next.insert(key);
            else
                next.erase(key);
            m_onChange(std::move(next));
        });
        m_boxes.append(check);
        row->addWidget(check, 1);
        column->addLayout(row);
    }
    if (showError) {
        m_error = new Label(permText(QStringLiteral("none")), TextStyle { 12.5, 600 }, role::error);
        m_error->setWordWrap(true);
        m_error->setAlignment(startAlignment(this));
        column->addSpacing(4);
        column->addWidget(m_error);
    }
    return box;
}

QCheckBox *PermsPicker::checkBox(const QString &key) const
{
    // Finds the box by the object name rows() gave it, the key itself.
    for (auto *box : m_boxes)
        if (box->objectName() == key)
            return box;
    return nullptr;
}

} // namespace hvt
