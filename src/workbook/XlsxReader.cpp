// Reads the first worksheet of an Office Open XML workbook straight from its zip package.
//
// Every part is streamed out of the archive in small chunks into an incremental QXmlStreamReader,
// so neither a lying size in the zip directory nor a huge part can make us allocate more than the
// limits in WorkbookInternal.h. Nothing in the file is trusted for allocation (not the dimension
// element, not the shared-string count).

#include <QBuffer>
#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QXmlStreamReader>
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "workbook/WorkbookInternal.h"
#include "workbook/ZipArchive.h"

namespace workbook {
namespace {

using detail::kMaxPartBytes;
// Deepest element nesting parse() accepts. Every start tag adds one level and every end tag
// removes one, so 64 allows far more than a worksheet's sheetData/row/c/is/r/t chain needs.
constexpr int kMaxDepth = 64;

// What a token callback tells parse(): Continue asks for the next token; Stop counts the part as
// complete even though its end tag was not reached, and the rest is only read through; Fail
// aborts, with the callback having set *reason itself.
enum class Step { Continue, Stop, Fail };

// Office writes "_xHHHH_" for characters XML cannot carry (and "_x005F_" for a literal underscore
// before such a sequence).
QString unescapeOoxml(QString s) {
    // Text with no "_x" cannot hold an escape, so it is returned as it came, without building a
    // copy.
    if (!s.contains(QLatin1String("_x"))) return s;
    QString out;
    out.reserve(s.size());
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n; ++i) {
        // An escape needs seven characters, '_', 'x', four hex digits and '_'; the i + 6 < n test
        // keeps s[i + 6] inside the string. For example "A_x000D_B" gives 'A', a carriage return,
        // 'B'.
        if (s[i] == u'_' && i + 6 < n && s[i + 1] == u'x' && s[i + 6] == u'_') {
            bool ok = false;
            const uint code = QStringView(s).mid(i + 2, 4).toUInt(&ok, 16);
            // Non-hex digits such as "_xZZZZ_" fail here, and the underscore is copied as an
            // ordinary character, with scanning going on at the next one.
            if (ok) {
                out.append(QChar(char16_t(code)));
                // The loop's own ++i steps past the closing underscore, so only six are added
                // here.
                i += 6;
                continue;
            }
        }
        out.append(s[i]);
    }
    return out;
}

// Resolves a relationship target against the folder of the part that owns it ("xl/").
QString resolvePart(const QString& baseFolder, const QString& target) {
    // A leading '/' names the part from the package root; anything else is relative to the owner's
    // folder. For example "worksheets/sheet1.xml" under "xl/" becomes "xl/worksheets/sheet1.xml",
    // and "/xl/styles.xml" becomes "xl/styles.xml".
    QString path = target.startsWith(u'/') ? target.mid(1) : baseFolder + target;
    QStringList out;
    for (const QString& seg : path.split(u'/', Qt::SkipEmptyParts)) {
        if (seg == QLatin1String(".")) continue;
        if (seg == QLatin1String("..")) {
            // A ".." at the root has nothing to climb out of and is dropped, so "../../a.xml"
            // under "xl/" resolves to "a.xml" and a target can never reach above the package.
            if (!out.isEmpty()) out.removeLast();
            continue;
        }
        out.append(seg);
    }
    return out.join(u'/');
}

QString folderOf(const QString& part) {
    const qsizetype slash = part.lastIndexOf(u'/');
    // The folder keeps its trailing slash, so it can be glued straight to a file name:
    // "xl/workbook.xml" gives "xl/", and a part at the root gives "".
    return slash < 0 ? QString() : part.left(slash + 1);
}

QString fileOf(const QString& part) {
    const qsizetype slash = part.lastIndexOf(u'/');
    return slash < 0 ? part : part.mid(slash + 1);
}

bool endsWithType(const QString& type, QLatin1String last) {
    // Relationship types are URIs; only their last path segment is compared, so any namespace
    // prefix ending in "/worksheet" matches "worksheet".
    return type.endsWith(u'/' + QString(last));
}

struct Relationship {
    QString type;
    QString target;  // resolved part name
};

// Reads parts of an already opened archive, which it holds by reference, so the archive must
// outlive it. All reads funnel through parse(), where every size limit is enforced.
class Package {
public:
    explicit Package(const zip::Archive& zip) : m_zip(zip) {}

    bool has(const QString& part) const { return locate(part) >= 0; }

