/*
 * Builds the application's light and dark themes and keeps Qt's font, palette and style sheet in
 * step with the one in force. A colour scheme and type scale are assembled into a theme value,
 * which turns itself into a QPalette and into style sheet text by filling a template. The
 * controller takes the brightness from the desktop portal, the platform's palette or a caller,
 * overwrites the shared theme, pushes it into QApplication and then signals the change. Fonts are
 * registered before a theme is applied, because the family is looked up whenever a text style is
 * turned into a QFont.
 */
#include "kit/theme.h"

#include <QApplication>
#include <QDir>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>

#include <utility>

#ifdef HVT_HAVE_DBUS
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#endif

namespace hvt {

namespace {

// Empty until registerBrandFonts() has loaded a face. Hvt::fontFamily() treats empty as "use the
// system's font", so a failed registration needs no other handling.
QString g_fontFamily;

// Material 3 tonal-spot roles for the seed 0xFF0E6B5C, computed once with a
// small CAM16/HCT program of our own (standard viewing conditions: D65 white,
// adapting luminance 200/π·Y(L*=50), background L* 50, average surround). The
// seed reads as hue 180.36, chroma 35.3, tone 40.2. Palettes: primary (hue, 36),
// secondary (hue, 16), tertiary (hue + 60, 24), neutral (hue, 6), neutral
// variant (hue, 8), error (25, 84). Each role is the colour of its palette at
// the tone of the Material 3 role table (light/dark: primary 40/80, on 100/20,
// container 90/30, on-container 10/90; surface 98/6, containers lowest…highest
// 100,96,94,92,90 / 4,10,12,17,22; on-surface 10/90; surface variant 90/30 and
// its on-colour 30/80; outline 50/60, outline variant 80/30; inverse surface
// 20/90, its on-colour 95/20, inverse primary 80/40), solved for the given hue,
// chroma and tone and clipped to the sRGB gamut at constant hue and tone. The
// error roles come out as the well-known Material values, which checks the
// program. The brand then overrides primary, secondary, tertiary, surface,
// on-surface, on-surface variant, outline and outline variant (below).
ColorScheme generatedScheme(Brightness b)
{
    const bool light = b == Brightness::light;
    // The first argument is the light colour, the second the dark one. Swapping a pair compiles
    // without complaint, so keep the order when editing a role.
    auto c = [light](QRgb l, QRgb d) { return QColor::fromRgba(light ? l : d); };
    ColorScheme s;
    s.primary = c(0xFF056B5B, 0xFF84D6C3);
    s.onPrimary = c(0xFFFFFFFF, 0xFF00382F);
    s.primaryContainer = c(0xFFA0F2DE, 0xFF005144);
    s.onPrimaryContainer = c(0xFF00201A, 0xFFA0F2DE);
    s.secondary = c(0xFF4A635D, 0xFFB1CCC4);
    s.onSecondary = c(0xFFFFFFFF, 0xFF1D352F);
    s.secondaryContainer = c(0xFFCDE8E0, 0xFF334B45);
    s.onSecondaryContainer = c(0xFF06201B, 0xFFCDE8E0);
    s.tertiary = c(0xFF436278, 0xFFABCAE4);
    s.onTertiary = c(0xFFFFFFFF, 0xFF113348);
    s.tertiaryContainer = c(0xFFC8E6FF, 0xFF2B4A5F);
    s.onTertiaryContainer = c(0xFF001E2F, 0xFFC8E6FF);
    s.error = c(0xFFBA1A1A, 0xFFFFB4AB);
    s.onError = c(0xFFFFFFFF, 0xFF690005);
    s.errorContainer = c(0xFFFFDAD6, 0xFF93000A);
    s.onErrorContainer = c(0xFF410002, 0xFFFFDAD6);
    s.surface = c(0xFFF5FBF7, 0xFF0E1513);
    s.onSurface = c(0xFF171D1B, 0xFFDEE4E0);
    s.surfaceVariant = c(0xFFDBE5E0, 0xFF3F4946);
    s.onSurfaceVariant = c(0xFF3F4946, 0xFFBEC9C5);
    s.surfaceContainerLowest = c(0xFFFFFFFF, 0xFF090F0E);
    s.surfaceContainerLow = c(0xFFEFF5F1, 0xFF171D1B);
    s.surfaceContainer = c(0xFFE9EFEC, 0xFF1B211F);
    s.surfaceContainerHigh = c(0xFFE3EAE6, 0xFF252B29);
    s.surfaceContainerHighest = c(0xFFDEE4E0, 0xFF303634);
    s.outline = c(0xFF6F7976, 0xFF89938F);
    s.outlineVariant = c(0xFFBEC9C5, 0xFF3F4946);
    s.inverseSurface = c(0xFF2B3230, 0xFFDEE4E0);
    s.onInverseSurface = c(0xFFECF2EF, 0xFF2B3230);
    s.inversePrimary = c(0xFF84D6C3, 0xFF056B5B);
    s.shadow = QColor(Qt::black);
    s.scrim = QColor(Qt::black);
    return s;
}

// Starts from the full generated set so that no role is left an invalid QColor, then replaces
// eight roles. The on-colours and containers stay generated: text on the light primary is still
// 0xFFFFFFFF and on the dark one 0xFF00382F, so a new brand primary has to be readable under
// those.
ColorScheme brandScheme(Brightness b)
{
    const bool light = b == Brightness::light;
    auto c = [light](QRgb l, QRgb d) { return QColor::fromRgba(light ? l : d); };
    ColorScheme s = generatedScheme(b);
    s.primary = c(Hvt::brandTeal, Hvt::lightTeal);
    s.secondary = c(0xFF9A6B12, 0xFFF2C46B);
    s.tertiary = c(0xFFD9653B, 0xFFFFA27C);
    s.surface = c(0xFFFAF6EF, 0xFF0F1A18);
    s.onSurface = c(0xFF1B2422, 0xFFE9F1EE);
    s.onSurfaceVariant = c(0xFF444F4B, 0xFFC2D0CB);
    s.outline = c(0xFF6F7A76, 0xFF7D918B);
    s.outlineVariant = c(0xFFCBC3B5, 0xFF3B4D48);
    return s;
}

// Each entry is size, weight and letter spacing, in the field order of TextStyle. Only numbers are
// stored, no QFont, so a theme built before the fonts are registered still picks up the brand
// family when font() is called later.
void setTypeScale(Theme &t)
{
    // The Material 3 scale; the brand makes the headline and title styles bolder.
    t.headlineSmall = { 24, 700, -0.3 };
    t.titleLarge = { 22, 700, -0.2 };
    t.titleMedium = { 16, 600, 0.15 };
    t.titleSmall = { 14, 500, 0.1 };
    t.bodyLarge = { 16, 400, 0.5 };
    t.bodyMedium = { 14, 400, 0.25 };
    t.bodySmall = { 12, 400, 0.4 };
    t.labelLarge = { 14, 500, 0.1 };
    t.labelMedium = { 12, 500, 0.5 };
    t.labelSmall = { 11, 500, 0.5 };
    t.appBarTitle = { 20, 700, -0.2 };
    t.buttonLabel = { 15, 600, 0 };
}

// The one theme object of the process, built as light on first use. apply() assigns over it in
// place, so references handed out earlier stay valid but show the new colours after a change.
Theme &themeInUse()
{
    static Theme theme = hvtTheme(Brightness::light);
    return theme;
}

// Writes a colour in the form the style sheet parser reads, alpha as a fraction with three
// decimals. White at opacity 0.08 becomes rgba(255,255,255,0.080). QString::number ignores the
// locale, so the decimal mark is a point and cannot be taken for one of the separating commas.
QString css(const QColor &c)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(QString::number(c.alphaF(), 'f', 3));
}

// Placeholders "@name@" in the style sheet template, replaced in one pass.
QString fillTemplate(QString text, const QList<std::pair<QString, QString>> &values)
{
    // Both @ signs belong to the searched text, so "primary" does not touch "@primaryHover@" and
    // the order of the list does not matter. A name missing from the list stays in the style sheet
    // as it is.
    for (const auto &[name, value] : values)
        text.replace(QLatin1Char('@') + name + QLatin1Char('@'), value);
    return text;
}

// Where focus thickens a border, the padding shrinks by as much, so the text does not move: an
// outlined button has 1+17 and then 2+16 pixels at its sides, a line edit 1+15 and then 2+14, a
// combo box 1+40 and then 2+39 on the right. Plain buttons reserve a 2 pixel transparent border
// that the focus ring only recolours. Among rules of equal weight the later one wins, so the order
// matters too: pressed comes after hover, and the narrower text edit padding after the rule shared
// by all fields.
const char *styleTemplate = R"css(
QPushButton { border: 2px solid transparent; border-radius: 16px; padding: 8px 12px; background: transparent;
  color: @primary@; font-size: 14px; font-weight: 600; }
QPushButton:hover { background: @primaryHover@; }
QPushButton:pressed { background: @primaryPressed@; }
QPushButton[hvtFocusVisible="true"] { border-color: @focus@; }
QPushButton:disabled { color: @disabledText@; }
QPushButton[hvtRole="filled"] { background: @primary@; color: @onPrimary@; padding: 12px 18px; font-size: 15px; }
QPushButton[hvtRole="filled"]:hover { background: @filledHover@; }
QPushButton[hvtRole="filled"]:pressed { background: @filledPressed@; }
QPushButton[hvtRole="danger"] { background: @error@; color: @onError@; padding: 8px 14px; }
QPushButton[hvtRole="danger"]:hover { background: @dangerHover@; }
QPushButton[hvtRole="filled"]:disabled, QPushButton[hvtRole="danger"]:disabled, QPushButton[hvtRole="tonal"]:disabled {
  background: @disabledFill@; color: @disabledText@; }
QPushButton[hvtRole="tonal"] { background: @secondaryContainer@; color: @onSecondaryContainer@; padding: 8px 16px; }
QPushButton[hvtRole="tonal"]:hover { background: @tonalHover@; }
QPushButton[hvtRole="outlined"] { border: 1px solid @outline@; padding: 9px 17px; }
QPushButton[hvtRole="outlined"][hvtFocusVisible="true"] { border: 2px solid @focus@; padding: 8px 16px; }
QPushButton[hvtRole="outlined"]:disabled { border-color: @disabledFill@; }
QPushButton[hvtRole="fab"] { background: @fab@; color: @onFab@; border-radius: 18px; padding: 14px 18px; font-size: 15px; }
QPushButton[hvtRole="fab"]:hover { background: @fabHover@; }
QLineEdit, QPlainTextEdit, QTextEdit, QAbstractSpinBox, QComboBox {
  background: @fieldFill@; color: @onSurface@; border: 1px solid @fieldBorder@; border-radius: 16px;
  padding: 11px 15px; font-size: 16px; selection-background-color: @primary@; selection-color: @onPrimary@; }
QPlainTextEdit, QTextEdit { padding: 7px 11px; }
QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus, QAbstractSpinBox:focus, QComboBox:focus {
  border: 2px solid @primary@; padding: 10px 14px; }
QPlainTextEdit:focus, QTextEdit:focus { padding: 6px 10px; }
QLineEdit:disabled, QPlainTextEdit:disabled, QTextEdit:disabled, QAbstractSpinBox:disabled, QComboBox:disabled {
  color: @disabledText@; border-color: @disabledFill@; }
QComboBox { padding-right: 40px; }
QComboBox:focus { padding-right: 39px; }
QComboBox::drop-down { subcontrol-origin: border; subcontrol-position: center right; width: 36px; border: none;
  background: transparent; }
QComboBox::down-arrow { image: url(:/hvt/kit/arrow_drop_down_@mode@.svg); width: 24px; height: 24px; }
QComboBox QAbstractItemView { background: @menu@; color: @onSurface@; border: 1px solid @outlineVariant@;
  selection-background-color: @primaryHover@; selection-color: @onSurface@; outline: 0; padding: 4px; }
QCheckBox, QRadioButton { spacing: 10px; color: @onSurface@; }
QCheckBox::indicator { width: 16px; height: 16px; border: 2px solid @onSurfaceVariant@; border-radius: 4px;
  background: transparent; }
QCheckBox::indicator:checked { background: @primary@; border-color: @primary@;
  image: url(:/hvt/kit/check_@mode@.svg); }
QRadioButton::indicator { width: 16px; height: 16px; border: 2px solid @onSurfaceVariant@; border-radius: 10px; }
QRadioButton::indicator:checked { border-color: @primary@; image: url(:/hvt/kit/radio_dot_@mode@.svg); }
QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; border: none; }
QAbstractScrollArea { border: none; }
QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }
QScrollBar:horizontal { background: transparent; height: 10px; margin: 2px; }
QScrollBar::handle { background: @scrollHandle@; border-radius: 3px; }
QScrollBar::handle:vertical { min-height: 32px; }
QScrollBar::handle:horizontal { min-width: 32px; }
QScrollBar::handle:hover { background: @scrollHandleHover@; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }
QToolTip { background: @inverseSurface@; color: @onInverseSurface@; border: none; padding: 6px 8px; }
QMenu { background: @menu@; color: @onSurface@; border: 1px solid @outlineVariant@; padding: 6px 0; }
QMenu::item { padding: 10px 24px 10px 16px; }
QMenu::item:selected { background: @primaryHover@; }
QMenu::item:disabled { color: @disabledText@; }
QMenu::separator { height: 1px; background: @outlineVariant@; margin: 6px 0; }
QProgressBar { border: none; background: @surfaceContainerHighest@; border-radius: 4px; max-height: 8px;
  text-align: center; color: transparent; }
