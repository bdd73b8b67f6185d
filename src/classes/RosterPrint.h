#pragma once

#include <QDate>
#include <QList>

#include "report/Document.h"
#include "store/Store.h"

// The printed roster of a semester: the columns the teacher ticked, one row per student, numbered
// by position and with names spaced as the list shows them.
namespace roster {

// `columns`: field positions (Column) in the order to print; none gives every column.
report::Document printDocument(const QList<Record>& records, QList<int> columns,
                               const QString& semester, const QString& className,
                               const QDate& printedOn);

}  // namespace roster
