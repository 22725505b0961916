// Which connections are pinned, the root bundle, and a real handshake that the
// pinned trust refuses although the system trusts the server's authority.
#include "test_main.h"
#include "pinning.h"
#include "pinning_io.h"

#include <QProcess>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace hvt;

namespace {

// Joins the prefix straight to the domain and adds no dot: "api." gives a subdomain, "evil" gives
// a longer name that merely ends in the same letters, and "" gives the domain itself.
QString under(const char *prefix)
{
    return QString::fromLatin1(prefix) + serviceDomain();
}

// One second before pinningExpires(), which the rows below treat as the first instant without
// pinning.
const QDateTime lastPinnedSecond(QDate(2028, 12, 31), QTime(23, 59, 59), Qt::UTC);

// A private authority and a server certificate for `host`, made with the
// openssl tool in `dir`.
bool makePrivateAuthority(const QString &dir, const QString &host)
{
    // The order matters, as each step reads files of the ones before: the self-signed root, then
    // the server's key and request, then the request signed by the root. With -nodes the keys are
    // written without a passphrase, so QSslKey can read the server's key directly.
    const QList<QStringList> steps = {
        { "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", "ca.key",
            "-out", "ca.pem", "-days", "2", "-subj", "/CN=Family Test Root" },
        { "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", "server.key", "-out",
            "server.csr", "-subj", "/CN=" + host },
        { "x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial", "-out",
            "server.pem", "-days", "1", "-extfile", "ext.cnf" },
    };
    // The third step reads this file, so it has to be written and closed before the steps run.
    QFile ext(dir + "/ext.cnf");
    if (!ext.open(QIODevice::WriteOnly))
        return false;
    // The handshake checks the name given by the client against the certificate, so the host is
    // listed as a DNS name even though the socket connects to 127.0.0.1.
    ext.write("subjectAltName=DNS:" + host.toUtf8() + "\nextendedKeyUsage=serverAuth\n");
    ext.close();
    for (const QStringList &args : steps) {
        QProcess openssl;
        // The steps name their files without a path, so they are read and written in the test's
        // temporary directory.
        openssl.setWorkingDirectory(dir);
        openssl.start("openssl", args);
        // waitForFinished() is also false when the tool did not start or took more than 30 seconds
        // for this step.
        if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0) {
            qWarning() << openssl.readAllStandardError();
            return false;
        }
    }
    return true;
}

// A file that cannot be opened gives an empty array, which makes a null certificate or key; the
// tests check isNull() before they use either.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Qt Test calls initTestCase() before the other slots. They share the files in m_dir and the
// changed default configuration it leaves behind.
class TestCorePinning : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void pinnedHosts_data();
    void pinnedHosts();
    void pinnedUrls_data();
    void pinnedUrls();
    void bundleHoldsTheThirteenRootsInOrder();
    void pinnedContextIsMadeOnce();
    void clientKeepsItsTrustPastTheDate();
    void pinnedHandshakeRefusesSystemTrustedPrivateAuthority();

private:
    // The directory and the keys in it are deleted with this object, so they last for the whole
    // run.
    QTemporaryDir m_dir;
    // Kept so that the handshake test can confirm this authority is still in the default
    // configuration.
    QSslCertificate m_ca;
};

// Before anything makes the pinned context: the private authority joins the
// process's system trust (the machine's store is untouched), so a pinned
// context that started from the system's trust would show it.
void TestCorePinning::initTestCase()
{
    QVERIFY2(QSslSocket::supportsSsl(), "This Qt has no TLS backend");
    QVERIFY2(!QStandardPaths::findExecutable("openssl").isEmpty(), "The openssl tool makes the test authority");
    QVERIFY(m_dir.isValid());
    QVERIFY(makePrivateAuthority(m_dir.path(), under("api.")));
    m_ca = QSslCertificate(readFile(m_dir.filePath("ca.pem")));
    QVERIFY(!m_ca.isNull());
    // defaultConfiguration() returns a copy, so the added authority counts only once the copy is
    // set back as the default.
    QSslConfiguration system = QSslConfiguration::defaultConfiguration();
    system.addCaCertificate(m_ca);
    QSslConfiguration::setDefaultConfiguration(system);
}

