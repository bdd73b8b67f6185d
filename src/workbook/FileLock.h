#pragma once

#include <QString>
#include <QStringList>

// Whether another program holds a file open for editing.
namespace filelock {

// Windows: the file exists and cannot be opened for writing with no sharing allowed (another
// program has it open). Elsewhere office suites do not lock the file itself; a file counts as
// locked while one of their lock files for it lies beside it. A missing file is never locked.
bool is_file_locked(const QString& path);

// The lock files office suites keep beside an open document: LibreOffice and OpenOffice
// ".~lock.<name>#", Microsoft Office (and WPS on Windows) "~$<name>".
QStringList lockFilesFor(const QString& path);

}  // namespace filelock
