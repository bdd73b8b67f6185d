#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <variant>

class Workspace;

// A document to print or to save as PDF, as the pages describe it: what it says, not where on the
// paper. The layout (report/Layout) breaks it into A4 pages; the same description serves the
// printer, the preview and the PDF file. No widgets and no fonts here.
namespace report {

enum class Orientation { Portrait, Landscape };

// A table whose header row is repeated at the top of every page it runs over.
struct Table {
    QStringList headers;
    QList<QStringList> rows;
    // Columns drawn centred (numbers, short words); the others start at the left.
    QList<int> centred;
    // Text size against the document's body text: the timetable is read from across a room.
    double scale = 1.0;
    // Rows at least this tall, in points (0: as tall as their text).
    double minRowHeight = 0;
    // Header cells down the first columns, drawn like the header row (the timetable's periods).
    int headerColumns = 0;
};

// A line of bold text above what follows.
struct Heading {
    QString text;
};

// Plain text, wrapped to the page width.
struct Paragraph {
    QString text;
};

// Bars with a label under each and their value above; drawn by the program itself.
struct BarChart {
    QString title;
    QStringList labels;
    QList<double> values;
    QString unit;  // "天", "节": shown after the values and on the scale
};

// Lines to sign on, side by side: "年级组长签字：" and a blank line after each caption.
struct Signature {
    QStringList captions;
};

using Block = std::variant<Heading, Paragraph, Table, BarChart, Signature>;

struct Document {
    QString title;     // "2024上期花名册"
    QString subtitle;  // the class, the semester and the date: the title line under the title
    Orientation orientation = Orientation::Portrait;
    // Lists turn the page sideways when their columns need more room than an upright A4 gives.
    bool landscapeWhenWide = false;
    QList<Block> blocks;
    // The file name a PDF is proposed under (without ".pdf").
    QString fileName;
    // Rows in all tables: what the layout counts its progress in.
    int rowCount() const;
};

// The title line: "班级：高一(3)班    学期：2024上期    打印日期：2024年3月5日". Parts without a
// value are left out.
QString titleLine(const QString& className, const QString& semester, const QString& printedOn);

// The class name the teacher typed into a print dialog once, for every later title line.
QString className(const Workspace& workspace);
void setClassName(const Workspace& workspace, const QString& name);

// A file name for a document title: what a file name may not hold becomes "_".
QString safeFileName(const QString& title);

}  // namespace report
