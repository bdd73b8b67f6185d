#pragma once

#include <QWidget>

// A page of the resident window's tab control "常驻_高级选择夹". The window runs each page's
// start-up step in page order, forwards its timers' ticks and asks the pages to save their settings
// when it is destroyed.
class ResidentPage : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    // This page's step of the window's creation.
    virtual void startUp() {}
    // The page became the current page.
    virtual void pageShown() {}
    // Another page became the current page (also when the window returns to "课表" by itself).
    virtual void pageLeft() {}
    // One tick of the page's one-second timer (timetable: current period; memos: due check).
    virtual void tick() {}
    // The window is being destroyed.
    virtual void saveSettings() {}
    // A small widget the window shows beside its tabs while this page is current; none by default.
    virtual QWidget* tabCorner() { return nullptr; }

signals:
    void selectPageRequested(int index);
};
