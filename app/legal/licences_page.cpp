/*
 * Shows the application's name and version, a card for each third-party component and the full
 * notices in one scrolling page. The constructor builds the fixed frame once and leaves the
 * translated and listed parts to retranslate(), which also runs on a LanguageChange event. That
 * method empties the component layout and fills it again from thirdPartyComponents() and
 * licenceEntries(), so both lists are read afresh in the current language.
 */
#include "legal/licences_page.h"

#include "kit/app_bar.h"
#include "kit/brand_mark.h"
#include "kit/card.h"
#include "kit/clear_layout.h"
#include "kit/label.h"
#include "kit/theme.h"
#include "l10n/catalogue.h"
#include "legal/legal.h"

#include "feature_tables.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace hvt {

namespace {

// Returns a card without a parent; it gets one when the caller adds it to a layout. Colours are
// given as roles and fonts come from the theme current at this call.
QWidget *componentCard(const ThirdPartyComponent &component)
{
    const Theme &t = currentTheme();
    auto *card = new Card;
    card->setRadius(16);
    card->setObjectName(QStringLiteral("licenceCard"));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(2);
    auto *name = new Label(component.name, t.titleSmall.withWeight(700), role::onSurface);
    // Wrapping lets a long name or notice grow downwards instead of forcing the page wider than
    // its window.
    name->setWordWrap(true);
    column->addWidget(name);
    auto *licence = new Label(component.licence, t.labelMedium, role::primary);
    licence->setWordWrap(true);
    column->addWidget(licence);
    // A component may come without a use text, and the empty line is skipped so that no blank
    // label takes up height in the card.
    for (const QString &line : { component.copyright, component.use }) {
        if (line.isEmpty())
            continue;
        auto *notice = new Label(line, t.bodySmall, role::onSurfaceVariant);
        notice->setWordWrap(true);
        column->addWidget(notice);
    }
    return card;
}

} // namespace

// The use texts are looked up during the call, so the list has to be fetched again after a change
// of language; a kept copy would stay in the old one.
QList<ThirdPartyComponent> thirdPartyComponents()
{
    namespace use = feature_text::licences;
    // What the build links and ships (CMake and the install script); the media
    // engine joins this list when the calls are built.
    return {
        { QStringLiteral("Qt 6"), QStringLiteral("GNU LGPL 3.0"),
            QStringLiteral("Copyright (C) The Qt Company Ltd. and other contributors."), use::qt() },
        { QStringLiteral("QCoro"), QStringLiteral("MIT License"),
            QStringLiteral("Copyright (C) Daniel Vrátil and contributors."), use::qcoro() },
        { QStringLiteral("QtKeychain"), QStringLiteral("BSD 3-Clause License"),
            QStringLiteral("Copyright (C) Frank Osterfeld and contributors."), use::keychain() },
        { QStringLiteral("JSON for Modern C++ (nlohmann/json)"), QStringLiteral("MIT License"),
            QStringLiteral("Copyright (C) Niels Lohmann and contributors."), QString() },
        { QStringLiteral("OpenSSL"), QStringLiteral("Apache License 2.0"),
            QStringLiteral("Copyright (C) The OpenSSL Project Authors."), use::openssl() },
        { QStringLiteral("Be Vietnam Pro"), QStringLiteral("SIL Open Font License 1.1"),
            QStringLiteral("Copyright 2021 The Be Vietnam Pro Project Authors."), use::font() },
        { QStringLiteral("Material icons"), QStringLiteral("Apache License 2.0"),
            QStringLiteral("Copyright Google LLC."), use::icons() },
    };
}

LicencesPage::LicencesPage(const QString &version, QWidget *parent)
    : QWidget(parent)
    , m_version(version)
{
    setObjectName(QStringLiteral("licencesPage"));
    const Theme &t = currentTheme();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scaffold = new Scaffold;
    // The header knows the scaffold only as a QWidget, so retranslate() casts it back. The member
    // must therefore hold a Scaffold.
    m_scaffold = scaffold;
    outer->addWidget(scaffold);

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(10);
    auto *brand = new QHBoxLayout;
    brand->setSpacing(12);
    brand->addWidget(new BrandMark(40));
    auto *names = new QVBoxLayout;
    names->setSpacing(0);
    names->addWidget(new Label(QStringLiteral("Halvren Tavilo"), t.titleMedium.withWeight(700), role::onSurface));
    // Stays empty until retranslate() at the end of the constructor gives it the text.
    m_versionLabel = new Label({}, t.bodySmall, role::onSurfaceVariant);
    names->addWidget(m_versionLabel);
    brand->addLayout(names, 1);
    column->addLayout(brand);
    column->addSpacing(6);
    // The cards and notices have a widget and layout of their own, so that clearing them leaves
    // the brand row above untouched.
    auto *components = new QWidget;
    m_components = new QVBoxLayout(components);
    m_components->setContentsMargins(0, 0, 0, 0);
    m_components->setSpacing(10);
    column->addWidget(components);
    scaffold->setScrollingBody(body);
    // Has to come last, as it uses the scaffold, the version label and the component layout made
    // above.
    retranslate();
}

void LicencesPage::retranslate()
{
    const S &txt = l10n::texts();
    const Theme &t = currentTheme();
    static_cast<Scaffold *>(m_scaffold)->appBar()->setTitle(txt.giayPhepMaNguonMo());
    // Without a version the line is left blank rather than showing a phrase with a gap in it.
    m_versionLabel->setText(m_version.isEmpty() ? QString() : txt.phienBanApp(m_version));
    // The old cards hold texts of the previous language. If they were not removed first, each
    // change of language would add a second set below them.
    clearLayoutLater(m_components);
    for (const ThirdPartyComponent &component : thirdPartyComponents())
        m_components->addWidget(componentCard(component));
    for (const LicenceEntry &entry : licenceEntries()) {
        m_components->addSpacing(10);
        auto *heading = new Label(entry.label, t.titleSmall.withWeight(700), role::onSurface);
        heading->setWordWrap(true);
        m_components->addWidget(heading);
        auto *text = new Label(entry.text, t.bodySmall, role::onSurfaceVariant);
        text->setWordWrap(true);
        // Lets the reader select and copy parts of the notices, which a plain label does not
        // allow.
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        m_components->addWidget(text);
    }
}

void LicencesPage::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

} // namespace hvt
