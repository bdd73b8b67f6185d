/*
 * Chooses old snapshots to remove. Those with a readable manifest are split into daily ones and
 * ones taken for any other reason, each list sorted newest first by manifest time, then by name. A
 * snapshot stays if it is among the newest keep.daily daily ones, is the first daily one of one of
 * the newest keep.weekly ISO weeks, or is among the newest keep.reasons others. Every other
 * snapshot in the two lists is returned for removal.
 */
#include "backup/Rotation.h"

#include <QDir>
#include <QSet>
#include <algorithm>

namespace backup {

QStringList toRemove(const QList<SnapshotInfo>& snapshots, const Keep& keep) {
    QList<const SnapshotInfo*> daily, reasons;
    for (const SnapshotInfo& s : snapshots) {
        if (!s.manifestOk) continue;
        (s.manifest.reason == reasonWord(Reason::Daily) ? daily : reasons).append(&s);
    }
    const auto newestFirst = [](const SnapshotInfo* a, const SnapshotInfo* b) {
        if (a->manifest.time != b->manifest.time) return a->manifest.time > b->manifest.time;
        return a->name > b->name;
    };
    std::sort(daily.begin(), daily.end(), newestFirst);
    std::sort(reasons.begin(), reasons.end(), newestFirst);

    QSet<const SnapshotInfo*> kept;
    for (int i = 0; i < daily.size() && i < keep.daily; ++i) kept.insert(daily[i]);
    // The first of each ISO week: walking from the oldest, the first one met in a week.
    QList<const SnapshotInfo*> firstOfWeek;
    QSet<int> weeks;
    for (auto it = daily.crbegin(); it != daily.crend(); ++it) {
        int year = 0;
        // The ISO week's own year from weekNumber, not the calendar year, so days at a year's edge
        // join the week they belong to. year*100+week gives one key per week.
        const int week = (*it)->manifest.time.date().weekNumber(&year);
        if (weeks.contains(year * 100 + week)) continue;
        weeks.insert(year * 100 + week);
        firstOfWeek.prepend(*it);  // newest week first
    }
    for (int i = 0; i < firstOfWeek.size() && i < keep.weekly; ++i) kept.insert(firstOfWeek[i]);
    for (int i = 0; i < reasons.size() && i < keep.reasons; ++i) kept.insert(reasons[i]);

    QStringList remove;
    for (const SnapshotInfo* s : daily + reasons)
        if (!kept.contains(s)) remove.append(s->folder);
    return remove;
}

void rotate(const QString& backupRoot, const Keep& keep) {
    for (const QString& folder : toRemove(listSnapshots(backupRoot), keep))
        if (!discardSnapshot(folder))
            qWarning("Backup: an old snapshot could not be removed: %s",
                     qUtf8Printable(QDir::toNativeSeparators(folder)));
}

}  // namespace backup
