#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <optional>

#include "store/Store.h"

// The random picker (随机点名): a student of the roster drawn at random, nobody twice in a round
// until everyone present was drawn; students on leave right now stay out of the draw. Every pick is
// kept in the semester's pick history, and the round goes on from there after a restart.
namespace picker {

struct Pick {
    QDateTime at;
    QString name;
    int round = 1;
    friend bool operator==(const Pick&, const Pick&) = default;
};

class Picker {
public:
    // The roster in its order; a name twice in the roster is two students.
    void setRoster(const QStringList& names);
    // Students on leave right now: out of the draw (and not counted for the end of a round).
    void setAway(const QStringList& names);
    // Every pick so far, oldest first: the last pick's round goes on.
    void setHistory(QList<Pick> picks);

    const QStringList& roster() const { return m_roster; }
    // The roster's students among those on leave, in roster order.
    QStringList awayInRoster() const;
    const QList<Pick>& history() const { return m_history; }
    // The round the next pick belongs to, unless everyone present was drawn (then it opens the
    // next one).
    int round() const { return m_round; }
    int pickedInRound() const { return m_pickedInRound; }
    // Students present who are still to be drawn in this round.
    int leftInRound() const { return int(m_pool.size()); }
    // Students who can be drawn at all (the roster without those on leave).
    int present() const { return m_present; }

    // Draws a student at `at`; opens a new round when everyone present was drawn. Nothing when
    // nobody is present.
    std::optional<Pick> pick(QRandomGenerator& rng, const QDateTime& at);
    // Takes back the last pick: its student goes back into the draw (into its round). Nothing when
    // there is no pick.
    std::optional<Pick> undo();

private:
    void rebuild();

    QStringList m_roster;
    QHash<QString, int> m_away;  // name -> 1 (a set with cheap lookups by name)
    QList<Pick> m_history;
    int m_round = 1;
    int m_pickedInRound = 0;
    int m_present = 0;
    QList<int> m_pool;  // roster positions still to be drawn in this round
};

// The students of the leave records who are away at `now`: the leave has begun and neither its
// planned end nor the return (销假) has come.
QStringList awayAt(const QList<Record>& leaveRecords, const QDateTime& now);

// The history table: every pick in table order; a missing table is no pick, std::nullopt when the
// table is there and cannot be read.
std::optional<QList<Pick>> loadHistory(const QString& path);
// Appends one pick; makes the table (and its folder) when missing.
bool appendPick(const QString& path, const Pick& pick);
// Removes the last record when it is `pick` (and only then).
bool removeLastPick(const QString& path, const Pick& pick);

// The picks of one day, oldest first.
QList<Pick> picksOn(const QList<Pick>& history, const QDate& day);
// The history as a workbook lists it: "日期", "时间", "学生", "轮次".
QStringList historyTitles();
QStringList historyRow(const Pick& pick);

}  // namespace picker
