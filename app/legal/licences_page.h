#pragma once

// The open-source licences page of the home menu: the application's version,
// the third-party components this build uses with their licences and a short
// notice each, then the full notices registered at start-up.

#include <QWidget>

class QVBoxLayout;

namespace hvt {

class Label;

// The name, the licence and the copyright line stay as their owners write
// them; what the component does here is said in the language shown.
struct ThirdPartyComponent {
    QString name;
    QString licence;
    QString copyright;
    QString use;
};

// The components this application is built with, in the order shown.
QList<ThirdPartyComponent> thirdPartyComponents();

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
    QVBoxLayout *m_components;
};

} // namespace hvt