void TestCorePinning::pinnedHosts_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("pinned");
    QTest::newRow("domain") << under("") << true;
    QTest::newRow("subdomain") << under("api.") << true;
    // The host comparison must ignore case and accept more than one label before the domain.
    QTest::newRow("deep, capitals") << under("ws.eu.").toUpper() << true;
    // This host ends with the domain's letters but has no dot before them, so a plain test of the
    // ending would pin it by mistake.
    QTest::newRow("letters before") << under("evil") << false;
    QTest::newRow("digit before") << under("1") << false;
    // Here the domain stands at the front of a longer name that belongs to another domain.
    QTest::newRow("domain as a label elsewhere") << under("").append(".example.com") << false;
    QTest::newRow("other") << "example.com" << false;
    QTest::newRow("empty") << "" << false;
}

void TestCorePinning::pinnedHosts()
{
    QFETCH(QString, host);
    QFETCH(bool, pinned);
    QCOMPARE(isPinnedHost(host), pinned);
}

void TestCorePinning::pinnedUrls_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<QDateTime>("at");
    QTest::addColumn<bool>("pinned");
    const QUrl https("https://" + under("api.") + "/v1/family");
    QTest::newRow("https before") << https << lastPinnedSecond << true;
    QTest::newRow("wss before") << QUrl("wss://" + under("live.") + "/ws") << lastPinnedSecond << true;
    // The end is exclusive: at the very instant of pinningExpires() an https address is no longer
    // pinned.
    QTest::newRow("https at the date") << https << pinningExpires() << false;
    QTest::newRow("https after") << https << pinningExpires().addYears(1) << false;
    // 07:00 at seven hours ahead of UTC is midnight UTC on 1 January 2029, so instants are
    // compared, not calendar fields. One second earlier, in the next row, is still pinned.
    QTest::newRow("same instant in another zone")
        << https << QDateTime(QDate(2029, 1, 1), QTime(7, 0), Qt::OffsetFromUTC, 7 * 3600) << false;
    QTest::newRow("second before, another zone")
        << https << QDateTime(QDate(2029, 1, 1), QTime(6, 59, 59), Qt::OffsetFromUTC, 7 * 3600) << true;
    QTest::newRow("http") << QUrl("http://" + under("api.") + "/") << lastPinnedSecond << false;
    QTest::newRow("ws") << QUrl("ws://" + under("api.") + "/") << lastPinnedSecond << false;
    QTest::newRow("loopback") << QUrl("http://127.0.0.1:8080/v1") << lastPinnedSecond << false;
    QTest::newRow("other host") << QUrl("https://example.com/") << lastPinnedSecond << false;
}

void TestCorePinning::pinnedUrls()
{
    QFETCH(QUrl, url);
    QFETCH(QDateTime, at);
    QFETCH(bool, pinned);
    QCOMPARE(shouldPin(url, at), pinned);
    // The client is made for the same address and time, so the decision and the trust the client
    // really has must agree.
    QCOMPARE(httpClientFor(url, at).isPinned(), pinned);
}

void TestCorePinning::bundleHoldsTheThirteenRootsInOrder()
{
    // The order is part of the check: the names are compared position by position with both the
    // comment lines and the certificates.
    const QStringList names = { "ISRG Root X1", "ISRG Root X2", "USERTrust RSA Certification Authority",
        "USERTrust ECC Certification Authority", "GTS Root R1", "GTS Root R3", "GTS Root R4", "DigiCert Global Root G2",
        "DigiCert Global Root G3", "Amazon Root CA 1", "Amazon Root CA 2", "Amazon Root CA 3", "Amazon Root CA 4" };
    const QByteArray bundle = pinnedRootBundle();
    QStringList comments;
    // Each certificate in the bundle has its name on a line starting with "# "; these lines are
    // gathered in the order they appear.
    for (const QByteArray &line : bundle.split('\n'))
        if (line.startsWith("# "))
            comments.append(QString::fromLatin1(line.mid(2)));
    QCOMPARE(comments, names);
    // char may be signed, and then a byte of 0x80 or more would be negative and pass the
    // comparison without the cast.
    for (char c : bundle)
        QVERIFY(uchar(c) < 0x80);

    const auto certs = QSslCertificate::fromData(bundle, QSsl::Pem);
    // QCOMPARE leaves the function on a mismatch, so names[i] below stays in range.
    QCOMPARE(certs.size(), names.size());
    for (qsizetype i = 0; i < certs.size(); ++i) {
        QCOMPARE(certs[i].subjectInfo(QSslCertificate::CommonName).value(0), names[i]);
        QVERIFY(certs[i].isSelfSigned());
        // No root may expire while pinning still applies.
        QVERIFY(certs[i].expiryDate() > pinningExpires());
    }
}

