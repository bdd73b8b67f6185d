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

// Makes or removes the entry in `startupFolder` and writes "是" or "否". The entry's own success
// is not looked at; the value is written in every case. False only when the value could not be
// written.
bool save(const Workspace& ws, const QString& startupFolder, bool on);

}  // namespace startatlogin