    // Streams one part through the XML reader and hands every token to `onToken`.
    // On failure *reason says what was wrong.
    bool parse(const QString& part, const std::function<Step(QXmlStreamReader&)>& onToken,
               QString* reason) const {
        // An absent part is reported here rather than by the archive, and the message names the
        // part.
        const int index = locate(part);
        if (index < 0) {
            *reason = QStringLiteral("缺少部件 %1").arg(part);
            return false;
        }
        const zip::Entry& entry = m_zip.entry(index);
        // The declared uncompressed size is checked first, so an entry that admits to being too
        // big is refused before any decompression.
        if (entry.size > quint64(kMaxPartBytes)) {
            *reason = QStringLiteral("部件 %1 解压后有 %2 字节，超过上限 %3 字节")
                          .arg(part)
                          .arg(entry.size)
                          .arg(kMaxPartBytes);
            return false;
        }
        // The compressed size in the directory may lie too; the archive's own size does not.
        const qint64 packed = std::min(m_zip.archiveSize(), qint64(entry.packedSize));
        // The allowed output grows with the compressed size: with packed = 1000 the part may
        // expand to 1000 × kMaxRatio bytes, but never less than kMinRatioBytes, so tiny, highly
        // compressible parts are not refused.
        const qint64 ratioLimit = std::max(detail::kMinRatioBytes, packed * detail::kMaxRatio);
        zip::EntryReader file(m_zip, index);
        QString why;
        if (!file.start(&why)) {
            *reason = QStringLiteral("部件 %1 无法解压（%2）").arg(part, why);
            return false;
        }
        QXmlStreamReader xml;
        QByteArray chunk(64 * 1024, Qt::Uninitialized);
        qint64 total = 0;
        // Unlike total, this counter is reset by every token the reader completes, so it measures
        // only the bytes of the run still pending inside the reader.
        qint64 sinceToken = 0;  // bytes fed while the reader found no complete token
        int depth = 0;
        bool finished = false;
        // Once the caller has what it needs the rest of the part is still read, unparsed: only
        // its end proves the length and the CRC, so a changed byte anywhere in a part that was
        // used is found.
        bool parsing = true;
        for (;;) {
            // A negative count is a decompression or integrity failure reported by the entry
            // reader, and *why says which; zero means the entry is exhausted.
            const qint64 got = file.read(chunk.data(), chunk.size(), &why);
            if (got < 0) {
                *reason = QStringLiteral("部件 %1 的压缩数据已损坏（%2）").arg(part, why);
                return false;
            }
            if (got == 0) break;
            total += got;
            // Both limits count bytes actually produced by decompression, so they hold even when
            // the directory sizes checked above were false.
            if (total > kMaxPartBytes) {
                *reason =
                    QStringLiteral("部件 %1 解压后超过上限 %2 字节").arg(part).arg(kMaxPartBytes);
                return false;
            }
            if (total > ratioLimit) {
                *reason = QStringLiteral(
                              "部件 %1 的压缩比异常（%2 字节解压出超过 %3 字节），疑为压缩炸弹")
                              .arg(part)
                              .arg(packed)
                              .arg(ratioLimit);
                return false;
            }
            // After a Stop or the end of the document no more data goes to the XML reader. The
            // loop still runs to the entry's end so the size checks above and the entry reader see
            // every byte.
            if (!parsing) continue;
            // The XML reader holds a text run or a tag in memory until it ends; a run longer than
            // any cell can hold is not a workbook, and must not grow without end.
            sinceToken += got;
            if (sinceToken > detail::kMaxTokenBytes) {
                *reason = QStringLiteral("部件 %1 中有超过 %2 字节的连续内容，不像工作簿")
                              .arg(part)
                              .arg(detail::kMaxTokenBytes);
                return false;
            }
            // The chunk is copied into a new array, since the same buffer is overwritten by the
            // next read.
            xml.addData(QByteArray(chunk.constData(), qsizetype(got)));
            for (;;) {
                const QXmlStreamReader::TokenType token = xml.readNext();
                if (token == QXmlStreamReader::Invalid) {
                    // Running out of data in the middle of a token is not an error while
                    // streaming: the inner loop ends and the next chunk is fed. Only a real syntax
                    // error is reported.
                    if (xml.error() == QXmlStreamReader::PrematureEndOfDocumentError) break;
                    *reason = xmlError(part, xml);
                    return false;
                }
                sinceToken = 0;
                // Any document type declaration is refused outright, so no entity declared in one
                // can be expanded.
                if (token == QXmlStreamReader::DTD) {
                    *reason =
                        QStringLiteral("部件 %1 含有文档类型声明，工作簿中不应出现").arg(part);
                    return false;
                }
                if (token == QXmlStreamReader::EndDocument) {
                    // The end of the document is final even if bytes follow; they are still read
                    // through but not parsed.
                    finished = true;
                    break;
                }
                // A workbook part nests a handful of levels; a file of nested tags would have the
                // reader keep a stack entry for every one of them.
                if (token == QXmlStreamReader::StartElement && ++depth > kMaxDepth) {
                    *reason = QStringLiteral("部件 %1 的 XML 嵌套超过 %2 层，不像工作簿")
                                  .arg(part)
                                  .arg(kMaxDepth);
                    return false;
                }
                if (token == QXmlStreamReader::EndElement) --depth;
                // Depth has already been updated for this token, so the callback sees a consistent
                // count. A Fail returns at once and leaves *reason as the callback set it.
                const Step step = onToken(xml);
                if (step == Step::Fail) return false;
                if (step == Step::Stop) {
                    finished = true;
                    break;
                }
            }
            if (finished) parsing = false;
        }
        // The entry ran out without the document ending and without a Stop, as happens when a part
        // is cut short.
        if (!finished) {
            *reason = QStringLiteral("部件 %1 的 XML 不完整（文件可能被截断）").arg(part);
            return false;
        }
        return true;
    }

