/*
 * Carries a drop onto one tab through the plan, execute and finish steps. plan makes sure the
 * table and tab folder exist and syncs them, then gives filecopy::planDrop the names the tab lists
 * now. execute copies only inside the area the plan recorded. finish drops the records of replaced
 * entries and syncs again. drop runs all three on the calling thread with no progress callback.
 */
#include "mytools/ToolDrop.h"

#include <QSet>

#include "base/FsHelpers.h"
#include "mytools/ToolItems.h"
#include "store/Store.h"

namespace tooldrop {

Plan plan(const ToolItems& items, const QStringList& paths, bool ctrl, Prompter& prompter) {
    Plan plan;
    // An unusable tab gives a plan with no jobs and no area.
    if (!items.usable()) return plan;
    plan.area = items.area();
    items.ensureStorage();
    // The question must see what is in the folder now, not what the last refresh saw.
    items.sync();
    filecopy::DropTarget target;
    target.folder = items.folder();
    // When the table cannot be read, rows() gives nothing, and no name counts as listed for the
    // question.
    for (const ToolRow& row : items.rows().value_or(QList<ToolRow>{}))
        target.listed.insert(fs::fileName(row.path, true));
    target.place = QStringLiteral("此选项卡");
    target.renameFirstOnNo = true;
    plan.jobs = filecopy::planDrop(paths, ctrl, target, prompter);
    return plan;
}

Outcome execute(const Plan& plan, const std::function<void(int, int)>& progress,
                const CopyFn& copy) {
    return filecopy::executeInside(plan.area, plan.jobs, progress, copy);
}

void finish(const ToolItems& items, const Outcome& outcome) {
    if (!outcome.replaced.isEmpty()) {
        if (auto t = Table::open(items.tablePath())) {
            QSet<QString> replaced;
            // The table keeps paths in their stored (possibly cut) form, so the replaced
            // destinations are compared in that same form.
            for (const QString& path : outcome.replaced)
                replaced.insert(ToolItems::storedPath(path));
            const QList<Record> records = t->readAll().value_or(QList<Record>{});
            QList<int> doomed;
            for (qsizetype i = 0; i < records.size(); ++i) {
                const Record& r = records.at(i);
                // Column 1 is the tab and column 2 the stored path. Only this tab's records are
                // removed; other tabs sharing the table keep theirs. Record numbers are 1-based,
                // hence i + 1.
                if (r.value(1).toString() == items.tab() &&
                    replaced.contains(r.value(2).toString()))
                    doomed << int(i + 1);
            }
            if (!doomed.isEmpty()) t->removeMany(doomed);
        }
    }
    // The sync runs even when nothing was replaced. A replaced entry whose record was just removed
    // comes back as a new record at the end of the tab.
    items.sync();
}

Outcome drop(const ToolItems& items, const QStringList& paths, bool ctrl, Prompter& prompter,
             const CopyFn& copy) {
    const Plan p = plan(items, paths, ctrl, prompter);
    Outcome outcome = execute(p, {}, copy);
    finish(items, outcome);
    return outcome;
}

}  // namespace tooldrop
