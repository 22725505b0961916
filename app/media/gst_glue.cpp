#include "media/gst_glue.h"

#include <QDebug>

namespace hvt::media::glue {

bool ensureGstreamer()
{
    static const bool ready = [] {
        GError *error = nullptr;
        if (!gst_init_check(nullptr, nullptr, &error)) {
            qWarning("media: GStreamer does not start: %s", error ? error->message : "unknown error");
            g_clear_error(&error);
            return false;
        }
        for (const char *name : { "webrtcbin", "nicesrc", "dtlsenc", "sctpenc" }) {
            GstElementFactory *factory = gst_element_factory_find(name);
            if (!factory) {
                qWarning("media: the GStreamer element %s is missing", name);
                return false;
            }
            gst_object_unref(factory);
        }
        return true;
    }();
    return ready;
}

} // namespace hvt::media::glue
