/*
 * `Picker` keeps the roster, the set of names on leave and the pick history, and `rebuild` derives
 * the current round's pool and counts from those three; every setter and `undo` ends by calling
 * it. `pick` draws from the pool and opens a new round when the pool is empty. The free functions
 * read and append the pick history table, whose columns follow `Field`, work out who is away from
 * the leave records, and turn picks into export rows.
 */
#include "classes/PickerRules.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include "classes/LeaveRules.h"
#include "classes/LeaveSummary.h"

namespace picker {
namespace {
// Column positions of the pick history table, used as indices into each `Record`.
enum Field { At, Name, Round };
}  // namespace

void Picker::setRoster(const QStringList& names) {
    m_roster = names;
    rebuild();
}

void Picker::setAway(const QStringList& names) {
    QHash<QString, int> away;
    for (const QString& name : names) away.insert(name, 1);
    // An unchanged set skips the rebuild; `pick` calls this before every draw.
    if (away == m_away) return;
    m_away = std::move(away);
    rebuild();
}

void Picker::setHistory(QList<Pick> picks) {
    m_history = std::move(picks);
    // A stored round below 1 is read as round 1.
    m_round = m_history.isEmpty() ? 1 : std::max(1, m_history.last().round);
    rebuild();
}

QStringList Picker::awayInRoster() const {
    QStringList away;
    for (const QString& name : m_roster)
        if (m_away.contains(name) && !away.contains(name)) away.append(name);
    return away;
}

void Picker::rebuild() {
    // Who of the round was drawn already, by name: the picks at the end of the history that
    // belong to it.
    QHash<QString, int> drawn;
    m_pickedInRound = 0;
    // Only the unbroken run of picks at the end of the history with the current round counts.
    // Names are counted, so a name twice in the roster is held back once per pick. Example: roster
    // A, B, A with one round pick of A skips the first A, and the pool gets B and the second A.
    for (auto it = m_history.crbegin(); it != m_history.crend() && it->round == m_round; ++it) {
        ++drawn[it->name];
        ++m_pickedInRound;
    }
    m_pool.clear();
    m_present = 0;
    for (int i = 0; i < m_roster.size(); ++i) {
        const QString& name = m_roster[i];
        if (m_away.contains(name)) continue;
        ++m_present;
        if (!drawn.isEmpty()) {
            auto d = drawn.find(name);
            if (d != drawn.end() && *d > 0) {
                --*d;
                continue;
            }
        }
        // The pool holds roster positions rather than names, so duplicate names stay separate
        // entries.
        m_pool.append(i);
    }
}

std::optional<Pick> Picker::pick(QRandomGenerator& rng, const QDateTime& at) {
    if (m_present == 0) return std::nullopt;
    // After the new round's rebuild no pick has that round yet, so the pool holds every present
    // student and is not empty here.
    if (m_pool.isEmpty()) {
        // Everyone present was drawn: the next round begins with this pick.
        ++m_round;
        rebuild();
    }
    // `bounded(n)` yields 0 to n − 1, a valid slot in the non-empty pool.
    const auto slot = qsizetype(rng.bounded(quint32(m_pool.size())));
    const int position = m_pool[slot];
    // The last entry moves into the drawn slot so removal costs nothing; the pool's order is not
    // kept.
    m_pool[slot] = m_pool.last();
    m_pool.removeLast();
    // Counted directly instead of rebuilding; the new pick is appended to the history with the
    // same round.
    ++m_pickedInRound;
    Pick p{at, m_roster[position], m_round};
    m_history.append(p);
    return p;
}

std::optional<Pick> Picker::undo() {
    if (m_history.isEmpty()) return std::nullopt;
    const Pick last = m_history.takeLast();
    // Back to the round of the pick before: a round the taken-back pick opened is not begun.
    m_round = m_history.isEmpty() ? 1 : std::max(1, m_history.last().round);
    rebuild();
    return last;
}

QStringList awayAt(const QList<Record>& leaveRecords, const QDateTime& now) {
    QStringList away;
    for (const Record& r : leaveRecords) {
        const auto time = leave::awayTime(r);
        // The end is exclusive: at exactly the planned end or the return time the student counts
        // as back.
        if (!time || now < time->start || now >= time->end) continue;
        const QString name = r.value(leave::Student).toString().trimmed();
        // Names are trimmed, blank ones are skipped, and each name appears once.
        if (!name.isEmpty() && !away.contains(name)) away.append(name);
    }
    return away;
}

std::optional<QList<Pick>> loadHistory(const QString& path) {
    if (!QFileInfo::exists(path)) return QList<Pick>{};
    const auto table = Table::open(path);
    const auto records = table ? table->readAll() : std::nullopt;
    if (!records) return std::nullopt;
    QList<Pick> picks;
    picks.reserve(records->size());
    for (const Record& r : *records) {
        const QString name = r.value(Name).toString();
        // Records without a name are skipped, and a round below 1 is read as 1, as `setHistory`
        // does.
        if (name.isEmpty()) continue;
        picks.append({r.value(At).toDateTime(), name, std::max(1, r.value(Round).toInt())});
    }
    return picks;
}

bool appendPick(const QString& path, const Pick& pick) {
    if (!QFileInfo::exists(path)) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        // A missing history file gets its folder and a new table with the pick history schema.
        if (!Table::create(path, schemas::pickHistory())) return false;
    }
    const auto table = Table::open(path);
    return table && table->append({pick.at, pick.name, pick.round});
}

bool removeLastPick(const QString& path, const Pick& pick) {
    const auto table = QFileInfo::exists(path) ? Table::open(path) : nullptr;
    // `readAll` serves as a readability check, so a table whose records cannot be read is never
    // changed.
    if (!table || !table->readAll()) return false;
    const int last = table->count();
    if (last < 1) return false;
    const Record r = table->record(last);
    // All three fields must match. If the history was changed elsewhere since the pick was made,
    // the table is left untouched.
    if (r.value(At).toDateTime() != pick.at || r.value(Name).toString() != pick.name ||
        r.value(Round).toInt() != pick.round)
        return false;
    return table->remove(last);
}

QList<Pick> picksOn(const QList<Pick>& history, const QDate& day) {
    QList<Pick> picks;
    for (const Pick& p : history)
        if (p.at.date() == day) picks.append(p);
    return picks;
}

QStringList historyTitles() {
    return {QStringLiteral("日期"), QStringLiteral("时间"), QStringLiteral("学生"),
            QStringLiteral("轮次")};
}

QStringList historyRow(const Pick& pick) {
    return {pick.at.date().toString(QStringLiteral("yyyy-MM-dd")),
            pick.at.time().toString(QStringLiteral("HH:mm:ss")), pick.name,
            QStringLiteral("第%1轮").arg(pick.round)};
}

}  // namespace picker
