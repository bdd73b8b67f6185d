/*
 * Builds semester labels from a year and a half-year flag, and from today's month works out which
 * labels each semester box offers and which one is running. Both offers select through
 * currentSemester, and each month's list holds that semester, so the selection is never -1 for a
 * valid date.
 */
#include "base/Semester.h"

QString semesterLabel(int year, bool secondHalf) {
    return QString::number(year) + (secondHalf ? QStringLiteral("下期") : QStringLiteral("上期"));
}

QString currentSemester(const QDate& today) {
    const int y = today.year();
    const int m = today.month();
    if (m >= 9) return semesterLabel(y, true);
    // January and February still count as the previous year's 下期: 2025-01-15 gives 2024下期.
    if (m <= 2) return semesterLabel(y - 1, true);
    return semesterLabel(y, false);
}

bool secondHalfOffered(const QDate& today) {
    return today.month() >= 9;
}

SemesterOffer rosterSemesters(const QDate& today) {
    const int y = today.year();
    SemesterOffer offer;
    for (int year = y - 2; year < y; ++year) {
        offer.labels << semesterLabel(year, false) << semesterLabel(year, true);
    }
    offer.labels << semesterLabel(y, false);
    if (secondHalfOffered(today)) offer.labels << semesterLabel(y, true);
    offer.selected = int(offer.labels.indexOf(currentSemester(today)));
    return offer;
}

SemesterOffer leaveSemesters(const QDate& today) {
    const int y = today.year();
    SemesterOffer offer;
    if (today.month() <= 2) offer.labels << semesterLabel(y - 1, true);
    offer.labels << semesterLabel(y, false);
    if (secondHalfOffered(today)) offer.labels << semesterLabel(y, true);
    offer.selected = int(offer.labels.indexOf(currentSemester(today)));
    return offer;
}