void TestCorePinning::pinnedContextIsMadeOnce()
{
    // The address is kept because the test asks for the same object on each call, not merely an
    // equal one.
    const QSslConfiguration *first = &pinnedSecurityContext();
    for (int i = 0; i < 5; ++i)
        QCOMPARE(&pinnedSecurityContext(), first);
    QCOMPARE(pinnedHttpClient().sslConfiguration(), *first);
    // The list must be the bundle and nothing else, so the authority that initTestCase() added to
    // the default trust must not appear.
    QCOMPARE(first->caCertificates(), QSslCertificate::fromData(pinnedRootBundle(), QSsl::Pem));
    QCOMPARE(first->peerVerifyMode(), QSslSocket::VerifyPeer);
}

void TestCorePinning::clientKeepsItsTrustPastTheDate()
{
    const QUrl url("https://" + under("api.") + "/v1");
    const HttpClient client = httpClientFor(url, lastPinnedSecond);
    // The client and what it stamps on requests do not look at the clock again.
    QVERIFY(client.isPinned());
    QCOMPARE(client.request(url).sslConfiguration().caCertificates(), pinnedSecurityContext().caCertificates());
    // The date is looked at when a client is made: a new one at the expiry is not pinned, while
    // the one above stays pinned.
    QVERIFY(!httpClientFor(url, pinningExpires()).isPinned());
}

void TestCorePinning::pinnedHandshakeRefusesSystemTrustedPrivateAuthority()
{
    const QString host = under("api.");
    const QSslCertificate serverCert(readFile(m_dir.filePath("server.pem")));
    const QSslKey serverKey(readFile(m_dir.filePath("server.key")), QSsl::Ec);
    QVERIFY(!serverCert.isNull() && !serverKey.isNull());
    // The refusal at the end proves something only if the default trust really holds the private
    // authority.
    QVERIFY(QSslConfiguration::defaultConfiguration().caCertificates().contains(m_ca));

    QSslServer server;
    QSslConfiguration serverConfig = QSslConfiguration::defaultConfiguration();
    serverConfig.setLocalCertificate(serverCert);
    serverConfig.setPrivateKey(serverKey);
    // The server asks the client for no certificate, so the outcome depends on the client's trust
    // alone.
    serverConfig.setPeerVerifyMode(QSslSocket::VerifyNone);
    server.setSslConfiguration(serverConfig);
    // Port 0 lets the system choose a free port, which the client reads back through serverPort().
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));

    // Whether the handshake completed, and the socket's error when it did not.
    const auto handshake = [&](const HttpClient &client) {
        QSslSocket socket;
        // The client's trust has to be on the socket before it connects, because the handshake
        // uses the configuration set by then.
        client.applyTo(socket);
        QSignalSpy encrypted(&socket, &QSslSocket::encrypted);
        QSignalSpy failed(&socket, &QSslSocket::errorOccurred);
        // Connects to the loopback address but verifies the certificate against the host name, so
        // no name lookup is needed.
        socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), server.serverPort(), host);
        (void)QTest::qWaitFor([&] { return !encrypted.isEmpty() || !failed.isEmpty(); }, 10000);
        // Read before abort(), so the result is that of the handshake and not of the teardown.
        const auto result = std::make_pair(!encrypted.isEmpty(), socket.error());
        socket.abort();
        return result;
    };

    const QUrl url("https://" + host + "/v1");
    // At the expiry the client uses the system's trust. Its success shows that the server,
    // certificate and name are in order, so the refusal of the pinned client below comes from its
    // trust.
    const auto [systemOk, systemError] = handshake(httpClientFor(url, pinningExpires()));
    QVERIFY2(systemOk, "the system's trust accepts the private authority");
    const auto [pinnedOk, pinnedError] = handshake(httpClientFor(url, lastPinnedSecond));
    QVERIFY2(!pinnedOk, "the pinned trust refuses it");
    QCOMPARE(pinnedError, QAbstractSocket::SslHandshakeFailedError);
}

HVT_TEST_GUILESS_MAIN(TestCorePinning)
#include "test_core_pinning.moc"