QProgressBar::chunk { background: @primary@; border-radius: 4px; }
)css";

} // namespace

// Shares one static list, so the returned reference stays good for the life of the process.
const QStringList &Hvt::fallback()
{
    static const QStringList list;
    return list;
}

// Asked anew on each call, so the answer changes from the system's family to the brand's once
// registration succeeds. A QFont made before that keeps the old family.
QString Hvt::fontFamily()
{
    if (!g_fontFamily.isEmpty())
        return g_fontFamily;
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}

// Turns the pixel size into points for the primary screen's logical DPI, read at the time of the
// call. A size of 14 gives 10.5 points at 96 DPI and 8.4 at 120, and both come out as 14 pixels.
// With no screen, 96 is assumed.
QFont TextStyle::font() const
{
    QFont f(Hvt::fontFamily());
    // Sizes are logical pixels, as in the design; Qt's point sizes follow the
    // screen's logical DPI, so convert rather than round to whole pixels.
    qreal dpi = 96;
    if (auto *screen = QGuiApplication::primaryScreen())
        dpi = screen->logicalDotsPerInchY();
    f.setPointSizeF(size * 72.0 / dpi);
    // QFont's weights use the CSS scale, so 400 and 700 pass through as Normal and Bold without a
    // table.
    f.setWeight(QFont::Weight(weight));
    if (letterSpacing != 0)
        f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return f;
}

