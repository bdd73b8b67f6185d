#pragma once

class QWidget;

// Window properties that must change while a window is shown.
namespace windowlayer {

// Always-on-top on or off without hiding and re-showing the window (QWidget::setWindowFlag would
// hide it, which steals activation and makes activation handlers fight each other).
void setAlwaysOnTop(QWidget* window, bool onTop);
bool isAlwaysOnTop(const QWidget* window);

// Shows a hidden or minimised window and brings it in front, active.
void bringForward(QWidget* window, bool onTop);

}  // namespace windowlayer
