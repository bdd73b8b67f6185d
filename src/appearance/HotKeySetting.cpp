/*
 * Reads and writes the global key as one entry of the workspace's config file. On Windows, reading
 * never opens the file and gives the fixed default.
 */
#include "appearance/HotKeySetting.h"

#include <QKeySequence>

#include "base/ProfileFile.h"
#include "workspace/Workspace.h"

namespace hotkeysetting {

bool isSetting() {
#ifdef Q_OS_WIN
    return false;
#else
    return true;
#endif
}

QKeyCombination defaultKey() {
#ifdef Q_OS_WIN
    return QKeyCombination(Qt::ControlModifier, Qt::Key_Q);
#else
    return QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_Q);
#endif
}

std::optional<QKeyCombination> read(const Workspace& ws) {
    if (!isSetting()) return defaultKey();
    const QString value = profile::read(ws.configFile(), kSection, kKey).trimmed();
    if (value == kOff) return std::nullopt;
    const QKeySequence sequence = QKeySequence::fromString(value, QKeySequence::PortableText);
    // A value with several keys, an empty or unparseable value, or an unusable key all give the
    // default rather than off; only the exact off word switches the key off.
    if (sequence.count() != 1 || sequence[0].key() == Qt::Key_unknown || !isUsable(sequence[0]))
        return defaultKey();
    return sequence[0];
}

bool write(const Workspace& ws, std::optional<QKeyCombination> key) {
    return profile::write(ws.configFile(), kSection, kKey, key ? text(*key) : kOff);
}

bool isUsable(QKeyCombination key) {
    const Qt::Key k = key.key();
    if (k == Qt::Key_unknown || k == 0 || k == Qt::Key_Control || k == Qt::Key_Alt ||
        k == Qt::Key_Shift || k == Qt::Key_Meta || k == Qt::Key_AltGr)
        return false;
    // F1 to F35 are usable with no modifier; Shift by itself does not make a key usable.
    if (k >= Qt::Key_F1 && k <= Qt::Key_F35) return true;
    return bool(key.keyboardModifiers() &
                (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

QString text(QKeyCombination key) {
    return QKeySequence(key).toString(QKeySequence::PortableText);
}

}  // namespace hotkeysetting
