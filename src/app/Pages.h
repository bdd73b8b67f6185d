#pragma once

class MainPage;
class ResidentPage;
class SettingsPage;
class QWidget;
struct AppContext;
struct MainState;

// The one place that knows every page of both windows. A feature puts its real page in place of a
// placeholder here; the windows only know the page base classes.
namespace pages {

MainPage* makeToolsPage(AppContext& context, MainState& state, QWidget* parent);
MainPage* makeClassPage(AppContext& context, MainState& state, QWidget* parent);
MainPage* makeLessonsPage(AppContext& context, MainState& state, QWidget* parent);
// The settings page is extended in place by its features (SettingsPage.h), not replaced.
SettingsPage* makeSettingsPage(AppContext& context, MainState& state, QWidget* parent);

// The resident window's pages by index (ResidentWindow::PageIndex).
ResidentPage* makeResidentPage(int index, AppContext& context, MainState& state, QWidget* parent);

}  // namespace pages
