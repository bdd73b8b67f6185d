#pragma once

#include <QByteArray>
#include <QString>

namespace workbook::detail {

// A path as fopen() takes it. On Windows the C runtime reads file names in the ANSI code page (936
// on a Chinese system): a path that code page cannot hold, such as a folder named with characters
// from outside it, is given by its short (8.3) form, which the path must exist to have.
QByteArray cLibraryPath(const QString& path);

// A hidden temporary file beside a target path, so that the target only ever appears complete: the
// new content is written under the temporary name, flushed to disk and renamed into place in one
// step. Unless committed, the temporary file is removed again when this object goes away; what a
// killed run left behind in the folder is removed by the next reserve() there.
class TempBeside {
public:
    // OwnerOnly: the file (and so the target it becomes) is readable by its owner alone from the
    // moment it exists, for workbooks that hold people's data.
    enum class Access { Default, OwnerOnly };
    explicit TempBeside(QString target, Access access = Access::Default);
    ~TempBeside();
    TempBeside(const TempBeside&) = delete;
    TempBeside& operator=(const TempBeside&) = delete;

    // Creates the (empty) temporary file; the target's folder must exist.
    bool reserve(QString* reason);
    const QString& name() const { return m_temp; }
    // The name as a C library's fopen() takes it (see cLibraryPath()).
    QByteArray nativeName() const;
    bool write(const QByteArray& bytes, QString* reason);

    // Replaces an existing target.
    bool commitReplacing(QString* reason);
    // Never replaces: fails (and *targetExists is set) when the target appeared meanwhile.
    bool commitIfMissing(QString* reason, bool* targetExists);

private:
    bool sync(QString* reason);

    QString m_target;
    QString m_temp;
    Access m_access;
    bool m_done = false;
};

// Removes the temporary files of earlier runs in `folder` (a run killed while writing leaves its
// hidden ".<name>.xlsx.<8 hex digits>.part"); those of writes still running in this process, files
// of other users and anything not named that way are kept. Returns how many were removed.
int removeLeftovers(const QString& folder);

}  // namespace workbook::detail