// The old alpha is replaced, not multiplied: a half transparent colour given 0.38 ends at 0.38.
// Values outside 0..1 are clamped, as setAlphaF does not accept them.
QColor withOpacity(const QColor &color, qreal opacity)
{
    QColor c = color;
    c.setAlphaF(std::clamp(opacity, 0.0, 1.0));
    return c;
}

QColor blend(const QColor &base, const QColor &overlay, qreal amount)
{
    const qreal a = std::clamp(amount, 0.0, 1.0);
    return QColor::fromRgbF(base.redF() + (overlay.redF() - base.redF()) * a,
        base.greenF() + (overlay.greenF() - base.greenF()) * a, base.blueF() + (overlay.blueF() - base.blueF()) * a,
        base.alphaF());
}

// For a theme from hvtTheme() this equals scheme.primary, as brandScheme() takes the same two
// constants; change them together.
QColor brandGreen(const Theme &t)
{
    return t.isDark() ? QColor::fromRgb(Hvt::lightTeal) : QColor::fromRgb(Hvt::brandTeal);
}

// Depends on nothing but its argument: it neither reads nor changes the theme in force, so a theme
// can be built for a preview without applying it.
Theme hvtTheme(Brightness brightness)
{
    const bool light = brightness == Brightness::light;
    Theme t;
    t.brightness = brightness;
    t.scheme = brandScheme(brightness);
    t.cardFill = QColor::fromRgba(light ? 0xFFFFFFFF : 0xFF172522);
    t.cardBorder = QColor::fromRgba(light ? 0xFFEDE6DA : 0xFF22332F);
    // Copies the card's colour, so cardFill has to be set first.
    t.fieldFill = t.cardFill;
    t.fieldBorder = QColor::fromRgba(light ? 0xFFE5DDCF : 0xFF22332F);
    t.chipFill = QColor::fromRgba(light ? 0xFFFFFFFF : 0xFF1C2B28);
    t.chipDisabledFill = QColor::fromRgba(light ? 0xFFF1ECE3 : 0xFF16211F);
    t.fabBackground = QColor::fromRgba(Hvt::brandTeal);
    t.fabForeground = QColor(Qt::white);
    setTypeScale(t);
    return t;
}

