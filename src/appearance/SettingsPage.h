#pragma once

#include <QKeySequence>

#include "frame/MainPage.h"

class QCheckBox;
class QComboBox;
class QKeySequenceEdit;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
struct AppContext;
struct MainState;

// Page 3 "系统设置" of the main window: the skin, the access password (its controls are made by
// the password feature and put into passwordGroup()), start with the system, and "显示课表" to
// reopen a resident window closed from the tray; beside them the fixed notes and two pictures.
class SettingsPage : public MainPage {
    Q_OBJECT
public:
    SettingsPage(AppContext& context, MainState& state, QWidget* parent = nullptr);

    QGroupBox* passwordGroup() const { return m_passwordGroup; }
    // The row of buttons at the bottom right ("显示课表", "保存").
    QHBoxLayout* optionsRow() const { return m_optionsRow; }
    QPushButton* showResidentButton() const { return m_showResident; }

    // Without a notification area the tray menu's "退出程序" has no home; the page offers it.
    void setExitButtonVisible(bool visible);

    // What the usage note says about reaching the program on this desktop: whether there is a
    // tray, and the line about the global key (which key, or why there is none).
    void setDesktopHelp(bool tray, const QString& hotKeyLine);
    // The global key group ("全局热键", where the key is a setting): the key in force (empty: none)
    // and a line on its state; `available` false greys the group (no global key on this desktop).
    void showHotKey(const QKeySequence& key, const QString& state, bool available);
    QKeySequenceEdit* hotKeyEdit() const { return m_hotKeyEdit; }

    // Skins at start-up: the table seeded when missing, the box filled, the saved skin applied and
    // shown in the box.
    void startUp() override;
    // The start-with-the-system box as saved.
    void readStartAtLogin();

    // "选择皮肤": the box's text is saved and that skin (or none) drawn.
    void chooseSkin();
    // "保存": start at log-in switched on or off and the choice recorded.
    void saveStartAtLogin();
    // Where "保存" looks for the program file the entry starts; the executable's folder unless set.
    void setProgramFileFolder(const QString& folder) { m_programFileFolder = folder; }

signals:
    // "显示课表": open the resident window again after it was closed through the tray.
    void reopenResidentWindowRequested();
    void exitRequested();
    // "设置热键" with the key in the box, or "无" (an empty sequence): switch the global key.
    void hotKeyChosen(const QKeySequence& key);

protected:
    void showEvent(QShowEvent* event) override;

    AppContext& m_context;
    MainState& m_state;

private:
    QGroupBox* m_passwordGroup = nullptr;
    QHBoxLayout* m_optionsRow = nullptr;
    QComboBox* m_skinBox = nullptr;
    QPushButton* m_chooseSkin = nullptr;
    QCheckBox* m_startAtLogin = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_showResident = nullptr;
    QPushButton* m_exit = nullptr;
    QString m_programFileFolder;
    QKeySequenceEdit* m_hotKeyEdit = nullptr;
    QPushButton* m_setHotKey = nullptr;
    QPushButton* m_noHotKey = nullptr;
    QLabel* m_hotKeyState = nullptr;
    bool m_trayHelp = true;
    QString m_hotKeyLine;
    QLabel* m_notes[3] = {};  // usage, program, author
    QLabel* m_contactPicture = nullptr;
    QLabel* m_sponsorPicture = nullptr;
};
