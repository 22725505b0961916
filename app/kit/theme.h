#pragma once

// The application's one visual identity: brand colours, the Material 3 colour
// roles for light and dark, the Be Vietnam Pro typeface, and the palette and
// style sheet that carry them into Qt's own widgets. Custom-painted widgets read
// currentTheme() when they paint and listen to ThemeController::changed.

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPalette>
#include <QStringList>

#include <optional>

namespace hvt {

enum class Brightness { light, dark };

// Colours the views use directly, the same in both brightnesses.
namespace Hvt {
inline constexpr QRgb brandTeal = 0xFF0E6B5C; // seed colour, light primary, floating button, step circles
inline constexpr QRgb lightTeal = 0xFF6FD3BC; // dark-mode primary
inline constexpr QRgb deepGreen = 0xFF0A4A40; // navigation bar
inline constexpr QRgb tealAccent = 0xFF1C8C77; // request alerts, usage bars, avatars
inline constexpr QRgb orange = 0xFFD9653B; // offline and paused alerts, badges, avatars
inline constexpr QRgb amber = 0xFFE3A93C; // low time, limit tiles, avatars
inline constexpr QRgb red = 0xFFC0392B; // protection warnings
inline constexpr QRgb green = 0xFF1E8C55; // protection complete
inline constexpr QRgb purple = 0xFF8A56C2;
inline constexpr QRgb blue = 0xFF2F7FC1;

// The font-family fallback list: empty, Qt's font matching covers other scripts.
const QStringList &fallback();
// The family the theme uses: Be Vietnam Pro when registered, else the system's.
QString fontFamily();
} // namespace Hvt

// The Material 3 roles the views use.
struct ColorScheme {
    QColor primary, onPrimary, primaryContainer, onPrimaryContainer;
    QColor secondary, onSecondary, secondaryContainer, onSecondaryContainer;
    QColor tertiary, onTertiary, tertiaryContainer, onTertiaryContainer;
    QColor error, onError, errorContainer, onErrorContainer;
    QColor surface, onSurface, surfaceVariant, onSurfaceVariant;
    QColor surfaceContainerLowest, surfaceContainerLow, surfaceContainer, surfaceContainerHigh, surfaceContainerHighest;
    QColor outline, outlineVariant;
    QColor inverseSurface, onInverseSurface, inversePrimary;
    QColor shadow, scrim;
};

// A text style in logical pixels; weight as CSS (400 regular … 700 bold).
struct TextStyle {
    qreal size = 14;
    int weight = 400;
    qreal letterSpacing = 0;

    QFont font() const;
    TextStyle withWeight(int w) const { return { size, w, letterSpacing }; }
    TextStyle withSize(qreal s) const { return { s, weight, letterSpacing }; }
};

struct Theme {
    Brightness brightness = Brightness::light;
    ColorScheme scheme;

    // Fixed colours of the component themes.
    QColor cardFill, cardBorder;
    QColor fieldFill, fieldBorder;
    QColor chipFill, chipDisabledFill;
    QColor fabBackground, fabForeground; // brand teal in both brightnesses

    // The Material 3 type scale with the brand's changes.
    TextStyle headlineSmall, titleLarge, titleMedium, titleSmall;
    TextStyle bodyLarge, bodyMedium, bodySmall, labelLarge, labelMedium, labelSmall;
    TextStyle appBarTitle, buttonLabel;

    bool isDark() const { return brightness == Brightness::dark; }
    QPalette palette() const;
    QString styleSheet() const;
};

// The complete theme for one brightness.
Theme hvtTheme(Brightness brightness);

// The theme in force (light until one is applied).
const Theme &currentTheme();

// Follows the computer's light or dark setting and keeps the application's
// palette, style sheet and font in step with it.
class ThemeController : public QObject {
    Q_OBJECT
public:
    static ThemeController &instance();

    // Registers the brand font, reads the system's setting, applies the theme
    // and keeps following the setting. Call once after QApplication exists.
    void followSystem();
    // Applies a brightness and stops following the system (tests, previews).
    void setBrightness(Brightness brightness);
    Brightness brightness() const { return m_brightness; }

Q_SIGNALS:
    void changed(hvt::Brightness brightness);

private:
    ThemeController() = default;
    void apply(Brightness brightness);
    void onSystemSetting(std::optional<Brightness> brightness);

    Brightness m_brightness = Brightness::light;
    bool m_following = false;
    bool m_applied = false;
    std::optional<Brightness> m_paletteGuess; // the platform palette before ours replaced it
};

// Registers the packaged Be Vietnam Pro faces; false when they are missing.
bool registerBrandFonts();

// `color` with its alpha replaced by `opacity` (0..1) of full.
QColor withOpacity(const QColor &color, qreal opacity);
// `overlay` at `amount` laid over `base` (hover and pressed tints).
QColor blend(const QColor &base, const QColor &overlay, qreal amount);
// The brand's teal, lighter on dark surfaces: the chosen state of choice cards.
QColor brandGreen(const Theme &t);

} // namespace hvt
