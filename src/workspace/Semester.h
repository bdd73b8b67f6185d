#pragma once

#include <QDate>
#include <QStringList>

// A semester is named by a four-digit year and "上期" or "下期", e.g. "2024上期".
struct SemesterOffer {
    QStringList labels;  // in the order the semester box lists them
    int selected = -1;   // index into labels
    QString selectedLabel() const { return labels.value(selected); }
};

// "下期" of year Y is offered from September to February (months 9..12 and 1..2).
bool secondHalfOffered(const QDate& today);
// Y-2上期, Y-2下期, Y-1上期, Y-1下期, Y上期 [, Y下期]; Y下期 selected when offered, else Y上期.
SemesterOffer rosterSemesters(const QDate& today);
// Y上期 [, Y下期]; the last one selected.
SemesterOffer leaveSemesters(const QDate& today);
