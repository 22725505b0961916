#include "reports/reports_icons.h"

namespace hvt {

namespace {

// Path data on a 24×24 grid.
const char *pathData(ReportsIcon icon)
{
    switch (icon) {
    case ReportsIcon::calendar:
        return "M19 4h-1V2h-2v2H8V2H6v2H5c-1.11 0-1.99.9-1.99 2L3 20c0 1.1.89 2 2 2h14c1.1 0 2-.9 2-2V6c0-1.1-.9-2-2-"
               "2zm0 16H5V10h14v10zm0-12H5V6h14v2zM7 12h5v5H7z";
    case ReportsIcon::history:
        return "M13 3c-4.97 0-9 4.03-9 9H1l3.89 3.89.07.14L9 12H6c0-3.87 3.13-7 7-7s7 3.13 7 7-3.13 7-7 7c-1.93 "
               "0-3.68-.79-4.94-2.06l-1.42 1.42C8.27 19.99 10.51 21 13 21c4.97 0 9-4.03 9-9s-4.03-9-9-9zm-1 "
               "5v5l4.28 2.54.72-1.21-3.5-2.08V8H12z";
    case ReportsIcon::camera:
        return "M12 15.2c1.77 0 3.2-1.43 3.2-3.2S13.77 8.8 12 8.8 8.8 10.23 8.8 12s1.43 3.2 3.2 3.2zM9 2L7.17 4H4c-1.1 "
               "0-2 .9-2 2v12c0 1.1.9 2 2 2h16c1.1 0 2-.9 2-2V6c0-1.1-.9-2-2-2h-3.17L15 2H9zm3 15c-2.76 "
               "0-5-2.24-5-5s2.24-"
               "5 5-5 5 2.24 5 5-2.24 5-5 5z";
    case ReportsIcon::eye:
        return "M12 4.5C7 4.5 2.73 7.61 1 12c1.73 4.39 6 7.5 11 7.5s9.27-3.11 11-7.5c-1.73-4.39-6-7.5-11-7.5zM12 "
               "17c-2.76 0-5-2.24-5-5s2.24-5 5-5 5 2.24 5 5-2.24 5-5 5zm0-8c-1.66 0-3 1.34-3 3s1.34 3 3 3 3-1.34 "
               "3-3-1.34-"
               "3-3-3z";
    case ReportsIcon::globe:
        return "M12 2C6.48 2 2 6.48 2 12s4.48 10 10 10 10-4.48 10-10S17.52 2 12 2zm-1 17.93c-3.95-.49-7-3.85-7-7.93 "
               "0-.62.08-1.21.21-1.79L9 15v1c0 1.1.9 2 2 2v1.93zm6.9-2.54c-.26-.81-1-1.39-1.9-1.39h-1v-3c0-.55-.45-1-1-"
               "1H8v-2h2c.55 0 1-.45 1-1V7h2c1.1 0 2-.9 2-2v-.41c2.93 1.19 5 4.06 5 7.41 0 2.08-.8 3.97-2.1 5.39z";
    case ReportsIcon::apps:
        return "M4 8h4V4H4v4zm6 12h4v-4h-4v4zm-6 0h4v-4H4v4zm0-6h4v-4H4v4zm6 0h4v-4h-4v4zm6-10v4h4V4h-4zm-6 4h4V4h-"
               "4v4zm6 6h4v-4h-4v4zm0 6h4v-4h-4v4z";
    case ReportsIcon::list:
        return "M3 13h2v-2H3v2zm0 4h2v-2H3v2zm0-8h2V7H3v2zm4 4h14v-2H7v2zm0 4h14v-2H7v2zM7 7v2h14V7H7z";
    case ReportsIcon::chevronLeft:
        return "M15.41 7.41L14 6l-6 6 6 6 1.41-1.41L10.83 12z";
    case ReportsIcon::chevronRight:
        return "M10 6L8.59 7.41 13.17 12l-4.58 4.59L10 18l6-6z";
    case ReportsIcon::brokenImage:
        return "M21 5v6.59l-3-3.01-4 4.01-4-4-4 4-3-3.01V5c0-1.1.9-2 2-2h14c1.1 0 2 .9 2 2zm-3 6.42l3 3.01V19c0 "
               "1.1-.9 2-2 2H5c-1.1 0-2-.9-2-2v-6.58l3 2.99 4-4 4 4 4-3.99z";
    }
    return "";
}

} // namespace

Glyph glyph(ReportsIcon icon)
{
    return Glyph(pathData(icon), false);
}

} // namespace hvt
