#pragma once

#include <QDate>
#include <QStringList>

// A semester is named by a four-digit year and "上期" or "下期", e.g. "2024上期". 上期 is the
// spring half of the year; 下期 starts in September and runs on into January and February of the
// next year, which still belong to it: in January 2025 the running semester is 2024下期.
struct SemesterOffer {
    QStringList labels;  // in the order the semester box lists them
    int selected = -1;   // index into labels
    QString selectedLabel() const { return labels.value(selected); }
};

QString semesterLabel(int year, bool secondHalf);
// Y上期 from March to August, Y下期 from September to December, (Y-1)下期 in January and February.
QString currentSemester(const QDate& today);
// Whether the current year's 下期 has begun (months 9..12) and is offered.
bool secondHalfOffered(const QDate& today);
// Y-2上期, Y-2下期, Y-1上期, Y-1下期, Y上期 [, Y下期 from September]; the running semester is
// selected.
SemesterOffer rosterSemesters(const QDate& today);
// March..August: Y上期. September..December: Y上期, Y下期. January, February: (Y-1)下期, Y上期.
// The running semester is selected.
SemesterOffer leaveSemesters(const QDate& today);
