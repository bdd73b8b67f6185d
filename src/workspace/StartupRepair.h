#pragma once

#include <QDate>
#include <QString>

#include "base/Semester.h"

class Workspace;

// The disk side of the start-up sequence: what is missing is made again, silently. The pages fill
// their controls afterwards; none of these functions touches a widget.
namespace startup {

// The configuration file names five area folders the program can work in: each an absolute path
// (a drive path on Windows), not a root, and not a file. A file that is missing, damaged, written
// in another encoding or holding relative paths does not, and the start is then a first run: the
// program must never build its folders relative to wherever it happens to be started from.
bool hasUsableWorkFolder(const Workspace& workspace);

// The first thing a start does, before it looks at the configuration: a configuration file that is
// damaged beyond use (too big, absurd values) is kept aside and replaced by what could be read of
// it; temporary files an ended run left in the program folder go; the program folder with its
// configuration and tables, and the area folders, are made private to the user again (fs::
// makePrivate) wherever someone loosened them. Gives a message for the user when the configuration
// had to be kept aside, else empty text.
QString tidyProgramFolder(const Workspace& workspace);

// tools/: both tool tables, the tab table with its default tab "常用"; each table that is missing
// is made, whether or not its folder was there.
void repairTools(const Workspace& workspace);
// <我的工具_目录> and its "常用" when the area folder is missing.
void repairToolsArea(const Workspace& workspace);
// class/ in the program folder; <班级管理_目录> with 花名册, 请假管理, 违纪处理.
void repairClassFolders(const Workspace& workspace);
// class/花名册模板.xlsx and class/请假管理.xlsx whenever missing.
void repairClassTemplates(const Workspace& workspace);

// The roster semesters offered at start-up, with their folders: the work-folder semester folder
// and, when that had to be made, the program-folder one; the selected semester's roster table.
SemesterOffer prepareRosterSemesters(const Workspace& workspace, const QDate& today);
// The leave semesters with their work-folder folders and the selected one's leave table.
SemesterOffer prepareLeaveSemesters(const Workspace& workspace, const QDate& today);

// 个人资源/: each folder and table that must be there, the vault protected with the stored access
// password and the "数据" value. A vault made anew returns the access password to its initial value
// (in the vault table and in the configuration file together). Gives a message for the user when
// something about the vault needs telling, else empty text.
QString repairPersonal(const Workspace& workspace);
// 系统设置/ with 作息 and 课表.
void repairSettings(const Workspace& workspace);

// The outline selection kept for the next start (-1: nothing selected).
struct OutlineSelection {
    int book = -1;
    int chapter = -1;
    int section = -1;
};
void writeOutlineSelection(const Workspace& workspace, const OutlineSelection& selection);
OutlineSelection readOutlineSelection(const Workspace& workspace);

}  // namespace startup
