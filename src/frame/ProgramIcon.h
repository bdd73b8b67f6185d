#pragma once

#include <QIcon>

// The program's icon (window, tray), drawn rather than shipped so that it is crisp at every size.
QIcon programIcon();
