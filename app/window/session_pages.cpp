#include "pages/session_pages.h"

#include "call/call_screen.h"
#include "camera/camera_screen.h"
#include "files/files_screen.h"
#include "remote/remote_history.h"
#include "remote/remote_screen.h"
#include "rtc/session_context.h"
#include "talk/chat_screen.h"

namespace hvt {

namespace {

class SessionScreens final : public SessionPages {
public:
    QWidget *chat(FamilyStore &store, const Device &device) const override
    {
        return new talk::ChatScreen(store, device);
    }
    QWidget *camera(FamilyStore &store, const Device &device) const override
    {
        return new camera::CameraScreen(rtc::SessionContext::of(store), device);
    }
    QWidget *remote(FamilyStore &store, const Device &device) const override
    {
        return new remote::RemoteScreen(rtc::SessionContext::of(store), device);
    }
    QWidget *files(FamilyStore &store, const Device &device) const override
    {
        return new files::FilesScreen(rtc::SessionContext::of(store), device);
    }
    QWidget *call(FamilyStore &store, const Device &device, bool video) const override
    {
        return new call::CallScreen(rtc::SessionContext::of(store), device, video);
    }
    QWidget *remoteHistory(FamilyStore &store, const Device &device) const override
    {
        return new remote::RemoteHistoryScreen(store, device);
    }
};

} // namespace

std::unique_ptr<SessionPages> makeSessionPages()
{
    return std::make_unique<SessionScreens>();
}

} // namespace hvt
