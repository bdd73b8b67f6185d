#include "app/Pages.h"

#include "app/PlaceholderPage.h"
#include "appearance/SettingsPage.h"
#include "classes/ClassPage.h"
#include "classes/LeavePage.h"
#include "frame/AppContext.h"
#include "frame/ResidentPlaceholderPage.h"
#include "mytools/ToolsPage.h"
#include "resident/ResidentWindow.h"
#include "resident/TimetablePage.h"
#include "workspace/StartupRepair.h"

namespace pages {
namespace {

// The outline is not there yet: the next start finds "nothing selected".
class OutlinePlaceholderPage : public PlaceholderPage {
public:
    OutlinePlaceholderPage(AppContext& context, QWidget* parent)
        : PlaceholderPage(QStringLiteral("备课管理"), parent), m_context(context) {}
    void saveSettings() override { startup::writeOutlineSelection(m_context.workspace, {}); }

private:
    AppContext& m_context;
};

}  // namespace

MainPage* makeToolsPage(AppContext& context, MainState& state, QWidget* parent) {
    return new ToolsPage(context, state, parent);
}
MainPage* makeClassPage(AppContext& context, MainState& state, QWidget* parent) {
    return new ClassPage(context, state, parent);
}
MainPage* makeLessonsPage(AppContext& context, MainState&, QWidget* parent) {
    return new OutlinePlaceholderPage(context, parent);
}
SettingsPage* makeSettingsPage(AppContext& context, MainState& state, QWidget* parent) {
    return new SettingsPage(context, state, parent);
}

ResidentPage* makeResidentPage(int index, AppContext& context, MainState& state, QWidget* parent) {
    switch (index) {
        case ResidentWindow::Timetable:
            return new TimetablePage(context, parent);
        case ResidentWindow::Memo:
            return new ResidentPlaceholderPage(QStringLiteral("备忘"), parent);
        case ResidentWindow::Leave:
            return new LeavePage(context, state, parent);
        case ResidentWindow::Overtime:
            return new ResidentPlaceholderPage(QStringLiteral("加班"), parent);
        case ResidentWindow::Vault:
            return new ResidentPlaceholderPage(QStringLiteral("密码箱"), parent);
    }
    return nullptr;
}

}  // namespace pages
