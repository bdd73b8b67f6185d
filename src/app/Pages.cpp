#include "app/Pages.h"

#include <QGroupBox>
#include <QLayout>
#include <QVBoxLayout>
#include <memory>

#include "appearance/SettingsPage.h"
#include "backup/BackupPanel.h"
#include "appearance/Skins.h"
#include "classes/ClassPage.h"
#include "classes/LeavePage.h"
#include "frame/AppContext.h"
#include "frame/DeferredPage.h"
#include "frame/MainState.h"
#include "lessons/LessonsPage.h"
#include "lessons/Outline.h"
#include "mytools/ToolsPage.h"
#include "resident/MemoPage.h"
#include "resident/OvertimePage.h"
#include "resident/ResidentWindow.h"
#include "resident/TimetablePage.h"
#include "vault/AccessPasswordPanel.h"
#include "vault/VaultPage.h"

namespace pages {

MainPage* makeToolsPage(AppContext& context, MainState& state, QWidget* parent) {
    return new ToolsPage(context, state, parent);
}
MainPage* makeClassPage(AppContext& context, MainState& state, QWidget* parent) {
    auto* frame = new DeferredMainPage(
        [&context, &state](QWidget* f) { return new ClassPage(context, state, f); },
        {.startUp = [&context, &state](QWidget*) { ClassPage::startUpWithoutPage(context, state); }},
        parent);
    // Leave entered in the resident window before anyone opened the page: it is made and shows
    // the leave list. (A page made earlier follows the signal itself.)
    QObject::connect(&state, &MainState::leaveEntered, frame, [frame] {
        if (!frame->builtPage()) static_cast<ClassPage*>(frame->page())->showEnteredLeave();
    });
    return frame;
}
MainPage* makeLessonsPage(AppContext& context, MainState& state, QWidget* parent) {
    // The outline is read at the start all the same: it makes the missing book and chapter
    // folders, and the book names are program-wide state. A page never opened leaves at the end
    // the selection it would have shown.
    auto shown = std::make_shared<startup::OutlineSelection>();
    return new DeferredMainPage(
        [&context, &state](QWidget* f) { return new LessonsPage(context, state, f); },
        {.startUp =
             [&context, &state, shown](QWidget*) {
                 lessons::Outline outline(context.workspace);
                 outline.load();
                 state.bookNames = outline.bookNames();
                 *shown = lessons::startSelection(
                     outline, startup::readOutlineSelection(context.workspace));
             },
         .saveSettings =
             [&context, shown] { startup::writeOutlineSelection(context.workspace, *shown); }},
        parent);
}
MainPage* makeSettingsPage(AppContext& context, MainState& state, QWidget* parent,
                           std::function<void(SettingsPage*)> built) {
    auto make = [&context, &state, built = std::move(built)](QWidget* frame) -> MainPage* {
        auto* page = new SettingsPage(context, state, frame);
        QGroupBox* group = page->passwordGroup();
        auto* panel = new AccessPasswordPanel(context, group);
        QObject::connect(panel, &AccessPasswordPanel::passwordChanged, &state,
                         &MainState::accessPasswordChanged);
        if (!group->layout()) new QVBoxLayout(group);
        group->layout()->addWidget(panel);
        // The backups below the look, in the left column.
        if (context.backups) {
            auto* left = page->findChild<QGroupBox*>(QStringLiteral("设置_分组框"));
            if (auto* column = left ? qobject_cast<QVBoxLayout*>(left->layout()) : nullptr)
                column->insertWidget(
                    1, new backup::BackupPanel(*context.backups, context.prompter, left));
        }
        if (built) built(page);
        return page;
    };
    // The skin is drawn at its step of the start whether or not anyone opens the page.
    return new DeferredMainPage(
        std::move(make), {.startUp = [&context](QWidget*) { skins::applySaved(context.workspace); }},
        parent);
}

ResidentPage* makeResidentPage(int index, AppContext& context, MainState& state, QWidget* parent) {
    switch (index) {
        case ResidentWindow::Timetable:
            return new TimetablePage(context, parent);
        case ResidentWindow::Memo:
            // Its reminders keep time from the start; its controls wait to be shown.
            return new MemoPage(context, parent, MemoPage::Controls::WhenShown);
        case ResidentWindow::Leave:
            // The window goes above the main window and the semester's leave workbook is copied at
            // the start even while the page waits to be built.
            return new DeferredResidentPage(
                [&context, &state](QWidget* frame) { return new LeavePage(context, state, frame); },
                {.startUp =
                     [&context, &state](QWidget* frame) {
                         LeavePage::prepareWindowAndWorkbook(context, state, frame->window());
                     }},
                parent);
        case ResidentWindow::Overtime:
            return new DeferredResidentPage(
                [&context](QWidget* frame) { return new OvertimePage(context, frame); }, {},
                parent);
        case ResidentWindow::Vault:
            return new DeferredResidentPage(
                [&context, &state](QWidget* frame) {
                    auto* page = new VaultPage(context, frame);
                    QObject::connect(&state, &MainState::accessPasswordChanged, page,
                                     &VaultPage::accessPasswordChanged);
                    return page;
                },
                {}, parent);
    }
    return nullptr;
}

}  // namespace pages
