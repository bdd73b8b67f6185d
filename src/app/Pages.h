#pragma once

#include <functional>

class MainPage;
class ResidentPage;
class SettingsPage;
class QWidget;
struct AppContext;
struct MainState;

// The one place that knows every page of both windows. A feature puts its real page in place of a
// placeholder here; the windows only know the page base classes. Pages out of view at start are
// built when first shown (frame/DeferredPage.h); the windows reach a page through builtPage().
namespace pages {

MainPage* makeToolsPage(AppContext& context, MainState& state, QWidget* parent);
MainPage* makeClassPage(AppContext& context, MainState& state, QWidget* parent);
MainPage* makeLessonsPage(AppContext& context, MainState& state, QWidget* parent);
// The settings page is extended in place by its features (SettingsPage.h), not replaced. `built`
// connects it to the window once it exists.
MainPage* makeSettingsPage(AppContext& context, MainState& state, QWidget* parent,
                           std::function<void(SettingsPage*)> built);

// The resident window's pages by index (ResidentWindow::PageIndex).
ResidentPage* makeResidentPage(int index, AppContext& context, MainState& state, QWidget* parent);

}  // namespace pages