    // Id -> relationship of the .rels part that belongs to `owner` ("" for the package itself).
    QHash<QString, Relationship> relationships(const QString& owner, QString* reason,
                                               bool* ok) const {
        QHash<QString, Relationship> rels;
        // The .rels part lives in a "_rels" folder beside its owner: "xl/workbook.xml" gives
        // "xl/_rels/workbook.xml.rels", and the empty owner gives the package's "_rels/.rels".
        const QString relsPart =
            folderOf(owner) + QStringLiteral("_rels/") + fileOf(owner) + QStringLiteral(".rels");
        *ok = true;
        // A missing .rels part is not an error; the owner simply has no relationships, and the
        // caller falls back to default part names.
        if (!has(relsPart)) return rels;
        const QString base = folderOf(owner);
        *ok = parse(
            relsPart,
            [&](QXmlStreamReader& xml) {
                if (xml.isStartElement() && xml.name() == QLatin1String("Relationship")) {
                    const QXmlStreamAttributes a = xml.attributes();
                    // External targets such as links outside the package are skipped, so every
                    // relationship kept names a part inside the archive.
                    if (a.value(QLatin1String("TargetMode")) == QLatin1String("External"))
                        return Step::Continue;
                    const QString id = a.value(QLatin1String("Id")).toString();
                    // The cap is checked before inserting, so at most 100000 relationships are
                    // held. A repeated Id replaces the earlier entry, which does not grow the
                    // table.
                    if (rels.size() >= 100000) {
                        *reason = QStringLiteral("部件 %1 的关系过多").arg(relsPart);
                        return Step::Fail;
                    }
                    rels.insert(
                        id, Relationship{
                                a.value(QLatin1String("Type")).toString(),
                                resolvePart(base, a.value(QLatin1String("Target")).toString())});
                }
                return Step::Continue;
            },
            reason);
        return rels;
    }

private:
    int locate(const QString& part) const {
        // Part names are case-insensitive in the packaging conventions.
        return m_zip.locate(part.toUtf8());
    }

    static QString xmlError(const QString& part, const QXmlStreamReader& xml) {
        return QStringLiteral("部件 %1 的 XML 格式错误（第 %2 行第 %3 列：%4）")
            .arg(part)
            .arg(xml.lineNumber())
            .arg(xml.columnNumber())
            .arg(xml.errorString());
    }

