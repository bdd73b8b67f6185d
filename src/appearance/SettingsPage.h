#pragma once

#include "frame/MainPage.h"

class QCheckBox;
class QComboBox;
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
    QLabel* m_notes[3] = {};  // usage, program, author
    QLabel* m_contactPicture = nullptr;
    QLabel* m_sponsorPicture = nullptr;
};
