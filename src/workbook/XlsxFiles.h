#pragma once

#include <QByteArray>
#include <QString>

namespace workbook::detail {

// A hidden temporary file beside a target path, so that the target only ever appears complete: the
// new content is written under the temporary name, flushed to disk and renamed into place in one
// step. Unless committed, the temporary file is removed again when this object goes away.
class TempBeside {
public:
    explicit TempBeside(QString target);
    ~TempBeside();
    TempBeside(const TempBeside&) = delete;
    TempBeside& operator=(const TempBeside&) = delete;

    // Creates the (empty) temporary file; the target's folder must exist.
    bool reserve(QString* reason);
    const QString& name() const { return m_temp; }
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
    bool m_done = false;
};

}  // namespace workbook::detail