    // A reference to an archive that the caller owns.
    const zip::Archive& m_zip;
};

// The rich-text parts of a string item: plain <t>, runs <r><t>, and phonetic guides <rPh> that a
// spreadsheet does not show as the cell's value.
class StringItem {
public:
    // Tracks nesting rather than a flag, so text inside a <t> nested in one or more <rPh> stays
    // out of the value until the last of them closes.
    void start(QStringView name) {
        if (name == QLatin1String("rPh"))
            ++m_phonetic;
        else if (name == QLatin1String("t") && m_phonetic == 0)
            m_inText = true;
    }
    void end(QStringView name) {
        if (name == QLatin1String("rPh")) {
            // A stray </rPh> without a matching start does not drive the counter below zero.
            if (m_phonetic > 0) --m_phonetic;
        } else if (name == QLatin1String("t")) {
            m_inText = false;
        }
    }
    void characters(QStringView text) {
        // Text from every <t> outside phonetic guides is joined with no separator, so runs
        // <r><t>Hel</t></r><r><t>lo</t></r> give "Hello".
        if (m_inText) m_text.append(text);
    }
    // Returns the collected text with escapes decoded and resets every field, so the same object
    // serves the next item. Callers also call it only to clear leftovers.
    QString take() {
        QString s = unescapeOoxml(std::move(m_text));
        m_text = QString();
        m_inText = false;
        m_phonetic = 0;
        return s;
    }

private:
    QString m_text;
    bool m_inText = false;
    int m_phonetic = 0;
};

bool readSharedStrings(const Package& pkg, const QString& part, std::vector<QString>* out,
                       QString* reason) {
    // Only tokens between <si> and </si> reach the StringItem, so text anywhere else in the part
    // is ignored.
    bool inItem = false;
    StringItem item;
    return pkg.parse(
        part,
        [&](QXmlStreamReader& xml) {
            if (xml.isStartElement()) {
                if (xml.name() == QLatin1String("si")) {
                    inItem = true;
                    // Clears whatever a previous unclosed item left, so one <si> never carries
                    // text into the next.
                    item.take();
                } else if (inItem) {
                    item.start(xml.name());
                }
            } else if (xml.isEndElement()) {
                if (xml.name() == QLatin1String("si")) {
                    // The count is checked before adding, so the vector never holds more than
                    // kMaxSharedStrings entries. Its positions are the indexes that cells with
                    // t="s" give.
                    if (qint64(out->size()) >= detail::kMaxSharedStrings) {
                        *reason =
                            QStringLiteral("共享字符串超过 %1 个").arg(detail::kMaxSharedStrings);
                        return Step::Fail;
                    }
                    // An empty <si/> still takes a slot, as an empty string, so later indexes keep
                    // their positions.
                    out->push_back(item.take());
                    inItem = false;
                } else if (inItem) {
                    item.end(xml.name());
                }
            } else if (xml.isCharacters() && inItem) {
                item.characters(xml.text());
            }
            return Step::Continue;
        },
        reason);
}

// The number formats of the workbook: for each cell style (the cell's s attribute), the format
// code when it shows a date or time, else empty.
struct Styles {
    // One entry per <xf> of cellXfs, in order, since a cell's s attribute is a position in that
    // list. A non-empty entry is a date or time format code.
    std::vector<QString> dateCodes;
    bool date1904 = false;
    // A missing, non-numeric, negative or out-of-range style index gives an empty code, which
    // readSheet treats as "not a date": with two entries, s="3" gives "".
    QString codeFor(QStringView s) const {
        if (s.isEmpty()) return {};
        bool ok = false;
        const qint64 i = s.toLongLong(&ok);
        return ok && i >= 0 && i < qint64(dateCodes.size()) ? dateCodes[std::size_t(i)] : QString();
    }
};

bool readStyles(const Package& pkg, const QString& part, Styles* styles, QString* reason) {
    // numFmt entries are kept wherever they occur in the part. Past 100000 further ones are
    // ignored rather than failing, and each code is cut to 1000 characters.
    QHash<int, QString> custom;
    std::vector<int> xfFormats;
    // Set on <cellXfs>, so the <xf> entries of cellStyleXfs, which precede it, are not counted as
    // cell formats.
    bool inCellXfs = false;
    const bool ok = pkg.parse(
        part,
        [&](QXmlStreamReader& xml) {
            if (xml.isStartElement()) {
                const QStringView name = xml.name();
                if (name == QLatin1String("numFmt")) {
                    const QXmlStreamAttributes a = xml.attributes();
                    if (custom.size() < 100000)
                        custom.insert(a.value(QLatin1String("numFmtId")).toInt(),
                                      a.value(QLatin1String("formatCode")).toString().left(1000));
                } else if (name == QLatin1String("cellXfs")) {
                    inCellXfs = true;
                } else if (inCellXfs && name == QLatin1String("xf")) {
                    if (xfFormats.size() >= 1'000'000) {
                        *reason = QStringLiteral("部件 %1 的单元格样式过多").arg(part);
                        return Step::Fail;
                    }
                    // An xf without numFmtId reads as 0 through toInt(), the same as an explicit
                    // 0.
                    xfFormats.push_back(xml.attributes().value(QLatin1String("numFmtId")).toInt());
                }
            } else if (xml.isEndElement() && xml.name() == QLatin1String("cellXfs")) {
                // Nothing after cellXfs affects the codes; the rest of the part is still read by
                // parse(), only not parsed.
                return Step::Stop;
            }
            return Step::Continue;
        },
        reason);
    if (!ok) return false;
    QHash<int, QString> codes;  // format id -> date code or empty
    styles->dateCodes.reserve(xfFormats.size());
    for (int id : xfFormats) {
        // Many styles share a format id, so each id's code is looked up and tested for a date only
        // once.
        auto it = codes.constFind(id);
        if (it == codes.constEnd()) {
            // A custom numFmt with the same id as a built-in format takes its place.
            QString code = custom.contains(id) ? custom.value(id) : detail::builtinDateFormat(id);
            if (!detail::isDateFormat(code)) code.clear();
            it = codes.insert(id, code);
        }
        styles->dateCodes.push_back(*it);
    }
    return true;
}

// A date cell stored as ISO text (t="d"): shown through its format like a date serial; without a
// date format, as the built-in short date (and time).
QString isoDateText(const QString& value, QString code, bool date1904) {
    // Three forms are tried in turn: a full date and time, then a date alone (taken as midnight),
    // then a time alone placed on the epoch date. Text matching none of them is returned as
    // stored.
    const QString t = value.trimmed();
    QDateTime when = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!when.isValid()) {
        const QDate day = QDate::fromString(t, Qt::ISODate);
        if (day.isValid()) when = QDateTime(day, QTime(0, 0));
    }
    if (!when.isValid()) {
        const QTime time = QTime::fromString(t, Qt::ISODateWithMs);
        if (time.isValid())
            when = QDateTime(date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30), time);
    }
    if (!when.isValid()) return value;
    const QDate base = date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
    // The serial is days since the epoch plus the time as a fraction of 86400000 ms, so noon on a
    // day adds 0.5.
    double serial =
        double(base.daysTo(when.date())) + when.time().msecsSinceStartOfDay() / 86400000.0;
    // For example 1 January 1900 is two days after 30 December 1899, and the subtraction gives
    // serial 1. From 1 March 1900 on the subtraction stops, since there the serials already line
    // up with the extra day.
    if (!date1904 && serial < 61) serial -= 1;  // the 1900 system counts a 29 February 1900
    if (code.isEmpty())
        code = detail::builtinDateFormat(when.time().msecsSinceStartOfDay() ? 22 : 14);
    return detail::formattedNumber(serial, code, date1904);
}

