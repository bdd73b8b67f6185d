#include "app/Pages.h"

#include <QGroupBox>
#include <QLayout>
#include <QVBoxLayout>

#include "appearance/SettingsPage.h"
#include "classes/ClassPage.h"
#include "classes/LeavePage.h"
#include "frame/ResidentPlaceholderPage.h"
#include "lessons/LessonsPage.h"
#include "mytools/ToolsPage.h"
#include "resident/ResidentWindow.h"
#include "resident/TimetablePage.h"
#include "vault/AccessPasswordPanel.h"
#include "vault/VaultPage.h"

namespace pages {

MainPage* makeToolsPage(AppContext& context, MainState& state, QWidget* parent) {
    return new ToolsPage(context, state, parent);
}
MainPage* makeClassPage(AppContext& context, MainState& state, QWidget* parent) {
    return new ClassPage(context, state, parent);
}
MainPage* makeLessonsPage(AppContext& context, MainState& state, QWidget* parent) {
    return new LessonsPage(context, state, parent);
}
SettingsPage* makeSettingsPage(AppContext& context, MainState& state, QWidget* parent) {
    auto* page = new SettingsPage(context, state, parent);
    QGroupBox* group = page->passwordGroup();
    auto* panel = new AccessPasswordPanel(context, group);
    if (!group->layout()) new QVBoxLayout(group);
    group->layout()->addWidget(panel);
    return page;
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
            return new VaultPage(context, parent);
    }
    return nullptr;
}

}  // namespace pages
