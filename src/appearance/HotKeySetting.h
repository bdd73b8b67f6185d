#pragma once

#include <QKeyCombination>
#include <QString>
#include <optional>

class Workspace;

// The global hot key as the user chose it: section 热键, key 全局热键 of 初始化.ini, the key in
// Qt's portable text ("Ctrl+Alt+Q") or "无" for none. On Windows the key is Ctrl+Q and no setting.
namespace hotkeysetting {

inline const QString kSection = QStringLiteral("热键");
inline const QString kKey = QStringLiteral("全局热键");
inline const QString kOff = QStringLiteral("无");

// Whether the key is the user's choice on this system (Linux) or fixed (Windows: Ctrl+Q).
bool isSetting();
// Ctrl+Q on Windows. Elsewhere Ctrl+Alt+Q: Ctrl+Q quits browsers, office and most other programs
// there, and a global grab would take it from all of them.
QKeyCombination defaultKey();

// The saved key; nullopt when it was switched off. Nothing saved, or a value that is no key,
// gives the default.
std::optional<QKeyCombination> read(const Workspace& ws);
bool write(const Workspace& ws, std::optional<QKeyCombination> key);

// A key fit to be global: with Ctrl, Alt or the Windows key, or a function key alone (a plain
// letter would be taken from every text box on the desktop).
bool isUsable(QKeyCombination key);
QString text(QKeyCombination key);

}  // namespace hotkeysetting
