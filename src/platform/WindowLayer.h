#pragma once

#include <QRect>
#include <QSize>
#include <functional>

class QWidget;

// Window properties that must change while a window is shown, and where windows may lie.
namespace windowlayer {

// Always-on-top on or off without hiding and re-showing the window (QWidget::setWindowFlag would
// hide it, which steals activation and makes activation handlers fight each other).
void setAlwaysOnTop(QWidget* window, bool onTop);
bool isAlwaysOnTop(const QWidget* window);

// Shows a hidden or minimised window and brings it in front, active.
void bringForward(QWidget* window, bool onTop);

// The part of the desktop a window may use: the available geometry (without panels and docks) of
// the screen that holds most of the window, or of the primary screen.
QRect availableArea(const QWidget* window);

// Where a window whose frame (title bar and borders included) is `frame` goes so that it lies
// wholly inside `area`: moved as little as possible; one larger than the area starts at the
// area's top-left corner.
QRect placedInside(const QRect& frame, const QRect& area);

// Moves a top-level window so that its frame lies wholly inside its screen's available area;
// one that is larger than the area is first made as small as it allows. Until its frame is known
// (a window manager adds it once the window is shown) the window is checked again as it arrives.
void keepOnScreen(QWidget* window);

// Puts a small window that pops up by itself (a reminder) into the bottom-right corner of the
// available area of the screen that holds `near` (above the panel), wholly on that screen.
void placeInCorner(QWidget* window, const QWidget* near);

// Makes a window that pops up by itself (call before it is first shown) one that is seen over a
// full-screen slide show or video player and takes no focus from it: a frameless tool window kept
// on top, shown without activation. Window managers on X11 (openbox among them) lay a focused
// full-screen window over every window kept on top, so there the window bypasses the manager; the
// window draws its own border and close button.
void makePopUp(QWidget* window);

// The size a window has when nothing forces it larger: what the program or the user gave it.
// Remembered by the window and kept across looks that make its controls larger.
void setNaturalSize(QWidget* window, const QSize& size);

// Runs `change` (a new look for every window) and then gives each window of the program the size
// it wants under the new look, never smaller than its controls need and never larger than its
// screen, and puts it wholly on its screen again. A window that a look had to make wider goes back
// to its natural size when a later look needs less.
void changeLook(const std::function<void()>& change);

// Every window of the program the user can see or show again (no menus, tool tips or tray
// windows).
QList<QWidget*> programWindows();

}  // namespace windowlayer