// Carries the theme to whatever is drawn from the palette instead of the style sheet. Roles are
// first set for all colour groups, then the disabled texts are overridden.
QPalette Theme::palette() const
{
    const ColorScheme &s = scheme;
    QPalette p;
    auto set = [&p](QPalette::ColorRole role, const QColor &c) { p.setColor(QPalette::All, role, c); };
    set(QPalette::Window, s.surface);
    set(QPalette::WindowText, s.onSurface);
    set(QPalette::Base, fieldFill);
    set(QPalette::AlternateBase, s.surfaceContainerLow);
    set(QPalette::Text, s.onSurface);
    set(QPalette::PlaceholderText, s.onSurfaceVariant);
    set(QPalette::Button, s.surfaceContainerHigh);
    set(QPalette::ButtonText, s.onSurface);
    set(QPalette::BrightText, s.onError);
    set(QPalette::Light, s.surfaceContainerLowest);
    set(QPalette::Midlight, s.surfaceContainerHigh);
    set(QPalette::Mid, s.outlineVariant);
    set(QPalette::Dark, s.outline);
    set(QPalette::Shadow, s.shadow);
    set(QPalette::Highlight, s.primary);
    set(QPalette::HighlightedText, s.onPrimary);
    set(QPalette::Link, s.primary);
    set(QPalette::LinkVisited, s.primary);
    set(QPalette::ToolTipBase, s.inverseSurface);
    set(QPalette::ToolTipText, s.onInverseSurface);
    // Has to follow the settings above, since QPalette::All also writes the Disabled group and
    // would undo it. The share 0.38 matches "disabledText" in styleSheet(), so disabled text looks
    // alike whichever way it is drawn.
    const QColor disabled = withOpacity(s.onSurface, 0.38);
    for (auto role : { QPalette::WindowText, QPalette::Text, QPalette::ButtonText })
        p.setColor(QPalette::Disabled, role, disabled);
    return p;
}

