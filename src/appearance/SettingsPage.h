#pragma once

#include "frame/MainPage.h"

class QGroupBox;
class QHBoxLayout;
class QPushButton;
class QVBoxLayout;
struct AppContext;
struct MainState;

// Page 3 "系统设置" of the main window. Its sections are laid out here and filled by their
// features: the access password fills passwordGroup(), skins fill skinRow(), start with Windows and
// the page's "保存" go into optionsRow() before the "显示课表" button.
class SettingsPage : public MainPage {
    Q_OBJECT
public:
    SettingsPage(AppContext& context, MainState& state, QWidget* parent = nullptr);

    QGroupBox* passwordGroup() const { return m_passwordGroup; }
    QHBoxLayout* skinRow() const { return m_skinRow; }
    QHBoxLayout* optionsRow() const { return m_optionsRow; }
    QPushButton* showResidentButton() const { return m_showResident; }

    // Without a notification area the tray menu's "退出程序" has no home; the page offers it.
    void setExitButtonVisible(bool visible);

signals:
    // "显示课表": open the resident window again after it was closed through the tray.
    void reopenResidentWindowRequested();
    void exitRequested();

protected:
    AppContext& m_context;
    MainState& m_state;

private:
    QGroupBox* m_passwordGroup = nullptr;
    QHBoxLayout* m_skinRow = nullptr;
    QHBoxLayout* m_optionsRow = nullptr;
    QPushButton* m_showResident = nullptr;
    QPushButton* m_exit = nullptr;
};
