#pragma once

#include <QSize>

#include "frame/FileIconModel.h"
#include "lessons/SectionFiles.h"

// The rows of "备课管理_超级列表框_课件".
using LessonFileModel = FileIconModel<lessons::SectionRow>;

// Every row takes one whole cell of the icon grid: the icon and up to two lines of its name. Rows
// share one size (the view measures only the first row), so it is the cell's: measured from a
// short first name it would cut every longer one to a letter or two.
inline constexpr QSize kLessonCellSize{100, 76};