// Supplies a value for each placeholder of styleTemplate; a new placeholder needs an entry here.
// Tints over transparent widgets are translucent (withOpacity), while those of filled, danger,
// tonal and floating buttons are mixed to a solid colour (blend): a hover background replaces the
// button's fill, so a translucent one would let the surface behind show through. "mode" is no
// colour but part of an image name, as in check_dark.svg.
QString Theme::styleSheet() const
{
    const ColorScheme &s = scheme;
    return fillTemplate(QString::fromUtf8(styleTemplate),
        {
            { QStringLiteral("primaryHover"), css(withOpacity(s.primary, 0.08)) },
            { QStringLiteral("primaryPressed"), css(withOpacity(s.primary, 0.12)) },
            { QStringLiteral("primary"), css(s.primary) },
            { QStringLiteral("onPrimary"), css(s.onPrimary) },
            { QStringLiteral("filledHover"), css(blend(s.primary, s.onPrimary, 0.08)) },
            { QStringLiteral("filledPressed"), css(blend(s.primary, s.onPrimary, 0.12)) },
            { QStringLiteral("error"), css(s.error) },
            { QStringLiteral("onError"), css(s.onError) },
            { QStringLiteral("dangerHover"), css(blend(s.error, s.onError, 0.08)) },
            { QStringLiteral("secondaryContainer"), css(s.secondaryContainer) },
            { QStringLiteral("onSecondaryContainer"), css(s.onSecondaryContainer) },
            { QStringLiteral("tonalHover"), css(blend(s.secondaryContainer, s.onSecondaryContainer, 0.08)) },
            { QStringLiteral("focus"), css(s.secondary) },
            { QStringLiteral("disabledText"), css(withOpacity(s.onSurface, 0.38)) },
            { QStringLiteral("disabledFill"), css(withOpacity(s.onSurface, 0.12)) },
            { QStringLiteral("outlineVariant"), css(s.outlineVariant) },
            { QStringLiteral("outline"), css(s.outline) },
            { QStringLiteral("fabHover"), css(blend(fabBackground, fabForeground, 0.08)) },
            { QStringLiteral("fab"), css(fabBackground) },
            { QStringLiteral("onFab"), css(fabForeground) },
            { QStringLiteral("fieldFill"), css(fieldFill) },
            { QStringLiteral("fieldBorder"), css(fieldBorder) },
            { QStringLiteral("onSurfaceVariant"), css(s.onSurfaceVariant) },
            { QStringLiteral("onSurface"), css(s.onSurface) },
            { QStringLiteral("menu"), css(s.surfaceContainer) },
            { QStringLiteral("scrollHandleHover"), css(withOpacity(s.onSurface, 0.45)) },
            { QStringLiteral("scrollHandle"), css(withOpacity(s.onSurface, 0.28)) },
            { QStringLiteral("inverseSurface"), css(s.inverseSurface) },
            { QStringLiteral("onInverseSurface"), css(s.onInverseSurface) },
            { QStringLiteral("surfaceContainerHighest"), css(s.surfaceContainerHighest) },
            { QStringLiteral("mode"), isDark() ? QStringLiteral("dark") : QStringLiteral("light") },
        });
}

