#pragma once

class QCoreApplication;

// Qt's standard dialogs speak the program's language: the Chinese translation of Qt's own texts
// ("查找范围", "文件名", "取消", ...) travels inside the program, so it does not depend on what
// the machine has installed. False when it could not be loaded.
bool installQtChineseTranslation(QCoreApplication& app);
