/*
 * Builds zip packages for tests and reads single entries back out of them, with libzip doing the
 * zip work. zip writes the given name and bytes pairs into an archive in a temporary folder,
 * because zip_open takes a path, and returns that file's bytes. part opens such bytes in memory
 * and inflates one named entry. workbookEntries produces the parts of a one-sheet .xlsx in a fixed
 * order that tests index into and edit before zipping, and workbook zips them in one step.
 */
#include "PackageKit.h"

#include <zip.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace kit {

QByteArray zipOpenName(const QString& path) {
#ifdef Q_OS_WIN
    // Native separators first, so the wide name libzip builds from this UTF-8 text uses
    // backslashes.
    return QDir::toNativeSeparators(path).toUtf8();
#else
    return QFile::encodeName(path);
#endif
}

// The archive is written to p.zip inside a QTemporaryDir, which removes the folder and file when
// this function returns, after readAll has copied the bytes. An empty QByteArray means zip_open or
// zip_close failed.
QByteArray zip(const Entries& entries, bool stored) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.zip"));
    int code = 0;
    // ZIP_TRUNCATE starts from an empty archive even if a file of that name already exists.
    zip_t* z = zip_open(zipOpenName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!z) return {};
    for (const auto& [name, bytes] : entries) {
        // libzip reads the buffers at zip_close, so they must outlive it: copy into malloc'd memory
        // that libzip frees (it keeps no buffer for an empty entry, so none is made).
        void* copy = bytes.isEmpty() ? nullptr : malloc(size_t(bytes.size()));
        if (copy) memcpy(copy, bytes.constData(), size_t(bytes.size()));
        // The final 1 hands the malloc'd copy to libzip to free; an empty entry passes a null
        // buffer of length 0 and nothing to free.
        zip_source_t* src = zip_source_buffer(z, copy, zip_uint64_t(bytes.size()), copy ? 1 : 0);
        // ZIP_FL_ENC_UTF_8 marks the entry name as UTF-8, so non-ASCII part names survive.
        const zip_int64_t i = zip_file_add(z, name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8);
        // Compression is set per entry; entries left alone are deflated.
        if (stored) zip_set_file_compression(z, zip_uint64_t(i), ZIP_CM_STORE, 0);
    }
    // Nothing reaches the file until zip_close, which is also when the copied buffers are read.
    if (zip_close(z) != 0) return {};
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// The buffer source reads zipBytes in place (its free flag is 0), so zipBytes must outlive
// zip_discard. A missing entry and an empty entry both give an empty result.
QByteArray part(const QByteArray& zipBytes, const QString& name) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* src =
        zip_source_buffer_create(zipBytes.constData(), zip_uint64_t(zipBytes.size()), 0, &error);
    zip_t* z = zip_open_from_source(src, ZIP_RDONLY, &error);
    zip_error_fini(&error);
    // When zip_open_from_source fails the source is still owned here, so it is freed; on success z
    // owns it and zip_discard releases both.
    if (!z) {
        zip_source_free(src);
        return {};
    }
    QByteArray out;
    zip_file_t* f = zip_fopen(z, name.toUtf8().constData(), 0);
    if (f) {
        char buf[65536];
        zip_int64_t n;
        while ((n = zip_fread(f, buf, sizeof buf)) > 0) out.append(buf, qsizetype(n));
        zip_fclose(f);
    }
    zip_discard(z);
    return out;
}

// Parts are appended in a fixed order: 0 root rels, 1 workbook.xml, 2 workbook rels, 3 sheet1.xml,
// and 4 sharedStrings.xml only when sharedItems is not empty. Tests rely on these indexes.
Entries workbookEntries(const QString& sheetData, const QString& sharedItems) {
    const QString ns = QStringLiteral("http://schemas.openxmlformats.org/spreadsheetml/2006/main");
    const QString rel =
        QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
    Entries e;
    e.append(
        {QStringLiteral("_rels/.rels"),
         QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
                        "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                        "<Relationship Id=\"rId1\" Type=\"%1/officeDocument\" "
                        "Target=\"xl/workbook.xml\"/></Relationships>")
             .arg(rel)
             .toUtf8()});
    e.append({QStringLiteral("xl/workbook.xml"),
              QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook xmlns=\"%1\" "
                             "xmlns:r=\"%2\"><sheets><sheet name=\"Sheet1\" sheetId=\"1\" "
                             "r:id=\"rId1\"/></sheets></workbook>")
                  .arg(ns, rel)
                  .toUtf8()});
    QString rels = QStringLiteral(
                       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
                       "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                       "<Relationship Id=\"rId1\" Type=\"%1/worksheet\" "
                       "Target=\"worksheets/sheet1.xml\"/>")
                       .arg(rel);
    // The same isEmpty test guards the sharedStrings part below, so the relationship and its part
    // are always added together.
    if (!sharedItems.isEmpty())
        rels += QStringLiteral(
                    "<Relationship Id=\"rId2\" Type=\"%1/sharedStrings\" "
                    "Target=\"sharedStrings.xml\"/>")
                    .arg(rel);
    rels += QStringLiteral("</Relationships>");
    e.append({QStringLiteral("xl/_rels/workbook.xml.rels"), rels.toUtf8()});
    // The multi-argument arg substitutes %1 and %2 in one pass, so a "%1" inside sheetData is not
    // replaced by the namespace. sheetData is inserted unescaped, letting tests write any markup.
    e.append({QStringLiteral("xl/worksheets/sheet1.xml"),
              QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet "
                             "xmlns=\"%1\"><sheetData>%2</sheetData></worksheet>")
                  .arg(ns, sheetData)
                  .toUtf8()});
    if (!sharedItems.isEmpty())
        e.append(
            {QStringLiteral("xl/sharedStrings.xml"),
             QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><sst xmlns=\"%1\">%2</sst>")
                 .arg(ns, sharedItems)
                 .toUtf8()});
    return e;
}

// Deflated, since zip's stored flag keeps its default.
QByteArray workbook(const QString& sheetData, const QString& sharedItems) {
    return zip(workbookEntries(sheetData, sharedItems));
}

}  // namespace kit