const Theme &currentTheme()
{
    return themeInUse();
}

// Does its work once and remembers the outcome, failure included: -1 is not tried, 0 no face
// loaded, 1 at least one loaded. As a failure is not tried again, the first call has to come when
// QFontDatabase is usable, after the application object exists.
bool registerBrandFonts()
{
    static int result = -1;
    if (result >= 0)
        return result == 1;
    QString family;
    const QDir dir(QStringLiteral(":/fonts"));
    for (const QString &name : dir.entryList({ QStringLiteral("*.ttf") }, QDir::Files, QDir::Name)) {
        // A file that cannot be loaded gives the id -1, for which Qt returns no families, so it is
        // skipped and the others still count. With several families the last file by name decides,
        // which makes no difference while all faces share one family.
        const int id = QFontDatabase::addApplicationFont(dir.filePath(name));
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (!families.isEmpty())
            family = families.first();
    }
    g_fontFamily = family;
    result = family.isEmpty() ? 0 : 1;
    return result == 1;
}

// ---- following the system ----

namespace {

#ifdef HVT_HAVE_DBUS
// The same names serve the first read and the filter on later signals, so both look at the same
// setting.
const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString portalSettings = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearance = QStringLiteral("org.freedesktop.appearance");
const QString colorScheme = QStringLiteral("color-scheme");

// The portal answers 1 for dark, 2 for light and 0 for no preference; the
// value may arrive wrapped in one or more variants.
std::optional<Brightness> brightnessFromPortal(QVariant value)
{
    // Unwraps as many layers as there are: a reply holding a variant that holds a variant with 1
    // goes round twice and then reads as dark. The check of the exact type ends the loop at the
    // plain value.
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    bool ok = false;
    const uint code = value.toUInt(&ok);
    if (!ok)
        return std::nullopt;
    if (code == 1)
        return Brightness::dark;
    if (code == 2)
        return Brightness::light;
    // 0 and unknown codes count as no answer, like a value that is no number, and leave the choice
    // to the fallbacks in onSystemSetting().
    return std::nullopt;
}
#endif

} // namespace

