#pragma once

// Choosing the interface language: the list of languages, the page that shows
// it, the picker sheet and the compact button that opens the picker.

#include <QAbstractButton>
#include <QPushButton>
#include <QWidget>

#include <functional>
#include <optional>

class QDialog;
class QLabel;

namespace hvt {

class LocaleController;

// One row of the language list; the whole row is the tap target.
class LanguageTile : public QAbstractButton {
    Q_OBJECT
public:
    explicit LanguageTile(QWidget *parent = nullptr);

    void setTitle(const QString &title);
    QString title() const;
    // An empty subtitle hides the second line.
    void setSubtitle(const QString &subtitle);
    QString subtitle() const;
    void setLeading(const QIcon &icon);
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_leading;
    QLabel *m_title;
    QLabel *m_subtitle;
    QWidget *m_check;
    bool m_selected = false;
};

// "Use device language", then one row per language; the marks follow the
// controller. Rows are named "languageRow_auto" and "languageRow_<code>".
class LanguageList : public QWidget {
    Q_OBJECT
public:
    explicit LanguageList(LocaleController *controller = nullptr, QWidget *parent = nullptr);

    // Runs after a choice has been made and stored.
    void setOnPicked(std::function<void()> onPicked) { m_onPicked = std::move(onPicked); }

protected:
    void changeEvent(QEvent *event) override;

private:
    void refresh();
    void pick(const std::optional<QString> &language);

    LocaleController *m_controller;
    LanguageTile *m_automatic;
    QList<LanguageTile *> m_rows;
    std::function<void()> m_onPicked;
};

// The full page opened from the home screen's menu; it stays open after a
// choice unless told to close with it.
class LanguageScreen : public QWidget {
    Q_OBJECT
public:
    explicit LanguageScreen(LocaleController *controller = nullptr, QWidget *parent = nullptr);

    // A choice closes the page once it is stored.
    void closeOnPick();

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    QLabel *m_title;
    LanguageList *m_list;
};

// The compact button of the sign-in and lock screens: the language in force,
// pressing it opens the picker. Its object name is "languageButton".
class LanguageButton : public QPushButton {
    Q_OBJECT
public:
    explicit LanguageButton(LocaleController *controller = nullptr, QWidget *parent = nullptr);

private:
    void refresh();

    LocaleController *m_controller;
};

// Opens the language page from `parent` as the menu opens it (a side sheet on
// a wide window, a page on a narrow one) and returns it; a choice closes it
// after the choice is stored, closing it any other way chooses nothing. None
// without a navigator.
LanguageScreen *showLanguagePicker(QWidget *parent, LocaleController *controller = nullptr);

} // namespace hvt
