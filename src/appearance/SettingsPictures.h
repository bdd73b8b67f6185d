#pragma once

#include <QPixmap>

// The two pictures of the settings page, drawn when the page is first shown.
namespace settingspictures {
QPixmap contact(int size);  // a letter in its envelope
QPixmap sponsor(int size);  // a cup of tea
}  // namespace settingspictures
