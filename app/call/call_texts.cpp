#include "call/call_texts.h"

#include "l10n/feature_texts.h"

namespace hvt::call {

QString childDisplayName(const QString &childName, const QString &deviceName)
{
    return childName.trimmed().isEmpty() ? deviceName : childName;
}

QString callText(const QString &key)
{
    static const FeatureTable table = {
        { QStringLiteral("en"),
            {
                { QStringLiteral("video"), QStringLiteral("Video call") },
                { QStringLiteral("audio"), QStringLiteral("Audio call") },
                { QStringLiteral("ringing"), QStringLiteral("Ringing {child}'s device…") },
                { QStringLiteral("ringingNote"),
                    QStringLiteral(
                        "Your child's device is ringing: they tap Answer (or the \"Your parents are calling\" "
                        "notification) to pick up.") },
                { QStringLiteral("connecting"), QStringLiteral("Connecting…") },
                { QStringLiteral("camOffChild"), QStringLiteral("{child} turned the camera off") },
                { QStringLiteral("mute"), QStringLiteral("Mute") },
                { QStringLiteral("unmute"), QStringLiteral("Unmute") },
                { QStringLiteral("camOff"), QStringLiteral("Camera off") },
                { QStringLiteral("camOn"), QStringLiteral("Camera on") },
                { QStringLiteral("flip"), QStringLiteral("Flip") },
                { QStringLiteral("speaker"), QStringLiteral("Speaker") },
                { QStringLiteral("end"), QStringLiteral("End") },
                { QStringLiteral("declined"), QStringLiteral("{child} ended or declined the call.") },
                { QStringLiteral("noAnswer"), QStringLiteral("{child} didn't answer.") },
                { QStringLiteral("missed"), QStringLiteral("{child} stopped calling. Tap Call again to call back.") },
                { QStringLiteral("network"), QStringLiteral("The connection between the devices was lost.") },
                { QStringLiteral("unsupported"),
                    QStringLiteral(
                        "Your child's device can't take in-app calls yet. Update the child app on that device.") },
                { QStringLiteral("forbidden"), QStringLiteral("You have view-only access and can't call.") },
                { QStringLiteral("noMedia"),
                    QStringLiteral(
                        "Can't open the camera / microphone on this device. Allow camera and microphone access "
                        "and try again.") },
                { QStringLiteral("failed"), QStringLiteral("Couldn't call. Check your connection and try again.") },
                { QStringLiteral("ended"), QStringLiteral("Call ended.") },
                { QStringLiteral("again"), QStringLiteral("Call again") },
                { QStringLiteral("noCamera"),
                    QStringLiteral(
                        "Can't open this device's camera: your child only hears you. Allow Camera for the app in "
                        "Settings.") },
            } },
        { QStringLiteral("vi"),
            {
                { QStringLiteral("video"), QStringLiteral("Gọi video") },
                { QStringLiteral("audio"), QStringLiteral("Gọi thoại") },
                { QStringLiteral("ringing"), QStringLiteral("Đang đổ chuông trên máy của {child}…") },
                { QStringLiteral("ringingNote"),
                    QStringLiteral(
                        "Máy của con đang đổ chuông: con bấm Nghe (hoặc chạm thông báo \"Bố mẹ đang gọi\") để "
                        "nghe máy.") },
                { QStringLiteral("connecting"), QStringLiteral("Đang nối…") },
                { QStringLiteral("camOffChild"), QStringLiteral("{child} đang tắt camera") },
                { QStringLiteral("mute"), QStringLiteral("Tắt mic") },
                { QStringLiteral("unmute"), QStringLiteral("Bật mic") },
                { QStringLiteral("camOff"), QStringLiteral("Tắt camera") },
                { QStringLiteral("camOn"), QStringLiteral("Bật camera") },
                { QStringLiteral("flip"), QStringLiteral("Đổi camera") },
                { QStringLiteral("speaker"), QStringLiteral("Loa ngoài") },
                { QStringLiteral("end"), QStringLiteral("Kết thúc") },
                { QStringLiteral("declined"), QStringLiteral("{child} đã kết thúc hoặc từ chối cuộc gọi.") },
                { QStringLiteral("noAnswer"), QStringLiteral("{child} chưa nghe máy.") },
                { QStringLiteral("missed"), QStringLiteral("{child} đã thôi gọi. Bấm Gọi lại để gọi cho con.") },
                { QStringLiteral("network"), QStringLiteral("Mất kết nối giữa hai máy.") },
                { QStringLiteral("unsupported"),
                    QStringLiteral("Máy của con chưa hỗ trợ gọi trong app. Cập nhật App Con trên máy của con.") },
                { QStringLiteral("forbidden"), QStringLiteral("Bạn chỉ có quyền xem, không gọi được.") },
                { QStringLiteral("noMedia"),
                    QStringLiteral(
                        "Không mở được camera / micro trên máy này. Cho phép app dùng camera và micro rồi thử "
                        "lại.") },
                { QStringLiteral("failed"), QStringLiteral("Không gọi được. Kiểm tra mạng rồi thử lại.") },
                { QStringLiteral("ended"), QStringLiteral("Đã kết thúc cuộc gọi.") },
                { QStringLiteral("again"), QStringLiteral("Gọi lại") },
                { QStringLiteral("noCamera"),
                    QStringLiteral(
                        "Không mở được camera của máy này: con chỉ nghe tiếng của bạn. Cho phép app dùng Máy ảnh "
                        "trong Cài đặt.") },
            } },
    };
    return featureTextPlain(table, key);
}

QString incomingText(const QString &key)
{
    static const FeatureTable table = {
        { QStringLiteral("en"),
            {
                { QStringLiteral("calling"), QStringLiteral("{child} is calling you") },
                { QStringLiteral("video"), QStringLiteral("Video call") },
                { QStringLiteral("audio"), QStringLiteral("Audio call") },
                { QStringLiteral("from"), QStringLiteral("From {device}") },
                { QStringLiteral("decline"), QStringLiteral("Decline") },
                { QStringLiteral("answerVideo"), QStringLiteral("Answer (video)") },
                { QStringLiteral("answer"), QStringLiteral("Answer") },
                { QStringLiteral("answerAudio"), QStringLiteral("Audio only") },
            } },
        { QStringLiteral("vi"),
            {
                { QStringLiteral("calling"), QStringLiteral("{child} đang gọi cho bạn") },
                { QStringLiteral("video"), QStringLiteral("Cuộc gọi video") },
                { QStringLiteral("audio"), QStringLiteral("Cuộc gọi thoại") },
                { QStringLiteral("from"), QStringLiteral("Từ {device}") },
                { QStringLiteral("decline"), QStringLiteral("Từ chối") },
                { QStringLiteral("answerVideo"), QStringLiteral("Nghe (video)") },
                { QStringLiteral("answer"), QStringLiteral("Nghe") },
                { QStringLiteral("answerAudio"), QStringLiteral("Chỉ tiếng") },
            } },
    };
    return featureTextPlain(table, key);
}

} // namespace hvt::call
