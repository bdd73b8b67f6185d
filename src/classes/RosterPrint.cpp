/*
 * Builds a document with one table: the chosen columns' titles as headers and each record as a row
 * from listRows, numbered by position. The 序号, gender, language and boarding columns are centred.
 * The subtitle adds the head count, and the title also serves as the file name.
 */
#include "classes/RosterPrint.h"

#include "base/DateText.h"
#include "classes/RosterRules.h"

namespace roster {

report::Document printDocument(const QList<Record>& records, QList<int> columns,
                               const QString& semester, const QString& className,
                               const QDate& printedOn) {
    if (columns.isEmpty())
        for (int c = 0; c < kFieldCount; ++c) columns << c;
    report::Table table;
    for (int c : columns) table.headers << titles().value(c);
    // table.centred holds positions among the printed columns, not field numbers, so a centred
    // field stays centred whatever columns come before it.
    for (int i = 0; i < columns.size(); ++i)
        if (QList<int>{Number, Gender, Language, Boarding}.contains(columns.at(i)))
            table.centred << i;
    table.rows.reserve(records.size());
    for (const QStringList& row : listRows(records, Numbering::Position)) {
        QStringList printed;
        printed.reserve(columns.size());
        for (int c : columns) printed << row.value(c);
        table.rows << printed;
    }
    report::Document doc;
    doc.title = semester + QStringLiteral("花名册");
    doc.subtitle = report::titleLine(className, semester, dateText(printedOn)) +
                   QStringLiteral("    共 %1 人").arg(records.size());
    doc.landscapeWhenWide = true;
    doc.fileName = doc.title;
    doc.blocks << table;
    return doc;
}

}  // namespace roster
