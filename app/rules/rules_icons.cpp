/*
 * Maps a RulesIcon value to vector path data and wraps it in a Glyph for drawing. glyph() is the
 * entry point: it asks pathData() for the shape, then sets the struck flag for the one icon that
 * is a struck-out form of another. The paths are string literals, so the pointers stay valid for
 * the whole run and nothing has to free them.
 */
#include "rules/rules_icons.h"

namespace hvt {

namespace {

// Path data on a 24×24 grid.
const char *pathData(RulesIcon icon)
{
    switch (icon) {
    case RulesIcon::wifi:
        return "M1 9l2 2c4.97-4.97 13.03-4.97 18 0l2-2C16.93 2.93 7.08 2.93 1 9zm8 8l3 3 3-3c-1.65-1.66-4.34-1.66-6 "
               "0zm-4-4l2 2c2.76-2.76 7.24-2.76 10 0l2-2C15.14 9.14 8.87 9.14 5 13z";
    // Both values share one outline, so a change to this path alters both icons. The difference
    // between them is made in glyph().
    case RulesIcon::gamepad:
    case RulesIcon::gamepadOff:
        return "M21.58 16.09l-1.09-7.66C20.21 6.46 18.52 5 16.53 5H7.47C5.48 5 3.79 6.46 3.51 8.43l-1.09 7.66C2.2 "
               "17.63 3.39 19 4.94 19c.68 0 1.32-.27 1.8-.75L9 16h6l2.25 2.25c.48.48 1.13.75 1.8.75 1.56 0 2.75-1.37 "
               "2.53-2.91zM11 11H9v2H8v-2H6v-1h2V8h1v2h2v1zm4-1c-.55 0-1-.45-1-1s.45-1 1-1 1 .45 1 1-.45 1-1 1zm2 "
               "3c-.55 0-1-.45-1-1s.45-1 1-1 1 .45 1 1-.45 1-1 1z";
    case RulesIcon::book:
        return "M18 2H6c-1.1 0-2 .9-2 2v16c0 1.1.9 2 2 2h12c1.1 0 2-.9 2-2V4c0-1.1-.9-2-2-2zM6 4h5v8l-2.5-1.5L6 12V4z";
    case RulesIcon::devices:
        return "M4 6h18V4H4c-1.1 0-2 .9-2 2v11H0v3h14v-3H4V6zm19 2h-6c-.55 0-1 .45-1 1v10c0 .55.45 1 1 1h6c.55 0 "
               "1-.45 1-1V9c0-.55-.45-1-1-1zm-1 9h-4v-7h4v7z";
    case RulesIcon::keyboard:
        return "M20 5H4c-1.1 0-1.99.9-1.99 2L2 17c0 1.1.9 2 2 2h16c1.1 0 2-.9 2-2V7c0-1.1-.9-2-2-2zm-9 "
               "3h2v2h-2V8zm0 3h2v2h-2v-2zM8 8h2v2H8V8zm0 3h2v2H8v-2zm-1 2H5v-2h2v2zm0-3H5V8h2v2zm9 "
               "7H8v-2h8v2zm0-4h-2v-2h2v2zm0-3h-2V8h2v2zm3 3h-2v-2h2v2zm0-3h-2V8h2v2z";
    case RulesIcon::briefcase:
        return "M20 6h-4V4c0-1.11-.89-2-2-2h-4c-1.11 0-2 .89-2 2v2H4c-1.11 0-1.99.89-1.99 2L2 19c0 1.11.89 2 2 "
               "2h16c1.11 "
               "0 2-.89 2-2V8c0-1.11-.89-2-2-2zm-6 0h-4V4h4v2z";
    case RulesIcon::sofa:
        return "M21 10c-1.1 0-2 .9-2 2v3H5v-3c0-1.1-.9-2-2-2s-2 .9-2 2v5c0 1.1.9 2 2 2h18c1.1 0 2-.9 "
               "2-2v-5c0-1.1-.9-2-2-"
               "2zm-3-5H6c-1.1 0-2 .9-2 2v2.15c1.16.41 2 1.51 2 2.82V14h12v-2.03c0-1.3.84-2.4 2-2.82V7c0-1.1-.9-2-2-2z";
    case RulesIcon::minus:
        // A small path to check the grid by: it starts at (19,13), runs left to (5,13), up to
        // (5,11), right to (19,11) and closes, which gives a bar 14 wide and 2 high centred on
        // (12,12).
        return "M19 13H5v-2h14v2z";
    case RulesIcon::dialpad:
        // Ten dots of radius 2. After z, a relative m counts from the start of the dot just
        // closed, so the pieces can't be reordered freely: m12-8 goes from (6,13) to (18,5), the
        // bottom of the dot centred on (18,3).
        return "M12 19c-1.1 0-2 .9-2 2s.9 2 2 2 2-.9 2-2-.9-2-2-2zM6 1c-1.1 0-2 .9-2 2s.9 2 2 2 2-.9 2-2-.9-2-2-2zm0 "
               "6c-1.1 0-2 .9-2 2s.9 2 2 2 2-.9 2-2-.9-2-2-2zm0 6c-1.1 0-2 .9-2 2s.9 2 2 2 2-.9 2-2-.9-2-2-2zm12-8c1.1 "
               "0 2-.9 2-2s-.9-2-2-2-2 .9-2 2 .9 2 2 2zm-6 8c-1.1 0-2 .9-2 2s.9 2 2 2 2-.9 2-2-.9-2-2-2zm6 0c-1.1 0-2 "
               ".9-2 2s.9 2 2 2 2-.9 2-2-.9-2-2-2zm0-6c-1.1 0-2 .9-2 2s.9 2 2 2 2-.9 2-2-.9-2-2-2zm-6 0c-1.1 0-2 .9-2 "
               "2s.9 2 2 2 2-.9 2-2-.9-2-2-2zm0-6c-1.1 0-2 .9-2 2s.9 2 2 2 2-.9 2-2-.9-2-2-2z";
    case RulesIcon::chatRead:
        return "M20 2H4c-1.1 0-1.99.9-1.99 2L2 22l4-4h14c1.1 0 2-.9 2-2V4c0-1.1-.9-2-2-2zm-9.6 "
               "11.2L7 9.8l1.4-1.4 2 2 5.2-5.2L17 6.6l-6.6 6.6z";
    }
    return "";
}

} // namespace

Glyph glyph(RulesIcon icon)
{
    Glyph g(pathData(icon), false);
    // pathData() returns the same text for gamepad and gamepadOff, so without this flag the two
    // would look alike.
    g.struck = icon == RulesIcon::gamepadOff;
    return g;
}

} // namespace hvt
