#pragma once

// The web filter of one device: on or off, the level or the allow-only mode,
// the categories of the custom level, safe search and the video switches,
// YouTube channels, the bypass switch, the block and allowed lists and the
// hours of single sites. The screen edits a working copy and saves it with
// Save; leaving it any other way drops the copy.

#include "device.h"
#include "web_filter_edits.h"

#include <QCoroTask>
#include <QWidget>

#include <map>

class QLineEdit;
class QRadioButton;
class QVBoxLayout;

namespace hvt {

class Chip;
class FamilyStore;
class Label;
class Scaffold;
class SwitchRow;

// The texts of the allow-only mode, Vietnamese or else English as a whole language.
QString allowOnlyText(const QString &key);

class WebFilterScreen : public QWidget {
    Q_OBJECT
public:
    WebFilterScreen(FamilyStore &store, const Device &device, QWidget *parent = nullptr);

    const WebFilter &filter() const { return m_filter; }

    void chooseMode(WebMode mode);
    void setCategory(const QString &id, bool blocked);
    // The site field's text onto the block or allowed list.
    void addSite(bool block);
    void quickAdd(const QString &domain);
    void addChannel();
    // "Set hours for a site": the field's text, else the question for a site.
    void setHours();
    void editSite(const QString &typed);
    void removeSite(const QString &domain);
    QCoro::Task<void> save();

    QLineEdit *siteField() const { return m_siteField; }
    QLineEdit *channelField() const { return m_channelField; }
    QRadioButton *modeButton(WebMode mode) const;
    // What the chosen mode blocks, as shown.
    QString modeSummary() const;
    Chip *categoryChip(const QString &id) const;
    SwitchRow *switchRow(const QString &name) const;
    bool accessibilityWarningShown() const;
    // The chips of each list as shown (quick-add, block, allowed, channels, timed sites, quick hours).
    QStringList shownChips(const QString &list) const;
    QString allowedHeader() const;
    QWidget *saveButton() const { return m_save; }

protected:
    void changeEvent(QEvent *event) override;

private:
    bool unsaved() const;
    void build();
    QWidget *levelSection();
    QWidget *switchesSection();
    QWidget *channelSection();
    QWidget *siteSection();
    QWidget *hoursSection();
    SwitchRow *addSwitch(QVBoxLayout *column, const QString &name, const QString &title, const QString &subtitle,
        bool WebFilter::*field);
    void setFilter(WebFilter filter);
    void refresh();
    void refreshLists();

    FamilyStore &m_store;
    Device m_device;
    WebFilter m_filter;
    Scaffold *m_scaffold;

    SwitchRow *m_main = nullptr;
    std::map<WebMode, QRadioButton *> m_modes;
    Label *m_modeLine = nullptr;
    Label *m_modeNote = nullptr;
    QWidget *m_categories = nullptr;
    std::map<QString, Chip *> m_categoryChips;
    std::map<QString, SwitchRow *> m_switches;
    QWidget *m_accessibility = nullptr;
    QLineEdit *m_channelField = nullptr;
    QLineEdit *m_siteField = nullptr;
    std::map<QString, QWidget *> m_lists; // name → the box of its chips
    std::map<QString, QWidget *> m_listHeaders;
    Label *m_allowedHeader = nullptr;
    QVBoxLayout *m_timedRows = nullptr;
    QWidget *m_save = nullptr;
};

} // namespace hvt
