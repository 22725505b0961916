#include "l10n/talk_texts.h"

namespace hvt {

const FeatureTable &talkTexts()
{
    // The keys the home screen, the header card and the alerts read so far;
    // "seen.*" while the app cannot reach the service: a device's last known state and its age.
    static const FeatureTable table = {
        { QStringLiteral("ar"),
            {
                { QStringLiteral("seen.lastKnownMin"), QStringLiteral("آخر حالة · منذ {n} د") },
                { QStringLiteral("seen.lastKnownHours"), QStringLiteral("آخر حالة · منذ {n} س") },
                { QStringLiteral("seen.lastKnownDays"), QStringLiteral("آخر حالة · منذ {n} يوم") },
                { QStringLiteral("chat.action"), QStringLiteral("رسالة") },
                { QStringLiteral("scr.off"), QStringLiteral("إطفاء الشاشة") },
                { QStringLiteral("scr.offTitle"), QStringLiteral("إطفاء شاشة {name}؟") },
                { QStringLiteral("scr.offBody"),
                    QStringLiteral(
                        "لا تسمح الهواتف والأجهزة اللوحية للتطبيقات بإيقاف التشغيل. تُقفل الشاشة وتنطفئ فورًا؛ ويدخل "
                        "Android TV وضع الاستعداد. يحتاج تطبيق الطفل إلى تفعيل صلاحية مشرف الجهاز.") },
                { QStringLiteral("qb.req"), QStringLiteral("يطلب {child} الإنترنت لمدة {minutes}") },
            } },
        { QStringLiteral("de"),
            {
                { QStringLiteral("seen.lastKnownMin"), QStringLiteral("Zuletzt bekannt · vor {n} Min.") },
                { QStringLiteral("seen.lastKnownHours"), QStringLiteral("Zuletzt bekannt · vor {n} Std.") },
                { QStringLiteral("seen.lastKnownDays"), QStringLiteral("Zuletzt bekannt · vor {n} Tg.") },
                { QStringLiteral("chat.action"), QStringLiteral("Nachricht") },
                { QStringLiteral("scr.off"), QStringLiteral("Bildschirm aus") },
                { QStringLiteral("scr.offTitle"), QStringLiteral("Bildschirm von {name} ausschalten?") },
                { QStringLiteral("scr.offBody"),
                    QStringLiteral("Smartphones und Tablets lassen Apps nicht ausschalten. Der Bildschirm wird sofort "
                                   "gesperrt und ausgeschaltet; Android TV geht in den Standby. Die Kinder-App braucht "
                                   "dafür die Geräteadministration.") },
                { QStringLiteral("qb.req"), QStringLiteral("{child} bittet um Internet für {minutes}") },
            } },
        { QStringLiteral("en"),
            {
                { QStringLiteral("seen.lastKnownMin"), QStringLiteral("Last known · {n} min ago") },
                { QStringLiteral("seen.lastKnownHours"), QStringLiteral("Last known · {n} h ago") },
                { QStringLiteral("seen.lastKnownDays"), QStringLiteral("Last known · {n} days ago") },
                { QStringLiteral("chat.action"), QStringLiteral("Message") },
                { QStringLiteral("scr.off"), QStringLiteral("Screen off") },
                { QStringLiteral("scr.offTitle"), QStringLiteral("Turn off the screen of {name}?") },
                { QStringLiteral("scr.offBody"),
                    QStringLiteral("Phones and tablets don't let apps power off. The screen locks and turns off right "
                                   "away; Android TV goes to standby. The child app needs device admin turned on.") },
                { QStringLiteral("qb.req"), QStringLiteral("{child} asks for Internet for {minutes}") },
            } },
        { QStringLiteral("es"),
            {
                { QStringLiteral("seen.lastKnownMin"), QStringLiteral("Último estado · hace {n} min") },
                { QStringLiteral("seen.lastKnownHours"), QStringLiteral("Último estado · hace {n} h") },
                { QStringLiteral("seen.lastKnownDays"), QStringLiteral("Último estado · hace {n} d") },
                { QStringLiteral("chat.action"), QStringLiteral("Mensaje") },
                { QStringLiteral("scr.off"), QStringLiteral("Apagar pantalla") },
                { QStringLiteral("scr.offTitle"), QStringLiteral("¿Apagar la pantalla de {name}?") },
                { QStringLiteral("scr.offBody"),
                    QStringLiteral("Los teléfonos y tabletas no permiten que las apps los apaguen. La pantalla se "
                                   "bloquea y se apaga al instante; Android TV pasa a reposo. La app del niño necesita "
                                   "tener activada la administración del dispositivo.") },
                { QStringLiteral("qb.req"), QStringLiteral("{child} pide Internet durante {minutes}") },
            } },
        { QStringLiteral("fr"),
            {
                { QStringLiteral("seen.lastKnownMin"), QStringLiteral("Dernier état connu · il y a {n} min") },
                { QStringLiteral("seen.lastKnownHours"), QStringLiteral("Dernier état connu · il y a {n} h") },
                { QStringLiteral("seen.lastKnownDays"), QStringLiteral("Dernier état connu · il y a {n} j") },
                { QStringLiteral("chat.action"), QStringLiteral("Message") },
                { QStringLiteral("scr.off"), QStringLiteral("Éteindre l'écran") },
                { QStringLiteral("scr.offTitle"), QStringLiteral("Éteindre l'écran de {name} ?") },
                { QStringLiteral("scr.offBody"),
                    QStringLiteral("Les téléphones et tablettes ne laissent pas les applis les éteindre. L'écran se "
                                   "verrouille et s'éteint aussitôt ; Android TV passe en veille. L'appli de l'enfant "
                                   "doit avoir l'administration de l'appareil activée.") },
                { QStringLiteral("qb.req"), QStringLiteral("{child} demande Internet pendant {minutes}") },
            } },
        { QStringLiteral("id"),
            {
                { QStringLiteral("seen.lastKnownMin"), QStringLiteral("Terakhir diketahui · {n} mnt lalu") },
                { QStringLiteral("seen.lastKnownHours"), QStringLiteral("Terakhir diketahui · {n} jam lalu") },
                { QStringLiteral("seen.lastKnownDays"), QStringLiteral("Terakhir diketahui · {n} hari lalu") },
                { QStringLiteral("chat.action"), QStringLiteral("Pesan") },
                { QStringLiteral("scr.off"), QStringLiteral("Matikan layar") },
                { QStringLiteral("scr.offTitle"), QStringLiteral("Matikan layar {name}?") },
                { QStringLiteral("scr.offBody"),
                    QStringLiteral(
                        "Ponsel dan tablet tidak mengizinkan aplikasi mematikan daya. Layar langsung terkunci dan "
                        "mati; Android TV masuk mode siaga. Aplikasi anak perlu izin admin perangkat.") },
                { QStringLiteral("qb.req"), QStringLiteral("{child} meminta Internet selama {minutes}") },
            } },
        { QStringLiteral("ja"),
            {
                { QStringLiteral("seen.lastKnownMin"), QStringLiteral("最終確認 · {n}分前") },
                { QStringLiteral("seen.lastKnownHours"), QStringLiteral("最終確認 · {n}時間前") },
                { QStringLiteral("seen.lastKnownDays"), QStringLiteral("最終確認 · {n}日前") },
                { QStringLiteral("chat.action"), QStringLiteral("メッセージ") },
                { QStringLiteral("scr.off"), QStringLiteral("画面オフ") },
                { QStringLiteral("scr.offTitle"), QStringLiteral("{name} の画面をオフにしますか？") },
                { QStringLiteral("scr.offBody"),
                    QStringLiteral(
                        "スマートフォンやタブレットではアプリから電源を切れません。画面がすぐにロックされて消えます。An"
                        "droid TV "
                        "はスタンバイになります。子どものアプリでデバイス管理者を有効にする必要があります。") },
                { QStringLiteral("qb.req"),
                    QStringLiteral("{child} が {minutes} のインターネットをリクエストしています") },
            } },
        { QStringLiteral("ko"),
            {
                { QStringLiteral("seen.lastKnownMin"), QStringLiteral("마지막 확인 · {n}분 전") },
                { QStringLiteral("seen.lastKnownHours"), QStringLiteral("마지막 확인 · {n}시간 전") },
                { QStringLiteral("seen.lastKnownDays"), QStringLiteral("마지막 확인 · {n}일 전") },
                { QStringLiteral("chat.action"), QStringLiteral("메시지") },
                { QStringLiteral("scr.off"), QStringLiteral("화면 끄기") },
                { QStringLiteral("scr.offTitle"), QStringLiteral("{name}의 화면을 끌까요?") },
                { QStringLiteral("scr.offBody"),
                    QStringLiteral("휴대폰과 태블릿은 앱이 전원을 끌 수 없습니다. 화면이 바로 잠기고 꺼지며, Android "
                                   "TV는 대기 모드로 전환됩니다. 자녀 앱에 기기 관리자 권한이 켜져 있어야 합니다.") },
                { QStringLiteral("qb.req"), QStringLiteral("{child}이(가) {minutes} 동안 인터넷을 요청합니다") },
            } },
        { QStringLiteral("pt"),
            {
                { QStringLiteral("seen.lastKnownMin"), QStringLiteral("Último estado · há {n} min") },
                { QStringLiteral("seen.lastKnownHours"), QStringLiteral("Último estado · há {n} h") },
                { QStringLiteral("seen.lastKnownDays"), QStringLiteral("Último estado · há {n} dias") },
                { QStringLiteral("chat.action"), QStringLiteral("Mensagem") },
                { QStringLiteral("scr.off"), QStringLiteral("Desligar ecrã") },
                { QStringLiteral("scr.offTitle"), QStringLiteral("Desligar o ecrã de {name}?") },
                { QStringLiteral("scr.offBody"),
                    QStringLiteral("Telemóveis e tablets não deixam as apps desligá-los. O ecrã bloqueia e apaga-se de "
                                   "imediato; a Android TV entra em espera. A app da criança precisa de ter a "
                                   "administração do dispositivo ativada.") },
                { QStringLiteral("qb.req"), QStringLiteral("{child} pede Internet durante {minutes}") },
            } },
        { QStringLiteral("ru"),
            {
                { QStringLiteral("seen.lastKnownMin"), QStringLiteral("Последнее известное · {n} мин назад") },
                { QStringLiteral("seen.lastKnownHours"), QStringLiteral("Последнее известное · {n} ч назад") },
                { QStringLiteral("seen.lastKnownDays"), QStringLiteral("Последнее известное · {n} дн. назад") },
                { QStringLiteral("chat.action"), QStringLiteral("Сообщение") },
                { QStringLiteral("scr.off"), QStringLiteral("Выключить экран") },
                { QStringLiteral("scr.offTitle"), QStringLiteral("Выключить экран {name}?") },
                { QStringLiteral("scr.offBody"),
                    QStringLiteral("Телефоны и планшеты не позволяют приложениям выключать питание. Экран сразу "
                                   "блокируется и гаснет; Android TV переходит в режим ожидания. Детскому приложению "
                                   "нужны права администратора устройства.") },
                { QStringLiteral("qb.req"), QStringLiteral("{child} просит интернет на {minutes}") },
            } },
        { QStringLiteral("th"),
            {
                { QStringLiteral("seen.lastKnownMin"), QStringLiteral("สถานะล่าสุดที่ทราบ · {n} นาทีที่แล้ว") },
                { QStringLiteral("seen.lastKnownHours"), QStringLiteral("สถานะล่าสุดที่ทราบ · {n} ชม. ที่แล้ว") },
                { QStringLiteral("seen.lastKnownDays"), QStringLiteral("สถานะล่าสุดที่ทราบ · {n} วันที่แล้ว") },
                { QStringLiteral("chat.action"), QStringLiteral("ข้อความ") },
                { QStringLiteral("scr.off"), QStringLiteral("ปิดหน้าจอ") },
                { QStringLiteral("scr.offTitle"), QStringLiteral("ปิดหน้าจอของ {name} ไหม") },
                { QStringLiteral("scr.offBody"),
                    QStringLiteral("โทรศัพท์และแท็บเล็ตไม่อนุญาตให้แอปปิดเครื่อง หน้าจอจะล็อกและดับทันที ส่วน Android TV "
                                   "จะเข้าสู่โหมดสแตนด์บาย แอปของลูกต้องเปิดสิทธิ์ผู้ดูแลอุปกรณ์") },
                { QStringLiteral("qb.req"), QStringLiteral("{child} ขอใช้อินเทอร์เน็ต {minutes}") },
            } },
        { QStringLiteral("vi"),
            {
                { QStringLiteral("seen.lastKnownMin"), QStringLiteral("Đã biết gần nhất · {n} phút trước") },
                { QStringLiteral("seen.lastKnownHours"), QStringLiteral("Đã biết gần nhất · {n} giờ trước") },
                { QStringLiteral("seen.lastKnownDays"), QStringLiteral("Đã biết gần nhất · {n} ngày trước") },
                { QStringLiteral("chat.action"), QStringLiteral("Nhắn tin") },
                { QStringLiteral("scr.off"), QStringLiteral("Tắt màn hình") },
                { QStringLiteral("scr.offTitle"), QStringLiteral("Tắt màn hình {name}?") },
                { QStringLiteral("scr.offBody"),
                    QStringLiteral(
                        "Điện thoại và máy tính bảng không cho ứng dụng tắt nguồn. Màn hình sẽ khoá và tắt ngay; "
                        "Android TV chuyển sang chế độ chờ. Ứng dụng của con cần bật quyền quản trị thiết bị.") },
                { QStringLiteral("qb.req"), QStringLiteral("{child} xin dùng Internet {minutes}") },
            } },
        { QStringLiteral("zh"),
            {
                { QStringLiteral("seen.lastKnownMin"), QStringLiteral("最后已知 · {n} 分钟前") },
                { QStringLiteral("seen.lastKnownHours"), QStringLiteral("最后已知 · {n} 小时前") },
                { QStringLiteral("seen.lastKnownDays"), QStringLiteral("最后已知 · {n} 天前") },
                { QStringLiteral("chat.action"), QStringLiteral("发消息") },
                { QStringLiteral("scr.off"), QStringLiteral("关闭屏幕") },
                { QStringLiteral("scr.offTitle"), QStringLiteral("关闭 {name} 的屏幕？") },
                { QStringLiteral("scr.offBody"),
                    QStringLiteral("手机和平板不允许应用关机。屏幕会立即锁定并熄灭；Android TV "
                                   "会进入待机。孩子端应用需要开启设备管理员权限。") },
                { QStringLiteral("qb.req"), QStringLiteral("{child} 请求使用互联网 {minutes}") },
            } },
    };
    return table;
}

QString pk(const QString &key, const FeatureArgs &args)
{
    return featureText(talkTexts(), key, args);
}

} // namespace hvt
