// The stand-in service as a program, for the run command: a demo family on 127.0.0.1.
#include "fake_service.h"
#include "identity.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("fakeservice"));

    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port on 127.0.0.1 (0 picks one)."),
        QStringLiteral("port"), QStringLiteral("0"));
    parser.addOption(portOption);
    QCommandLineOption tokenOption(QStringLiteral("token"), QStringLiteral("The ID token to accept."),
        QStringLiteral("token"), QString::fromLatin1(hvt::fake::FakeService::demoToken));
    parser.addOption(tokenOption);
    QCommandLineOption quietOption(
        QStringLiteral("still"), QStringLiteral("The demo devices report nothing on their own."));
    parser.addOption(quietOption);
    parser.process(app);

    hvt::fake::FakeService::Options options;
    options.token = parser.value(tokenOption);
    options.simulate = !parser.isSet(quietOption);
    hvt::fake::FakeService service(options);
    if (!service.listen(quint16(parser.value(portOption).toUInt()))) {
        QTextStream(stderr) << "fakeservice: cannot listen on 127.0.0.1:" << parser.value(portOption) << "\n";
        return 1;
    }
    // The run script reads this line to learn the address.
    QTextStream out(stdout);
    out << "listening " << service.baseUrl().toString() << Qt::endl;
    // Stand-in accounts only: they exist in this process and nowhere else.
    using hvt::fake::IdentityArea;
    out << "demo parent: " << IdentityArea::demoParentEmail << " / " << IdentityArea::demoParentPassword << Qt::endl;
    out << "unverified parent: " << IdentityArea::unverifiedEmail << " / " << IdentityArea::unverifiedPassword
        << Qt::endl;
    out << "Google sign-in: the consent page signs in " << IdentityArea::demoGoogleEmail << Qt::endl;
    return QCoreApplication::exec();
}
