#include "reports/report_texts.h"

namespace hvt::reports {

namespace {

using Texts = QHash<QString, QString>;

Texts english()
{
    return {
        { "byHour", "By hour" },
        { "all", "All" },
        { "sites", "{n} sites" },
        { "apps", "{n} apps" },
        { "noTime", "Time unknown" },
        { "perHourWeb", "Sites visited each hour (tap a bar to jump to it)" },
        { "perHourApp", "Minutes of use each hour (tap a bar to jump to it)" },
        { "oldAgent", "Update the child app on this device to see apps by hour. Showing the whole day." },
        { "used", "Used {m}" },
        { "showAll", "Show {n} app / system domains too" },
        { "onlyBrowsed", "Only sites opened in a browser" },
        { "noBrowsed", "No sites opened in a browser on this day." },
        { "shots.a11y",
            "Accessibility is off for Halvren Tavilo on the child's device, so it can't take screenshots. On the "
            "device: Settings › Accessibility › Installed apps › Halvren Tavilo › On." },
        { "shots.android", "The child's device runs Android 10 or older: screenshots aren't supported." },
        { "shots.net", "Screenshots were taken but not sent yet (no internet). They'll be sent when online." },
        { "shots.take",
            "Android refused to take a screenshot (code {code}). Try turning Accessibility for Halvren Tavilo off "
            "and on." },
        { "shots.upload403", "The server refused the screenshots: screenshots are off for this device." },
        { "shots.upload", "The server didn't accept the screenshots yet (code {code}). The device will retry." },
    };
}

Texts vietnamese()
{
    return {
        { "byHour", "Theo giờ" },
        { "all", "Tất cả" },
        { "sites", "{n} trang" },
        { "apps", "{n} ứng dụng" },
        { "noTime", "Không rõ giờ" },
        { "perHourWeb", "Số trang đã vào trong từng giờ (chạm cột để xem giờ đó)" },
        { "perHourApp", "Phút dùng máy trong từng giờ (chạm cột để xem giờ đó)" },
        { "oldAgent", "Máy con cần cập nhật App Con mới để xem ứng dụng theo từng giờ. Đang hiện tổng cả ngày." },
        { "used", "Dùng {m}" },
        { "showAll", "Hiện cả {n} tên miền của app / hệ thống" },
        { "onlyBrowsed", "Chỉ trang mở trong trình duyệt" },
        { "noBrowsed", "Ngày này chưa thấy trang nào mở trong trình duyệt." },
        { "shots.a11y",
            "Máy con chưa bật Trợ năng cho Halvren Tavilo nên chưa chụp được. Trên máy con: Cài đặt › Trợ năng "
            "(Samsung: Hỗ trợ) › Ứng dụng đã cài đặt › Halvren Tavilo › Bật." },
        { "shots.android", "Máy con dưới Android 11: Android không cho chụp màn hình." },
        { "shots.net", "Máy con chụp được nhưng chưa gửi được (mất mạng). Ảnh sẽ gửi khi có mạng." },
        { "shots.take",
            "Android trên máy con từ chối chụp màn hình (mã {code}). Thử tắt rồi bật lại Trợ năng cho Halvren "
            "Tavilo." },
        { "shots.upload403", "Máy chủ không nhận ảnh: chụp màn hình đang tắt cho máy này." },
        { "shots.upload", "Máy chủ chưa nhận được ảnh (mã {code}). Máy con sẽ gửi lại sau." },
    };
}

Texts german()
{
    return {
        { "byHour", "Nach Stunde" },
        { "all", "Alle" },
        { "sites", "{n} Websites" },
        { "apps", "{n} Apps" },
        { "noTime", "Uhrzeit unbekannt" },
        { "perHourWeb", "Besuchte Websites pro Stunde (Balken antippen, um hinzuspringen)" },
        { "perHourApp", "Nutzungsminuten pro Stunde (Balken antippen, um hinzuspringen)" },
        { "oldAgent",
            "Aktualisiere die Kinder-App auf diesem Gerät, um Apps nach Stunde zu sehen. Es wird der ganze Tag "
            "gezeigt." },
        { "used", "Genutzt {m}" },
        { "showAll", "Auch {n} App- / Systemdomains zeigen" },
        { "onlyBrowsed", "Nur im Browser geöffnete Websites" },
        { "noBrowsed", "An diesem Tag wurde keine Website im Browser geöffnet." },
        { "shots.a11y",
            "Die Bedienungshilfe für Halvren Tavilo ist auf dem Gerät des Kindes aus, daher sind keine "
            "Bildschirmfotos möglich. Auf dem Gerät: Einstellungen › Bedienungshilfen › Installierte Apps › "
            "Halvren Tavilo › Ein." },
        { "shots.android",
            "Das Gerät des Kindes läuft mit Android 10 oder älter: Bildschirmfotos werden nicht unterstützt." },
        { "shots.net",
            "Bildschirmfotos wurden aufgenommen, aber noch nicht gesendet (kein Internet). Sie werden gesendet, "
            "sobald das Gerät online ist." },
        { "shots.take",
            "Android hat ein Bildschirmfoto verweigert (Code {code}). Schalte die Bedienungshilfe für Halvren "
            "Tavilo aus und wieder ein." },
        { "shots.upload403",
            "Der Server hat die Bildschirmfotos abgelehnt: Bildschirmfotos sind für dieses Gerät aus." },
        { "shots.upload",
            "Der Server hat die Bildschirmfotos noch nicht angenommen (Code {code}). Das Gerät versucht es erneut." },
    };
}

Texts spanish()
{
    return {
        { "byHour", "Por hora" },
        { "all", "Todo" },
        { "sites", "{n} sitios" },
        { "apps", "{n} apps" },
        { "noTime", "Hora desconocida" },
        { "perHourWeb", "Sitios visitados cada hora (toca una barra para ir a ella)" },
        { "perHourApp", "Minutos de uso cada hora (toca una barra para ir a ella)" },
        { "oldAgent",
            "Actualiza la app del menor en este dispositivo para ver las apps por hora. Se muestra el día entero." },
        { "used", "Uso {m}" },
        { "showAll", "Mostrar también {n} dominios de apps / del sistema" },
        { "onlyBrowsed", "Solo sitios abiertos en un navegador" },
        { "noBrowsed", "Este día no se abrió ningún sitio en un navegador." },
        { "shots.a11y",
            "La accesibilidad de Halvren Tavilo está desactivada en el dispositivo del menor, así que no puede "
            "hacer capturas. En el dispositivo: Ajustes › Accesibilidad › Apps instaladas › Halvren Tavilo › "
            "Activar." },
        { "shots.android", "El dispositivo del menor usa Android 10 o anterior: no admite capturas de pantalla." },
        { "shots.net",
            "Se hicieron capturas pero aún no se enviaron (sin internet). Se enviarán cuando haya conexión." },
        { "shots.take",
            "Android rechazó hacer una captura (código {code}). Prueba a desactivar y activar la accesibilidad de "
            "Halvren Tavilo." },
        { "shots.upload403",
            "El servidor rechazó las capturas: las capturas están desactivadas para este dispositivo." },
        { "shots.upload",
            "El servidor aún no aceptó las capturas (código {code}). El dispositivo lo volverá a intentar." },
    };
}

Texts french()
{
    return {
        { "byHour", "Par heure" },
        { "all", "Tout" },
        { "sites", "{n} sites" },
        { "apps", "{n} applis" },
        { "noTime", "Heure inconnue" },
        { "perHourWeb", "Sites visités par heure (touchez une barre pour y aller)" },
        { "perHourApp", "Minutes d'utilisation par heure (touchez une barre pour y aller)" },
        { "oldAgent",
            "Mettez à jour l'appli enfant sur cet appareil pour voir les applis par heure. La journée entière est "
            "affichée." },
        { "used", "Utilisé {m}" },
        { "showAll", "Afficher aussi {n} domaines d'applis / du système" },
        { "onlyBrowsed", "Seulement les sites ouverts dans un navigateur" },
        { "noBrowsed", "Aucun site ouvert dans un navigateur ce jour-là." },
        { "shots.a11y",
            "L'accessibilité est désactivée pour Halvren Tavilo sur l'appareil de l'enfant : aucune capture "
            "possible. Sur l'appareil : Paramètres › Accessibilité › Applis installées › Halvren Tavilo › Activé." },
        { "shots.android",
            "L'appareil de l'enfant utilise Android 10 ou antérieur : les captures ne sont pas prises en charge." },
        { "shots.net",
            "Des captures ont été prises mais pas encore envoyées (pas d'internet). Elles partiront une fois en "
            "ligne." },
        { "shots.take",
            "Android a refusé une capture (code {code}). Essayez de désactiver puis réactiver l'accessibilité de "
            "Halvren Tavilo." },
        { "shots.upload403", "Le serveur a refusé les captures : les captures sont désactivées pour cet appareil." },
        { "shots.upload", "Le serveur n'a pas encore accepté les captures (code {code}). L'appareil réessaiera." },
    };
}

Texts indonesian()
{
    return {
        { "byHour", "Per jam" },
        { "all", "Semua" },
        { "sites", "{n} situs" },
        { "apps", "{n} aplikasi" },
        { "noTime", "Waktu tidak diketahui" },
        { "perHourWeb", "Situs yang dikunjungi tiap jam (ketuk batang untuk melompat ke sana)" },
        { "perHourApp", "Menit pemakaian tiap jam (ketuk batang untuk melompat ke sana)" },
        { "oldAgent",
            "Perbarui aplikasi anak di perangkat ini untuk melihat aplikasi per jam. Menampilkan sepanjang hari." },
        { "used", "Dipakai {m}" },
        { "showAll", "Tampilkan juga {n} domain aplikasi / sistem" },
        { "onlyBrowsed", "Hanya situs yang dibuka di browser" },
        { "noBrowsed", "Tidak ada situs yang dibuka di browser pada hari ini." },
        { "shots.a11y",
            "Aksesibilitas untuk Halvren Tavilo mati di perangkat anak, jadi tangkapan layar tidak bisa diambil. "
            "Di perangkat: Setelan › Aksesibilitas › Aplikasi terinstal › Halvren Tavilo › Aktif." },
        { "shots.android", "Perangkat anak memakai Android 10 atau lebih lama: tangkapan layar tidak didukung." },
        { "shots.net",
            "Tangkapan layar sudah diambil tetapi belum terkirim (tidak ada internet). Akan dikirim saat online." },
        { "shots.take",
            "Android menolak mengambil tangkapan layar (kode {code}). Coba matikan lalu nyalakan lagi "
            "Aksesibilitas untuk Halvren Tavilo." },
        { "shots.upload403", "Server menolak tangkapan layar: tangkapan layar mati untuk perangkat ini." },
        { "shots.upload", "Server belum menerima tangkapan layar (kode {code}). Perangkat akan mencoba lagi." },
    };
}

Texts japanese()
{
    return {
        { "byHour", "時間別" },
        { "all", "すべて" },
        { "sites", "{n} サイト" },
        { "apps", "{n} アプリ" },
        { "noTime", "時刻不明" },
        { "perHourWeb", "1 時間ごとに訪れたサイト数(バーをタップでその時間へ)" },
        { "perHourApp", "1 時間ごとの利用時間(分)(バーをタップでその時間へ)" },
        { "oldAgent",
            "時間別のアプリを見るには、この端末の子どもアプリを更新してください。1 日の合計を表示しています。" },
        { "used", "利用 {m}" },
        { "showAll", "アプリ / システムのドメイン {n} 件も表示" },
        { "onlyBrowsed", "ブラウザーで開いたサイトのみ" },
        { "noBrowsed", "この日はブラウザーで開いたサイトがありません。" },
        { "shots.a11y",
            "子どもの端末で Halvren Tavilo のユーザー補助がオフのため、スクリーンショットを撮れません。端末で: 設定 › "
            "ユーザー補助 › インストール済みアプリ › Halvren Tavilo › オン。" },
        { "shots.android", "子どもの端末は Android 10 以前のため、スクリーンショットに対応していません。" },
        { "shots.net",
            "スクリーンショットは撮影済みですが、まだ送信されていません(インターネットなし)"
            "。オンラインになると送信されます。" },
        { "shots.take",
            "Android がスクリーンショットを拒否しました(コード {code})。Halvren Tavilo のユーザー補助をオフにしてから"
            "オンにしてみてください。" },
        { "shots.upload403", "サーバーがスクリーンショットを拒否しました: この端末ではスクリーンショットがオフです。" },
        { "shots.upload", "サーバーがまだスクリーンショットを受け付けていません(コード {code})。端末が再試行します。" },
    };
}

Texts korean()
{
    return {
        { "byHour", "시간별" },
        { "all", "전체" },
        { "sites", "사이트 {n}개" },
        { "apps", "앱 {n}개" },
        { "noTime", "시간 알 수 없음" },
        { "perHourWeb", "시간별 방문한 사이트 수 (막대를 눌러 해당 시간으로 이동)" },
        { "perHourApp", "시간별 사용 시간(분) (막대를 눌러 해당 시간으로 이동)" },
        { "oldAgent", "시간별 앱을 보려면 이 기기의 자녀 앱을 업데이트하세요. 하루 전체를 표시하고 있습니다." },
        { "used", "사용 {m}" },
        { "showAll", "앱 / 시스템 도메인 {n}개도 표시" },
        { "onlyBrowsed", "브라우저에서 연 사이트만" },
        { "noBrowsed", "이날 브라우저에서 연 사이트가 없습니다." },
        { "shots.a11y",
            "자녀 기기에서 Halvren Tavilo의 접근성이 꺼져 있어 스크린샷을 찍을 수 없습니다. 기기에서: 설정 › 접근성 › "
            "설치된 앱 › Halvren Tavilo › 켜기." },
        { "shots.android", "자녀 기기가 Android 10 이하라 스크린샷을 지원하지 않습니다." },
        { "shots.net", "스크린샷을 찍었지만 아직 보내지 못했습니다(인터넷 없음). 온라인이 되면 보냅니다." },
        { "shots.take",
            "Android가 스크린샷을 거부했습니다(코드 {code}). Halvren Tavilo의 접근성을 껐다가 다시 켜 보세요." },
        { "shots.upload403", "서버가 스크린샷을 거부했습니다: 이 기기는 스크린샷이 꺼져 있습니다." },
        { "shots.upload", "서버가 아직 스크린샷을 받지 못했습니다(코드 {code}). 기기가 다시 시도합니다." },
    };
}

Texts portuguese()
{
    return {
        { "byHour", "Por hora" },
        { "all", "Tudo" },
        { "sites", "{n} sites" },
        { "apps", "{n} apps" },
        { "noTime", "Hora desconhecida" },
        { "perHourWeb", "Sites visitados a cada hora (toque numa barra para ir até ela)" },
        { "perHourApp", "Minutos de uso a cada hora (toque numa barra para ir até ela)" },
        { "oldAgent",
            "Atualize o app da criança neste dispositivo para ver os apps por hora. Mostrando o dia inteiro." },
        { "used", "Usado {m}" },
        { "showAll", "Mostrar também {n} domínios de apps / do sistema" },
        { "onlyBrowsed", "Só sites abertos num navegador" },
        { "noBrowsed", "Nenhum site aberto num navegador neste dia." },
        { "shots.a11y",
            "A acessibilidade do Halvren Tavilo está desligada no dispositivo da criança, por isso não tira "
            "capturas. No dispositivo: Configurações › Acessibilidade › Apps instalados › Halvren Tavilo › Ativar." },
        { "shots.android",
            "O dispositivo da criança usa Android 10 ou anterior: as capturas de tela não são suportadas." },
        { "shots.net",
            "As capturas foram tiradas mas ainda não enviadas (sem internet). Serão enviadas quando houver "
            "conexão." },
        { "shots.take",
            "O Android recusou tirar uma captura (código {code}). Tente desligar e ligar a acessibilidade do "
            "Halvren Tavilo." },
        { "shots.upload403", "O servidor recusou as capturas: as capturas estão desligadas para este dispositivo." },
        { "shots.upload", "O servidor ainda não aceitou as capturas (código {code}). O dispositivo tentará de novo." },
    };
}

Texts russian()
{
    return {
        { "byHour", "По часам" },
        { "all", "Все" },
        { "sites", "Сайтов: {n}" },
        { "apps", "Приложений: {n}" },
        { "noTime", "Время неизвестно" },
        { "perHourWeb", "Сайты по часам (нажмите столбец, чтобы перейти)" },
        { "perHourApp", "Минуты использования по часам (нажмите столбец, чтобы перейти)" },
        { "oldAgent",
            "Обновите детское приложение на этом устройстве, чтобы видеть приложения по часам. Показан весь "
            "день." },
        { "used", "Использовано {m}" },
        { "showAll", "Показать и {n} доменов приложений / системы" },
        { "onlyBrowsed", "Только сайты, открытые в браузере" },
        { "noBrowsed", "В этот день в браузере не открывали сайтов." },
        { "shots.a11y",
            "На устройстве ребёнка выключены специальные возможности для Halvren Tavilo, поэтому снимки экрана "
            "невозможны. На устройстве: Настройки › Спец. возможности › Установленные приложения › Halvren "
            "Tavilo › Вкл." },
        { "shots.android", "На устройстве ребёнка Android 10 или старше: снимки экрана не поддерживаются." },
        { "shots.net", "Снимки сделаны, но ещё не отправлены (нет интернета). Они будут отправлены при подключении." },
        { "shots.take",
            "Android отказал в снимке экрана (код {code}). Попробуйте выключить и снова включить специальные "
            "возможности для Halvren Tavilo." },
        { "shots.upload403", "Сервер отклонил снимки: для этого устройства снимки экрана выключены." },
        { "shots.upload", "Сервер ещё не принял снимки (код {code}). Устройство повторит попытку." },
    };
}

Texts thai()
{
    return {
        { "byHour", "รายชั่วโมง" },
        { "all", "ทั้งหมด" },
        { "sites", "{n} เว็บไซต์" },
        { "apps", "{n} แอป" },
        { "noTime", "ไม่ทราบเวลา" },
        { "perHourWeb", "เว็บไซต์ที่เข้าในแต่ละชั่วโมง (แตะแท่งเพื่อไปที่ชั่วโมงนั้น)" },
        { "perHourApp", "นาทีที่ใช้ในแต่ละชั่วโมง (แตะแท่งเพื่อไปที่ชั่วโมงนั้น)" },
        { "oldAgent", "อัปเดตแอปของลูกบนอุปกรณ์นี้เพื่อดูแอปรายชั่วโมง ขณะนี้แสดงทั้งวัน" },
        { "used", "ใช้ {m}" },
        { "showAll", "แสดงโดเมนของแอป / ระบบอีก {n} รายการ" },
        { "onlyBrowsed", "เฉพาะเว็บไซต์ที่เปิดในเบราว์เซอร์" },
        { "noBrowsed", "วันนี้ไม่มีเว็บไซต์ที่เปิดในเบราว์เซอร์" },
        { "shots.a11y",
            "การช่วยการเข้าถึงของ Halvren Tavilo ปิดอยู่บนอุปกรณ์ของลูก จึงจับภาพหน้าจอไม่ได้ บนอุปกรณ์: การตั้งค่า › "
            "การช่วยการเข้าถึง › แอปที่ติดตั้ง › Halvren Tavilo › เปิด" },
        { "shots.android", "อุปกรณ์ของลูกใช้ Android 10 หรือเก่ากว่า: ไม่รองรับการจับภาพหน้าจอ" },
        { "shots.net", "จับภาพหน้าจอแล้วแต่ยังไม่ได้ส่ง (ไม่มีอินเทอร์เน็ต) จะส่งเมื่อออนไลน์" },
        { "shots.take", "Android ปฏิเสธการจับภาพหน้าจอ (รหัส {code}) ลองปิดแล้วเปิดการช่วยการเข้าถึงของ Halvren Tavilo อีกครั้ง" },
        { "shots.upload403", "เซิร์ฟเวอร์ปฏิเสธภาพหน้าจอ: การจับภาพหน้าจอปิดอยู่สำหรับอุปกรณ์นี้" },
        { "shots.upload", "เซิร์ฟเวอร์ยังไม่รับภาพหน้าจอ (รหัส {code}) อุปกรณ์จะลองอีกครั้ง" },
    };
}

Texts chinese()
{
    return {
        { "byHour", "按小时" },
        { "all", "全部" },
        { "sites", "{n} 个网站" },
        { "apps", "{n} 个应用" },
        { "noTime", "时间未知" },
        { "perHourWeb", "每小时访问的网站数(点按柱条跳到该小时)" },
        { "perHourApp", "每小时使用分钟数(点按柱条跳到该小时)" },
        { "oldAgent", "请更新此设备上的孩子端应用,才能按小时查看应用。当前显示全天。" },
        { "used", "已用 {m}" },
        { "showAll", "同时显示 {n} 个应用 / 系统域名" },
        { "onlyBrowsed", "仅在浏览器中打开的网站" },
        { "noBrowsed", "这一天没有在浏览器中打开的网站。" },
        { "shots.a11y",
            "孩子设备上 Halvren Tavilo 的无障碍功能已关闭,无法截屏。在设备上:设置 › 无障碍 › 已安装的应用 › Halvren "
            "Tavilo › 开启。" },
        { "shots.android", "孩子的设备运行 Android 10 或更早版本:不支持截屏。" },
        { "shots.net", "已截屏但尚未发送(没有网络)。联网后会发送。" },
        { "shots.take", "Android 拒绝截屏(代码 {code})。请尝试关闭再打开 Halvren Tavilo 的无障碍功能。" },
        { "shots.upload403", "服务器拒绝了截图:此设备的截屏已关闭。" },
        { "shots.upload", "服务器尚未接收截图(代码 {code})。设备会重试。" },
    };
}

Texts arabic()
{
    return {
        { "byHour", "حسب الساعة" },
        { "all", "الكل" },
        { "sites", "{n} مواقع" },
        { "apps", "{n} تطبيقات" },
        { "noTime", "الوقت غير معروف" },
        { "perHourWeb", "المواقع التي زيرت في كل ساعة (انقر عمودًا للانتقال إليه)" },
        { "perHourApp", "دقائق الاستخدام في كل ساعة (انقر عمودًا للانتقال إليه)" },
        { "oldAgent", "حدِّث تطبيق الطفل على هذا الجهاز لرؤية التطبيقات حسب الساعة. يُعرض اليوم كله." },
        { "used", "الاستخدام {m}" },
        { "showAll", "إظهار {n} نطاقات للتطبيقات / النظام أيضًا" },
        { "onlyBrowsed", "المواقع المفتوحة في متصفح فقط" },
        { "noBrowsed", "لم يُفتح أي موقع في متصفح في هذا اليوم." },
        { "shots.a11y",
            "إمكانية الوصول متوقفة لـ Halvren Tavilo على جهاز الطفل، لذا لا يمكنه التقاط لقطات الشاشة. على الجهاز: "
            "الإعدادات › إمكانية الوصول › التطبيقات المثبتة › Halvren Tavilo › تشغيل." },
        { "shots.android", "يعمل جهاز الطفل بنظام Android 10 أو أقدم: لقطات الشاشة غير مدعومة." },
        { "shots.net", "التُقطت لقطات الشاشة ولم تُرسل بعد (لا يوجد إنترنت). ستُرسل عند الاتصال." },
        { "shots.take",
            "رفض Android التقاط لقطة الشاشة (الرمز {code}). جرّب إيقاف إمكانية الوصول لـ Halvren Tavilo ثم "
            "تشغيلها." },
        { "shots.upload403", "رفض الخادم لقطات الشاشة: لقطات الشاشة متوقفة لهذا الجهاز." },
        { "shots.upload", "لم يقبل الخادم لقطات الشاشة بعد (الرمز {code}). سيعيد الجهاز المحاولة." },
    };
}

} // namespace

const FeatureTable &logTexts()
{
    static const FeatureTable table = {
        { "en", english() },
        { "vi", vietnamese() },
        { "de", german() },
        { "es", spanish() },
        { "fr", french() },
        { "id", indonesian() },
        { "ja", japanese() },
        { "ko", korean() },
        { "pt", portuguese() },
        { "ru", russian() },
        { "th", thai() },
        { "zh", chinese() },
        { "ar", arabic() },
    };
    return table;
}

QString lt(const QString &key, const FeatureArgs &args)
{
    return featureText(logTexts(), key, args);
}

std::optional<QString> shotsReason(const Device &device)
{
    const std::optional<QString> &state = device.status.shotsState;
    if (!state)
        return std::nullopt;
    const QString &s = *state;
    if (s == QLatin1String("a11y") || s == QLatin1String("android") || s == QLatin1String("net"))
        return lt(QStringLiteral("shots.") + s);
    if (s.startsWith(QLatin1String("take:")))
        return lt(QStringLiteral("shots.take"), { { QStringLiteral("code"), s.mid(5) } });
    if (s.startsWith(QLatin1String("upload:"))) {
        const QString code = s.mid(7);
        if (code == QLatin1String("403"))
            return lt(QStringLiteral("shots.upload403"));
        return lt(QStringLiteral("shots.upload"), { { QStringLiteral("code"), code } });
    }
    return std::nullopt;
}

} // namespace hvt::reports
