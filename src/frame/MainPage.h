#pragma once

#include <QWidget>

// A page of the main window's navigation tab. The main window runs each page's part of the
// start-up sequence in page order and tells a page when the navigation tab switches to it.
class MainPage : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    // This page's steps of the start-up sequence.
    virtual void startUp() {}
    // The navigation tab switched to this page (page refresh).
    virtual void pageShown() {}
    // The program is ending: keep what the next start reads (the outline writes its selection).
    virtual void saveSettings() {}

signals:
    // Text for part `part` (0-based) of the status bar "状态条1".
    void statusText(int part, const QString& text);
    // The page opened something for the user and the main window should step aside.
    void hideMainWindowRequested();
    // The page has news for the user: the main window shows this page and comes forward, active.
    void showRequested();
};
