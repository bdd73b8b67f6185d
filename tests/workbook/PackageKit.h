#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// Builds and opens small zip packages in memory, so that tests can hand the reader exactly the
// workbook (or the damage) they mean.
namespace kit {

using Entries = QList<QPair<QString, QByteArray>>;

// A path as libzip's zip_open() takes it: UTF-8 on Windows (libzip makes a wide name of it
// there), the file system's own encoding elsewhere.
QByteArray zipOpenName(const QString& path);

// A zip holding the entries; deflated unless `stored`.
QByteArray zip(const Entries& entries, bool stored = false);
// One part of a zip package; empty when missing.
QByteArray part(const QByteArray& zipBytes, const QString& name);

// A minimal .xlsx: one worksheet with the given <sheetData> content (and optional shared strings,
// as the <si> elements), reached through the usual relationships.
QByteArray workbook(const QString& sheetData, const QString& sharedItems = {});
Entries workbookEntries(const QString& sheetData, const QString& sharedItems = {});

}  // namespace kit
