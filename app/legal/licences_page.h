#pragma once

// The open-source licences page of the home menu: the application's version,
// the third-party components this build uses with their licences and a short
// notice each, then the full notices registered at start-up.

#include <QWidget>

namespace hvt {

class Label;

struct ThirdPartyComponent {
    QString name;
    QString licence;
    QString notice;
};

// The components this application is built with, in the order shown.
const QList<ThirdPartyComponent> &thirdPartyComponents();

class LicencesPage : public QWidget {
    Q_OBJECT
public:
    explicit LicencesPage(const QString &version, QWidget *parent = nullptr);

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    QString m_version;
    QWidget *m_scaffold;
    Label *m_versionLabel;
};

} // namespace hvt