QString booleanText(const QString& v) {
    const QString t = v.trimmed();
    // Anything other than 1/0/true/false, in any case, is kept exactly as stored, untrimmed.
    if (t == QLatin1String("1") || t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("TRUE");
    if (t == QLatin1String("0") || t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("FALSE");
    return v;
}

bool readSheet(const Package& pkg, const QString& part, const std::vector<QString>& shared,
               const Styles& styles, const ReadLimits& limits, Grid* grid, QString* reason) {
    // The builder keeps the cells and merged ranges and turns them into the grid at the end. It is
    // told the limits, and add() reports when too many cells arrive.
    detail::GridBuilder builder(limits);
    bool inData = false;
    int row = 0;     // current row, 1-based
    int column = 0;  // last cell's column in the current row
    bool inCell = false;
    bool inValue = false;
    bool inInline = false;
    int cellRow = 0;
    int cellColumn = 0;
    QString type;
    QString style;
    QString value;
    bool hasFormula = false;
    bool hasValue = false;
    StringItem inlineText;
    // After the first row past limits.lastRow, every cell start tag is ignored while the scan goes
    // on toward the merged ranges.
    bool pastRows = false;   // below the rows the caller reads, looking for the merged ranges
    bool afterData = false;  // behind the cells, where the merged ranges are
    // "B2:C3" (or a single "B2"); a range that names no cells is not a workbook's.
    auto addMerged = [&](QStringView ref) -> Step {
        const qsizetype colon = ref.indexOf(u':');
        int r1 = 0, c1 = 0, r2 = 0, c2 = 0;
        // A single address fills both corners with the same cell, so "B2" becomes the range from
        // B2 to B2.
        const bool ok = colon < 0 ? detail::parseCellAddress(ref, &r1, &c1) &&
                                        detail::parseCellAddress(ref, &r2, &c2)
                                  : detail::parseCellAddress(ref.left(colon), &r1, &c1) &&
                                        detail::parseCellAddress(ref.mid(colon + 1), &r2, &c2);
        if (!ok) {
            *reason = QStringLiteral("合并单元格“%1”无效").arg(ref.left(32));
            return Step::Fail;
        }
        return builder.addMerged(r1, c1, r2, c2, reason) ? Step::Continue : Step::Fail;
    };

    const bool ok = pkg.parse(
        part,
        [&](QXmlStreamReader& xml) -> Step {
            if (xml.isStartElement()) {
                const QStringView name = xml.name();
                // After </sheetData> only mergeCell elements matter; everything else up to
                // </mergeCells> is passed over.
                if (afterData) {
                    if (name == QLatin1String("mergeCell"))
                        return addMerged(xml.attributes().value(QLatin1String("ref")));
                    return Step::Continue;
                }
                // Elements before <sheetData> are skipped, so nothing outside the cell data is
                // read as a row or cell.
                if (!inData) {
                    if (name == QLatin1String("sheetData")) inData = true;
                    return Step::Continue;
                }
                if (pastRows) return Step::Continue;
                // Inside a cell the value, formula and inline-string markers are noted; the
                // formula's own text is never collected, since only the stored result is read.
                if (inCell) {
                    if (name == QLatin1String("v")) {
                        inValue = true;
                        hasValue = true;
                    } else if (name == QLatin1String("f")) {
                        hasFormula = true;
                    } else if (name == QLatin1String("is")) {
                        inInline = true;
                    } else if (inInline) {
                        inlineText.start(name);
                    }
                    return Step::Continue;
                }
                if (name == QLatin1String("row")) {
                    const QXmlStreamAttributes a = xml.attributes();
                    const QStringView r = a.value(QLatin1String("r"));
                    // A row without r is the one after the previous row; for example after row 3
                    // the next such row is 4, and the first one in the sheet is 1.
                    if (r.isEmpty()) {
                        ++row;
                    } else {
                        bool okRow = false;
                        row = r.toInt(&okRow);
                        // A non-numeric r becomes -1 so that the range check below rejects it.
                        if (!okRow) row = -1;
                    }
                    if (row < 1 || row > kMaxRows) {
                        *reason = QStringLiteral("行号 %1 超出工作表范围（1 到 %2）")
                                      .arg(r.isEmpty() ? QString::number(row) : r.toString())
                                      .arg(kMaxRows);
                        return Step::Fail;
                    }
                    // Rows come in order: nothing the caller wants follows, except the merged
                    // ranges after the cells when the caller wants them.
                    if (row > limits.lastRow) {
                        if (!limits.spreadMerged) return Step::Stop;
                        pastRows = true;
                    }
                    // Each row restarts the count used for cells without an address, so its first
                    // such cell is column A.
                    column = 0;
                } else if (name == QLatin1String("c")) {
                    const QXmlStreamAttributes a = xml.attributes();
                    const QStringView r = a.value(QLatin1String("r"));
                    if (r.isEmpty()) {
                        // A cell without an address and without any preceding row element goes in
                        // row 1; the next free column after the previous cell is used, so after C5
                        // comes D5.
                        if (row == 0) row = 1;  // a cell outside any row element
                        cellRow = row;
                        cellColumn = column + 1;
                        if (cellColumn > kMaxColumns) {
                            *reason = QStringLiteral("第 %1 行的单元格超过 %2 列")
                                          .arg(row)
                                          .arg(kMaxColumns);
                            return Step::Fail;
                        }
                    } else if (!detail::parseCellAddress(r, &cellRow, &cellColumn)) {
                        *reason = QStringLiteral("单元格地址“%1”无效").arg(r.left(32));
                        return Step::Fail;
                    }
                    column = cellColumn;
                    row = cellRow;  // positional rows after this one count on from here
                    // Type and style are copied out here because the attributes are not available
                    // when </c> arrives.
                    type = a.value(QLatin1String("t")).toString();
                    style = a.value(QLatin1String("s")).toString();
                    value.clear();
                    hasFormula = false;
                    hasValue = false;
                    // Clears text a previous cell may have left in the inline collector.
                    inlineText.take();
                    inCell = true;
                    inValue = false;
                    inInline = false;
                }
                return Step::Continue;
            }
            if (xml.isEndElement()) {
                const QStringView name = xml.name();
                if (afterData) {
                    // The merged ranges are all in one element; the rest is styling.
                    return name == QLatin1String("mergeCells") ? Step::Stop : Step::Continue;
                }
                if (!inData) return Step::Continue;
                if (name == QLatin1String("sheetData")) {
                    // Without merged ranges to spread, nothing after the cells is wanted, so
                    // parsing stops at </sheetData>.
                    if (!limits.spreadMerged) return Step::Stop;  // the rest is styling
                    inData = false;
                    afterData = true;
                    return Step::Continue;
                }
                // End tags of rows, and of anything below limits.lastRow, change no state here.
                if (!inCell || pastRows) return Step::Continue;
                if (name == QLatin1String("v")) {
                    inValue = false;
                } else if (name == QLatin1String("is")) {
                    inInline = false;
                } else if (name == QLatin1String("c")) {
                    inCell = false;
                    const bool textResult =
                        type == QLatin1String("str") || type == QLatin1String("inlineStr");
                    // A formula that is neither a text result nor has a stored value inside the
                    // read range cannot be shown without computing it, so the read fails naming
                    // the cell. Outside the range the cell is kept with whatever text it has.
                    if (hasFormula && !textResult && (!hasValue || value.trimmed().isEmpty()) &&
                        cellRow <= limits.lastRow && cellColumn <= limits.lastColumn) {
                        *reason =
                            detail::missingValue(columnName(cellColumn) + QString::number(cellRow));
                        return Step::Fail;
                    }
                    QString text;
                    bool longNumber = false;
                    if (type == QLatin1String("s")) {
                        bool okIndex = false;
                        const qint64 i = value.trimmed().toLongLong(&okIndex);
                        // An empty shared-string index gives an empty cell rather than an error; a
                        // present but invalid one fails with the cell's address.
                        if (!value.trimmed().isEmpty()) {
                            if (!okIndex || i < 0 || i >= qint64(shared.size())) {
                                *reason = QStringLiteral("单元格 %1%2 引用了不存在的共享字符串 %3")
                                              .arg(columnName(cellColumn))
                                              .arg(cellRow)
                                              .arg(value.left(32));
                                return Step::Fail;
                            }
                            text = shared[std::size_t(i)];
                        }
                    } else if (type == QLatin1String("inlineStr")) {
                        text = inlineText.take();
                    } else if (type == QLatin1String("str")) {
                        text = unescapeOoxml(value);
                    } else if (type == QLatin1String("b")) {
                        text = booleanText(value);
                    } else if (type.isEmpty() || type == QLatin1String("n")) {
                        // A numeric cell whose style has a date code and whose value parses as a
                        // number goes through the date format; anything else keeps the stored
                        // number text.
                        const QString code = styles.codeFor(style);
                        bool isNumber = false;
                        const double number = value.trimmed().toDouble(&isNumber);
                        text = !code.isEmpty() && isNumber
                                   ? detail::formattedNumber(number, code, styles.date1904)
                                   : detail::numberText(value);
                        // Only numbers shown without a date format are checked for being long, and
                        // the result goes to the builder with the cell.
                        longNumber = code.isEmpty() && isNumber && detail::isLongNumber(number);
                    } else if (type == QLatin1String("d")) {
                        text = isoDateText(value, styles.codeFor(style), styles.date1904);
                    } else {
                        text = value;  // "e" (#N/A, #DIV/0!, ...) and the unknown
                    }
                    // Cells outside the requested columns are handed over too; add() returns false
                    // only when the cell count limit is reached.
                    if (!builder.add(cellRow, cellColumn, std::move(text), longNumber)) {
                        *reason =
                            QStringLiteral("工作表的非空单元格超过 %1 个").arg(detail::kMaxCells);
                        return Step::Fail;
                    }
                } else if (inInline) {
                    inlineText.end(name);
                }
                return Step::Continue;
            }
            if (xml.isCharacters() && inCell) {
                if (inValue) {
                    // The limit is checked before each append, so a value can exceed it by one
                    // text token before the next one fails the read.
                    if (value.size() > 1'000'000) {
                        *reason = QStringLiteral("单元格 %1%2 的值过长")
                                      .arg(columnName(cellColumn))
                                      .arg(cellRow);
                        return Step::Fail;
                    }
                    value.append(xml.text());
                } else if (inInline) {
                    inlineText.characters(xml.text());
                }
            }
            return Step::Continue;
        },
        reason);
    if (!ok) return false;
    // Building happens only after the whole part parsed, so a part that failed yields no grid.
    return builder.build(grid, reason);
}

// The worksheets of a package in tab order, at most maxSheets of them (chart sheets skipped).
SheetsResult readPackageSheets(QIODevice* device, const QString& name, const ReadLimits& limits,
                               int maxSheets) {
    // Every failure returns through fail(), which puts the read error, naming the file, on a copy
    // of result; sheets added before a failure come back with it.
    SheetsResult result;
    QString reason;
    auto fail = [&](const QString& why) {
        result.error = detail::readFailure(name, why);
        return result;
    };
    zip::Archive archive;
    if (!archive.open(device, &reason))
        return fail(QStringLiteral("文件已损坏或不是 .xlsx 工作簿（%1）").arg(reason));
    Package pkg(archive);

    bool ok = true;
    // Used when the package relationships name no office document that exists in the archive.
    QString workbookPart = QStringLiteral("xl/workbook.xml");
    const auto rootRels = pkg.relationships(QString(), &reason, &ok);
    if (!ok) return fail(reason);
    for (const Relationship& r : rootRels) {
        // The first office-document relationship whose target exists wins; one pointing at a
        // missing part is skipped.
        if (endsWithType(r.type, QLatin1String("officeDocument")) && pkg.has(r.target)) {
            workbookPart = r.target;
            break;
        }
    }
    if (!pkg.has(workbookPart))
        return fail(QStringLiteral("这不是 Excel 工作簿（缺少 workbook.xml）"));

    // Sheets in tab order; the first worksheet among them is the one a reader means by "sheet 1".
    QStringList sheetIds, sheetNames;
    Styles styles;
    ok = pkg.parse(
        workbookPart,
        [&](QXmlStreamReader& xml) {
            // date1904 is stored on the Styles passed to every sheet. readStyles only fills
            // dateCodes, so this flag survives the later styles read.
            if (xml.isStartElement() && xml.name() == QLatin1String("workbookPr")) {
                const QStringView v = xml.attributes().value(QLatin1String("date1904"));
                styles.date1904 = v == QLatin1String("1") || v == QLatin1String("true");
            } else if (xml.isStartElement() && xml.name() == QLatin1String("sheet")) {
                for (const QXmlStreamAttribute& a : xml.attributes()) {
                    // The sheet's relationship id is the namespaced "id" attribute, whatever its
                    // prefix; a plain unprefixed id is not taken. A sheet with none is left out of
                    // both lists, which stay in step.
                    if (a.name() == QLatin1String("id") && !a.namespaceUri().isEmpty()) {
                        sheetIds.append(a.value().toString());
                        sheetNames.append(
                            xml.attributes().value(QLatin1String("name")).toString().left(64));
                        break;
                    }
                }
                if (sheetIds.size() > 100000) {
                    reason = QStringLiteral("工作表过多");
                    return Step::Fail;
                }
            } else if (xml.isEndElement() && xml.name() == QLatin1String("sheets")) {
                // The sheet list is complete at </sheets>, and the rest of the workbook part is
                // read through without being parsed.
                return Step::Stop;
            }
            return Step::Continue;
        },
        &reason);
    if (!ok) return fail(reason);

    const auto rels = pkg.relationships(workbookPart, &reason, &ok);
    if (!ok) return fail(reason);
    QStringList sheetParts, partNames;
    for (int i = 0; i < sheetIds.size() && sheetParts.size() < maxSheets; ++i) {
        const auto it = rels.constFind(sheetIds[i]);
        // Ids with no relationship or with another type, such as chart sheets, are skipped, and
        // the count stops at maxSheets worksheets.
        if (it != rels.constEnd() && endsWithType(it->type, QLatin1String("worksheet"))) {
            sheetParts << it->target;
            partNames << sheetNames[i];
        }
    }
    if (sheetParts.isEmpty()) {
        const QString fallback = folderOf(workbookPart) + QStringLiteral("worksheets/sheet1.xml");
        // The conventional sheet1.xml is tried only when the workbook lists no sheets at all;
        // sheets that are listed but not worksheets do not lead to it.
        if (sheetIds.isEmpty() && pkg.has(fallback)) {
            sheetParts << fallback;
            partNames << QString();
        }
    }
    if (sheetParts.isEmpty()) return fail(QStringLiteral("工作簿中没有工作表"));
    // Every sheet part is checked for existence before any is read, so a missing one fails before
    // any parsing work.
    for (const QString& part : sheetParts)
        if (!pkg.has(part)) return fail(QStringLiteral("缺少工作表部件 %1").arg(part));

    QString stringsPart;
    for (const Relationship& r : rels) {
        if (endsWithType(r.type, QLatin1String("sharedStrings"))) {
            stringsPart = r.target;
            break;
        }
    }
    // Without a sharedStrings relationship the conventional name beside the workbook part is used;
    // when that is absent too, the list stays empty and any t="s" cell then fails.
    if (stringsPart.isEmpty())
        stringsPart = folderOf(workbookPart) + QStringLiteral("sharedStrings.xml");
    std::vector<QString> shared;
    if (pkg.has(stringsPart) && !readSharedStrings(pkg, stringsPart, &shared, &reason))
        return fail(reason);

    QString stylesPart;
    for (const Relationship& r : rels) {
        if (endsWithType(r.type, QLatin1String("styles"))) {
            stylesPart = r.target;
            break;
        }
    }
    // Without styles no cell has a date code, so every numeric cell keeps its number text.
    if (stylesPart.isEmpty()) stylesPart = folderOf(workbookPart) + QStringLiteral("styles.xml");
    if (pkg.has(stylesPart) && !readStyles(pkg, stylesPart, &styles, &reason)) return fail(reason);

    // One failing sheet fails the whole call; the sheet name goes in front of the reason only when
    // there is more than one sheet to tell apart.
    for (int i = 0; i < sheetParts.size(); ++i) {
        Grid grid;
        if (!readSheet(pkg, sheetParts[i], shared, styles, limits, &grid, &reason))
            return fail(sheetParts.size() > 1
                            ? QStringLiteral("工作表“%1”：%2").arg(partNames[i], reason)
                            : reason);
        result.sheets << std::move(grid);
        result.names << partNames[i];
    }
    return result;
}

ReadResult readPackage(QIODevice* device, const QString& name, const ReadLimits& limits) {
    // With maxSheets 1 at most the first worksheet is parsed; when it succeeds readPackageSheets
    // has added one grid per sheet part, and there is at least one.
    SheetsResult sheets = readPackageSheets(device, name, limits, 1);
    if (!sheets.ok()) return {{}, sheets.error};
    return {std::move(sheets.sheets.first()), {}};
}

}  // namespace

namespace detail {

// The file stays open only for the read, and readPackage reports errors under the path.
ReadResult readXlsxFile(const QString& path, const ReadLimits& limits) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {{},
                readFailure(path, QStringLiteral("文件无法打开（%1）").arg(file.errorString()))};
    return readPackage(&file, path, limits);
}

// The same as readXlsxFile, but returns up to maxSheets worksheets with their names.
SheetsResult readXlsxSheets(const QString& path, const ReadLimits& limits, int maxSheets) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {{},
                {},
                readFailure(path, QStringLiteral("文件无法打开（%1）").arg(file.errorString()))};
    return readPackageSheets(&file, path, limits, maxSheets);
}

}  // namespace detail

ReadResult readXlsxData(const QByteArray& bytes, const QString& displayName,
                        const ReadLimits& limits) {
    // The buffer reads the caller's bytes in place, so the archive reads from memory the same way
    // it reads a file, and errors name displayName.
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return readPackage(&buffer, displayName, limits);
}

}  // namespace workbook