#ifdef HVT_HAVE_DBUS
// Receives the portal's SettingChanged signal (QtDBus connects by slot signature).
class PortalWatcher : public QObject {
    Q_OBJECT
public:
    // Gets an empty optional too, when the setting changes to no preference, so the receiver has
    // to handle that case.
    std::function<void(std::optional<Brightness>)> onChange;

public Q_SLOTS:
    // The parameter types have to agree with the SLOT() text in followSystem(), as the connection
    // is made by name at run time. The signal is sent for other settings too, hence the test of
    // both group and key.
    void settingChanged(const QString &group, const QString &key, const QDBusVariant &value)
    {
        if (group == appearance && key == colorScheme && onChange)
            onChange(brightnessFromPortal(value.variant()));
    }
};
#endif

// Created on first use and not deleted, so no destructor of it runs during static destruction,
// when QApplication is already gone.
ThemeController &ThemeController::instance()
{
    static ThemeController *controller = new ThemeController();
    return *controller;
}

// Works in a fixed order: fonts, a guess from the platform's palette, the style, the portal's
// answer, then the theme. While already following, a further call returns at once and so adds no
// second watcher.
void ThemeController::followSystem()
{
    if (m_following)
        return;
    m_following = true;
    registerBrandFonts();
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance())) {
        // Once a theme has been applied the palette is ours and says nothing about the platform,
        // so no guess is made then. Lightness runs from 0 to 255: a window colour of (45,45,45)
        // has 45 and counts as dark.
        if (!m_applied) {
            // Guess from the platform's palette before ours replaces it.
            const bool dark = app->palette().color(QPalette::Window).lightness() < 128;
            m_paletteGuess = dark ? Brightness::dark : Brightness::light;
        }
        // Fusion paints its controls from the palette, so the theme's colours reach them too.
        // QApplication takes ownership of the style.
        app->setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    }
    std::optional<Brightness> fromPortal;
#ifdef HVT_HAVE_DBUS
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        QDBusMessage read
            = QDBusMessage::createMethodCall(portalService, portalPath, portalSettings, QStringLiteral("Read"));
        read << appearance << colorScheme;
        // A short blocking read so the first frame has the right colours; no
        // portal answers with an error at once.
        const QDBusMessage reply = bus.call(read, QDBus::Block, 500);
        // An error or a timeout after 500 ms comes back as another message type. The optional then
        // stays empty and the palette guess decides.
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
            fromPortal = brightnessFromPortal(reply.arguments().first());
        // Connected even when the read failed, so a later change is still followed. The controller
        // owns the watcher, which therefore lives as long as it does.
        auto *watcher = new PortalWatcher;
        watcher->setParent(this);
        watcher->onChange = [this](std::optional<Brightness> b) {
            // The D-Bus connection stays in place after setBrightness(); this test, made when the
            // signal arrives, is what keeps it from overriding the chosen brightness.
            if (m_following)
                onSystemSetting(b);
        };
        bus.connect(portalService, portalPath, portalSettings, QStringLiteral("SettingChanged"), watcher,
            SLOT(settingChanged(QString, QString, QDBusVariant)));
    }
#endif
    // Also reached without D-Bus or a portal, so a theme is in force when this method returns.
    onSystemSetting(fromPortal);
}

