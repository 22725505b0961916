#include "location/find_phone.h"

#include "kit/dialog.h"
#include "kit/error_boundary.h"
#include "kit/snack_bar.h"
#include "l10n/catalogue.h"
#include "l10n/feature_texts.h"
#include "net/family_store.h"

#include <QPointer>
#include <QPushButton>

namespace hvt {

namespace {

const FeatureTable &texts()
{
    static const FeatureTable table = {
        { QStringLiteral("ar"),
            {
                { QStringLiteral("action"), QStringLiteral("العثور على الهاتف") },
                { QStringLiteral("title"), QStringLiteral("هل تريد أن يرنّ الجهاز؟") },
                { QStringLiteral("bodyAndroid"), QStringLiteral("سيرنّ جهاز طفلك بأعلى صوت للمنبّه لمدة دقيقة تقريبًا، حتى في الوضع الصامت. اضغط على الإشعار في الجهاز لإيقافه.") },
                { QStringLiteral("bodyIos"), QStringLiteral("سيرنّ iPhone/iPad طفلك لمدة 30 ثانية تقريبًا. في الوضع الصامت يهتز فقط (لا تسمح Apple للتطبيقات بالرنين في الوضع الصامت). لكي يرنّ حتى في الوضع الصامت، استخدم تطبيق تحديد الموقع من Apple.") },
                { QStringLiteral("ring"), QStringLiteral("رنين") },
                { QStringLiteral("sent"), QStringLiteral("أُرسل. جهاز طفلك يرنّ الآن.") },
                { QStringLiteral("sentOffline"), QStringLiteral("أُرسل. سيرنّ الجهاز عندما يستلم الطلب (إذا كان غير متصل، فعند عودته للاتصال).") },
                { QStringLiteral("fail"), QStringLiteral("تعذّر الإرسال. تحقق من اتصالك وحاول مرة أخرى.") },
            } },
        { QStringLiteral("de"),
            {
                { QStringLiteral("action"), QStringLiteral("Handy finden") },
                { QStringLiteral("title"), QStringLiteral("Gerät klingeln lassen?") },
                { QStringLiteral("bodyAndroid"), QStringLiteral("Das Gerät deines Kindes klingelt etwa 1 Minute lang in voller Weckerlautstärke, auch im Lautlos-Modus. Tippe auf dem Gerät auf die Benachrichtigung, um es zu stoppen.") },
                { QStringLiteral("bodyIos"), QStringLiteral("Das iPhone/iPad deines Kindes klingelt etwa 30 Sekunden lang. Im Lautlos-Modus vibriert es nur (Apple lässt Apps im Lautlos-Modus nicht klingeln). Damit es auch im Lautlos-Modus klingelt, nutze Apples App „Wo ist?“.") },
                { QStringLiteral("ring"), QStringLiteral("Klingeln") },
                { QStringLiteral("sent"), QStringLiteral("Gesendet. Das Gerät deines Kindes klingelt.") },
                { QStringLiteral("sentOffline"), QStringLiteral("Gesendet. Das Gerät klingelt, sobald es die Anfrage erhält (ist es offline, sobald es wieder online ist).") },
                { QStringLiteral("fail"), QStringLiteral("Senden fehlgeschlagen. Prüfe deine Verbindung und versuche es erneut.") },
            } },
        { QStringLiteral("en"),
            {
                { QStringLiteral("action"), QStringLiteral("Find phone") },
                { QStringLiteral("title"), QStringLiteral("Make the device ring?") },
                { QStringLiteral("bodyAndroid"), QStringLiteral("Your child's device will ring at full alarm volume for about 1 minute, even in silent mode. Tap the notification on the device to stop it.") },
                { QStringLiteral("bodyIos"), QStringLiteral("Your child's iPhone/iPad will ring for about 30 seconds. In silent mode it only vibrates (Apple doesn't let apps ring in silent mode). To ring even in silent mode, use Apple's Find My app.") },
                { QStringLiteral("ring"), QStringLiteral("Ring") },
                { QStringLiteral("sent"), QStringLiteral("Sent. Your child's device is ringing.") },
                { QStringLiteral("sentOffline"), QStringLiteral("Sent. The device will ring when it receives it (if it's offline, when it's back online).") },
                { QStringLiteral("fail"), QStringLiteral("Couldn't send. Check your connection and try again.") },
            } },
        { QStringLiteral("es"),
            {
                { QStringLiteral("action"), QStringLiteral("Buscar teléfono") },
                { QStringLiteral("title"), QStringLiteral("¿Hacer sonar el dispositivo?") },
                { QStringLiteral("bodyAndroid"), QStringLiteral("El dispositivo de tu hijo sonará a volumen máximo de alarma durante 1 minuto aproximadamente, incluso en modo silencio. Toca la notificación en el dispositivo para detenerlo.") },
                { QStringLiteral("bodyIos"), QStringLiteral("El iPhone/iPad de tu hijo sonará unos 30 segundos. En modo silencio solo vibra (Apple no permite que las apps suenen en silencio). Para que suene incluso en silencio, usa la app Buscar de Apple.") },
                { QStringLiteral("ring"), QStringLiteral("Hacer sonar") },
                { QStringLiteral("sent"), QStringLiteral("Enviado. El dispositivo de tu hijo está sonando.") },
                { QStringLiteral("sentOffline"), QStringLiteral("Enviado. El dispositivo sonará cuando lo reciba (si no tiene conexión, cuando vuelva a estar en línea).") },
                { QStringLiteral("fail"), QStringLiteral("No se pudo enviar. Revisa tu conexión e inténtalo de nuevo.") },
            } },
        { QStringLiteral("fr"),
            {
                { QStringLiteral("action"), QStringLiteral("Trouver le téléphone") },
                { QStringLiteral("title"), QStringLiteral("Faire sonner l’appareil ?") },
                { QStringLiteral("bodyAndroid"), QStringLiteral("L’appareil de votre enfant sonnera au volume maximal de l’alarme pendant environ 1 minute, même en mode silencieux. Touchez la notification sur l’appareil pour l’arrêter.") },
                { QStringLiteral("bodyIos"), QStringLiteral("L’iPhone/iPad de votre enfant sonnera environ 30 secondes. En mode silencieux, il vibre seulement (Apple ne laisse pas les apps sonner en silencieux). Pour le faire sonner même en silencieux, utilisez l’app Localiser d’Apple.") },
                { QStringLiteral("ring"), QStringLiteral("Faire sonner") },
                { QStringLiteral("sent"), QStringLiteral("Envoyé. L’appareil de votre enfant sonne.") },
                { QStringLiteral("sentOffline"), QStringLiteral("Envoyé. L’appareil sonnera à la réception (s’il est hors ligne, dès son retour en ligne).") },
                { QStringLiteral("fail"), QStringLiteral("Envoi impossible. Vérifiez votre connexion et réessayez.") },
            } },
        { QStringLiteral("id"),
            {
                { QStringLiteral("action"), QStringLiteral("Cari ponsel") },
                { QStringLiteral("title"), QStringLiteral("Bunyikan perangkat?") },
                { QStringLiteral("bodyAndroid"), QStringLiteral("Perangkat anak Anda akan berbunyi dengan volume alarm penuh selama sekitar 1 menit, bahkan dalam mode senyap. Ketuk notifikasi di perangkat untuk menghentikannya.") },
                { QStringLiteral("bodyIos"), QStringLiteral("iPhone/iPad anak Anda akan berbunyi sekitar 30 detik. Dalam mode senyap hanya bergetar (Apple tidak mengizinkan aplikasi berbunyi dalam mode senyap). Agar tetap berbunyi dalam mode senyap, gunakan aplikasi Lacak milik Apple.") },
                { QStringLiteral("ring"), QStringLiteral("Bunyikan") },
                { QStringLiteral("sent"), QStringLiteral("Terkirim. Perangkat anak Anda sedang berbunyi.") },
                { QStringLiteral("sentOffline"), QStringLiteral("Terkirim. Perangkat akan berbunyi saat menerimanya (jika sedang offline, saat kembali online).") },
                { QStringLiteral("fail"), QStringLiteral("Gagal mengirim. Periksa koneksi Anda dan coba lagi.") },
            } },
        { QStringLiteral("ja"),
            {
                { QStringLiteral("action"), QStringLiteral("スマホを探す") },
                { QStringLiteral("title"), QStringLiteral("端末を鳴らしますか？") },
                { QStringLiteral("bodyAndroid"), QStringLiteral("お子さまの端末がマナーモードでもアラームの最大音量で約1分間鳴ります。止めるには端末の通知をタップします。") },
                { QStringLiteral("bodyIos"), QStringLiteral("お子さまの iPhone/iPad が約30秒鳴ります。消音モードでは振動のみです（Apple は消音モードでアプリが鳴ることを許可していません）。消音モードでも鳴らすには Apple の「探す」アプリを使ってください。") },
                { QStringLiteral("ring"), QStringLiteral("鳴らす") },
                { QStringLiteral("sent"), QStringLiteral("送信しました。お子さまの端末が鳴っています。") },
                { QStringLiteral("sentOffline"), QStringLiteral("送信しました。端末が受け取ると鳴ります（オフラインの場合はオンラインに戻ったとき）。") },
                { QStringLiteral("fail"), QStringLiteral("送信できませんでした。接続を確認してもう一度お試しください。") },
            } },
        { QStringLiteral("ko"),
            {
                { QStringLiteral("action"), QStringLiteral("휴대폰 찾기") },
                { QStringLiteral("title"), QStringLiteral("기기를 울릴까요?") },
                { QStringLiteral("bodyAndroid"), QStringLiteral("자녀의 기기가 무음 모드에서도 최대 알람 음량으로 약 1분간 울립니다. 멈추려면 기기의 알림을 누르세요.") },
                { QStringLiteral("bodyIos"), QStringLiteral("자녀의 iPhone/iPad가 약 30초간 울립니다. 무음 모드에서는 진동만 합니다(Apple은 무음 모드에서 앱이 소리를 내지 못하게 합니다). 무음 모드에서도 울리려면 Apple의 나의 찾기 앱을 사용하세요.") },
                { QStringLiteral("ring"), QStringLiteral("울리기") },
                { QStringLiteral("sent"), QStringLiteral("보냈습니다. 자녀의 기기가 울리고 있습니다.") },
                { QStringLiteral("sentOffline"), QStringLiteral("보냈습니다. 기기가 요청을 받으면 울립니다(오프라인이면 다시 온라인이 될 때).") },
                { QStringLiteral("fail"), QStringLiteral("보내지 못했습니다. 연결을 확인하고 다시 시도하세요.") },
            } },
        { QStringLiteral("pt"),
            {
                { QStringLiteral("action"), QStringLiteral("Encontrar celular") },
                { QStringLiteral("title"), QStringLiteral("Fazer o aparelho tocar?") },
                { QStringLiteral("bodyAndroid"), QStringLiteral("O aparelho do seu filho vai tocar no volume máximo de alarme por cerca de 1 minuto, mesmo no modo silencioso. Toque na notificação no aparelho para parar.") },
                { QStringLiteral("bodyIos"), QStringLiteral("O iPhone/iPad do seu filho vai tocar por cerca de 30 segundos. No modo silencioso ele só vibra (a Apple não deixa apps tocarem no silencioso). Para tocar mesmo no silencioso, use o app Buscar da Apple.") },
                { QStringLiteral("ring"), QStringLiteral("Tocar") },
                { QStringLiteral("sent"), QStringLiteral("Enviado. O aparelho do seu filho está tocando.") },
                { QStringLiteral("sentOffline"), QStringLiteral("Enviado. O aparelho vai tocar quando receber (se estiver offline, quando voltar a ficar online).") },
                { QStringLiteral("fail"), QStringLiteral("Não foi possível enviar. Verifique sua conexão e tente de novo.") },
            } },
        { QStringLiteral("ru"),
            {
                { QStringLiteral("action"), QStringLiteral("Найти телефон") },
                { QStringLiteral("title"), QStringLiteral("Включить звонок на устройстве?") },
                { QStringLiteral("bodyAndroid"), QStringLiteral("Устройство ребёнка будет звонить на полной громкости будильника около 1 минуты, даже в беззвучном режиме. Чтобы остановить, нажмите на уведомление на устройстве.") },
                { QStringLiteral("bodyIos"), QStringLiteral("iPhone/iPad ребёнка будет звонить около 30 секунд. В беззвучном режиме он только вибрирует (Apple не разрешает приложениям звонить в беззвучном режиме). Чтобы звонок был слышен и в беззвучном режиме, используйте приложение Apple «Локатор».") },
                { QStringLiteral("ring"), QStringLiteral("Позвонить") },
                { QStringLiteral("sent"), QStringLiteral("Отправлено. Устройство ребёнка звонит.") },
                { QStringLiteral("sentOffline"), QStringLiteral("Отправлено. Устройство зазвонит, когда получит запрос (если оно не в сети — когда снова появится в сети).") },
                { QStringLiteral("fail"), QStringLiteral("Не удалось отправить. Проверьте подключение и попробуйте ещё раз.") },
            } },
        { QStringLiteral("th"),
            {
                { QStringLiteral("action"), QStringLiteral("ค้นหาโทรศัพท์") },
                { QStringLiteral("title"), QStringLiteral("ให้อุปกรณ์ส่งเสียงไหม") },
                { QStringLiteral("bodyAndroid"), QStringLiteral("อุปกรณ์ของลูกจะส่งเสียงปลุกดังสุดประมาณ 1 นาที แม้อยู่ในโหมดเงียบ แตะการแจ้งเตือนบนอุปกรณ์เพื่อหยุด") },
                { QStringLiteral("bodyIos"), QStringLiteral("iPhone/iPad ของลูกจะส่งเสียงประมาณ 30 วินาที ในโหมดเงียบจะสั่นเท่านั้น (Apple ไม่อนุญาตให้แอปส่งเสียงในโหมดเงียบ) หากต้องการให้ดังแม้ในโหมดเงียบ ให้ใช้แอปค้นหาของฉันของ Apple") },
                { QStringLiteral("ring"), QStringLiteral("ส่งเสียง") },
                { QStringLiteral("sent"), QStringLiteral("ส่งแล้ว อุปกรณ์ของลูกกำลังส่งเสียง") },
                { QStringLiteral("sentOffline"), QStringLiteral("ส่งแล้ว อุปกรณ์จะส่งเสียงเมื่อได้รับ (ถ้าออฟไลน์อยู่ จะดังเมื่อกลับมาออนไลน์)") },
                { QStringLiteral("fail"), QStringLiteral("ส่งไม่สำเร็จ ตรวจสอบการเชื่อมต่อแล้วลองอีกครั้ง") },
            } },
        { QStringLiteral("vi"),
            {
                { QStringLiteral("action"), QStringLiteral("Tìm điện thoại") },
                { QStringLiteral("title"), QStringLiteral("Cho máy kêu chuông?") },
                { QStringLiteral("bodyAndroid"), QStringLiteral("Máy của con sẽ kêu chuông báo thức to nhất khoảng 1 phút, kể cả khi đang để im lặng. Chạm vào thông báo trên máy con để tắt.") },
                { QStringLiteral("bodyIos"), QStringLiteral("iPhone/iPad của con sẽ kêu chuông khoảng 30 giây. Máy đang gạt im lặng thì chỉ rung (Apple không cho app kêu khi im lặng). Muốn kêu cả khi im lặng: dùng app Tìm (Find My) của Apple.") },
                { QStringLiteral("ring"), QStringLiteral("Kêu chuông") },
                { QStringLiteral("sent"), QStringLiteral("Đã gửi. Máy của con đang kêu chuông.") },
                { QStringLiteral("sentOffline"), QStringLiteral("Đã gửi. Máy của con sẽ kêu khi nhận được (máy đang tắt mạng thì chờ có mạng).") },
                { QStringLiteral("fail"), QStringLiteral("Chưa gửi được. Kiểm tra mạng rồi thử lại.") },
            } },
        { QStringLiteral("zh"),
            {
                { QStringLiteral("action"), QStringLiteral("查找手机") },
                { QStringLiteral("title"), QStringLiteral("让设备响铃？") },
                { QStringLiteral("bodyAndroid"), QStringLiteral("孩子的设备将以最大闹钟音量响铃约 1 分钟，即使处于静音模式。点按设备上的通知即可停止。") },
                { QStringLiteral("bodyIos"), QStringLiteral("孩子的 iPhone/iPad 将响铃约 30 秒。静音模式下只会振动（Apple 不允许应用在静音模式下响铃）。如需在静音模式下也响铃，请使用 Apple 的“查找”应用。") },
                { QStringLiteral("ring"), QStringLiteral("响铃") },
                { QStringLiteral("sent"), QStringLiteral("已发送。孩子的设备正在响铃。") },
                { QStringLiteral("sentOffline"), QStringLiteral("已发送。设备收到后会响铃（如果离线，会在重新联网时响铃）。") },
                { QStringLiteral("fail"), QStringLiteral("发送失败。请检查网络连接后重试。") },
            } },
    };
    return table;
}

} // namespace

QString findPhoneText(const QString &key)
{
    return featureText(texts(), key);
}

QString findPhoneLabel()
{
    return findPhoneText(QStringLiteral("action"));
}

QCoro::Task<RingOutcome> showFindPhone(QWidget *context, FamilyStore &store, Device device)
{
    const bool ios = device.platform == DevicePlatform::ios;
    QPointer<QWidget> view(context);
    auto *box = new DialogBox(findPhoneText(QStringLiteral("title")));
    box->setObjectName(QStringLiteral("findPhoneDialog"));
    box->addMessage(findPhoneText(ios ? QStringLiteral("bodyIos") : QStringLiteral("bodyAndroid")));
    QPushButton *cancel = box->addAction(l10n::texts().huy(), false);
    QPushButton *ring = box->addAction(findPhoneText(QStringLiteral("ring")), true);
    ring->setObjectName(QStringLiteral("ringButton"));
    QObject::connect(cancel, &QPushButton::clicked, box, [box] { popRoute(box, false); });
    QObject::connect(ring, &QPushButton::clicked, box, [box] { popRoute(box, true); });
    auto answer = showDialog(context, box);
    const QVariant yes = co_await answer;
    if (!yes.toBool() || !view)
        co_return RingOutcome::cancelled;
    QPointer<FamilyStore> guard(&store);
    RingOutcome outcome = RingOutcome::failed;
    try {
        auto request = store.ring(device);
        const bool online = co_await std::move(request);
        outcome = online || ios ? RingOutcome::sent : RingOutcome::sentOffline;
    } catch (...) {
        noteFailure(std::current_exception());
    }
    if (view) {
        const char *key = outcome == RingOutcome::sent ? "sent" : outcome == RingOutcome::sentOffline ? "sentOffline" : "fail";
        showSnackBar(view, findPhoneText(QString::fromLatin1(key)));
    }
    co_return outcome;
}

} // namespace hvt
