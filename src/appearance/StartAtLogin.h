#pragma once

#include <QString>

class Workspace;

// Start with the system: the switch in 系统设置/初始化.ini and the entry that starts the program at
// log-in.
namespace startatlogin {

inline const QString kSection = QStringLiteral("是否开机启动");
inline const QString kKey = QStringLiteral("开机启动");

// The box is ticked exactly when the saved value is "是".
bool isOn(const Workspace& ws);

// Makes or removes the entry in `startupFolder` and writes "是" or "否". The entry starts the
// program file (Zevrin2.1.exe, Zevrin2.1) in `programFileFolder`, the folder of the executable:
// beside the configuration in a portable copy, elsewhere when installed. The entry's own success
// is not looked at; the value is written in every case. False only when the value could not be
// written.
bool save(const Workspace& ws, const QString& startupFolder, const QString& programFileFolder,
          bool on);

// At start: an entry of ours in `startupFolder` that starts a program no longer there (the
// package was removed, the portable copy moved) is removed. Gives whether one was.
bool removeStale(const QString& startupFolder);

}  // namespace startatlogin