// The system's answer comes first, then the guess from the platform's palette, then light. If the
// user switches from dark to no preference on a desktop whose window colour was dark at the start,
// the result is still dark.
void ThemeController::onSystemSetting(std::optional<Brightness> brightness)
{
    apply(brightness.value_or(m_paletteGuess.value_or(Brightness::light)));
}

// Following ends before the theme is applied, so portal signals that arrive later are dropped. The
// fonts are registered here as well, because followSystem() may not have been called.
void ThemeController::setBrightness(Brightness brightness)
{
    m_following = false;
    registerBrandFonts();
    apply(brightness);
}

namespace {

// Push buttons ring their focus only when the keyboard moved it there: after a
// click, or when an action disables the button that had the focus and Qt
// moves it on (as if by Tab), no ring stays.
class FocusVisibleFilter : public QObject {
public:
    using QObject::QObject;

protected:
    // Installed on the application, so it sees the events of all its objects; it returns false
    // throughout and so holds none back. A Tab press sets the flag before Qt moves the focus. The
    // FocusOut of the old button leaves the flag alone and clears its ring, then the FocusIn of
    // the new one uses the flag up and shows the ring.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Tab || key == Qt::Key_Backtab)
                m_tabbing = event->type() == QEvent::KeyPress;
            return false;
        }
        const bool in = event->type() == QEvent::FocusIn;
        if (!in && event->type() != QEvent::FocusOut)
            return false;
        // Comes before the test for a button, so moving by Tab into a text field uses the flag up
        // as well. If an action then moves the focus while Tab is still down, the flag is already
        // false and no ring appears.
        const bool tabbed = std::exchange(m_tabbing, in ? false : m_tabbing);
        auto *button = qobject_cast<QPushButton *>(watched);
        if (!button)
            return false;
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        // A shortcut is a keyboard act in itself and needs no Tab press. Other reasons, such as a
        // click or the window becoming active again, show no ring.
        const bool visible = in
            && (reason == Qt::ShortcutFocusReason
                || (tabbed && (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)));
        // An unset property reads as false, so buttons that never had a ring are not polished
        // again for nothing.
        if (button->property("hvtFocusVisible").toBool() != visible) {
            button->setProperty("hvtFocusVisible", visible);
            // Qt evaluates property selectors such as [hvtFocusVisible="true"] when it polishes a
            // widget. Setting the property alone would leave the old border on screen.
            button->style()->unpolish(button);
            button->style()->polish(button);
            button->update();
        }
        return false;
    }

private:
    bool m_tabbing = false; // a Tab key is down: the focus it moves is the keyboard's
};

} // namespace

// Everything that changes the theme in force comes through here. The first call counts as a change
// even for light, the default value of m_brightness, because m_applied is still false; otherwise
// the application would never get its style sheet.
void ThemeController::apply(Brightness brightness)
{
    // Has to be worked out before m_brightness is overwritten on the next line, or every call
    // would look unchanged after the first.
    const bool same = m_applied && brightness == m_brightness;
    m_brightness = brightness;
    // Replaced before the signal goes out, so widgets that repaint on `changed` already read the
    // new colours from currentTheme().
    themeInUse() = hvtTheme(brightness);
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance())) {
        if (!same || !m_applied) {
            app->setFont(themeInUse().bodyMedium.font());
            app->setPalette(themeInUse().palette());
            app->setStyleSheet(themeInUse().styleSheet());
        }
        // The application owns the filter and deletes it with itself; the QPointer then becomes
        // null, so a new QApplication in the same process gets a filter of its own. Otherwise the
        // filter is installed only once, however often the theme changes.
        static QPointer<QObject> focusFilter;
        if (!focusFilter) {
            focusFilter = new FocusVisibleFilter(app);
            app->installEventFilter(focusFilter);
        }
    }
    // Set before the signal: a slot that asks for the same brightness again finds nothing changed,
    // and no second signal follows.
    m_applied = true;
    if (!same)
        Q_EMIT changed(brightness);
}

} // namespace hvt

#ifdef HVT_HAVE_DBUS
#include "theme.moc"
#endif
