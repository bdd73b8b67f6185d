#pragma once

#include <QByteArray>

// Draws every window of the process with a skin: the skin's style sheet becomes the application's
// style sheet, so windows made later (message boxes, menus, dialogs) follow it as well.
namespace skinengine {

// Attaches a skin in the stored format with the colour adjustments hue, saturation, brightness.
// Data that is empty or not a usable skin leaves the normal look; false then.
bool attach(const QByteArray& bytes, int hue = 0, int saturation = 0, int brightness = 0);

// Shifts the attached skin's colours: hue in degrees (-180..180), saturation and brightness in
// percent (-100..100). Zeros give the skin as it was made.
void adjustHsv(int hue, int saturation, int brightness);

// Back to the normal look.
void detach();

// The engine is made ready by the first attach and stays so until the process ends.
bool isLoaded();
bool isAttached();

}  // namespace skinengine
