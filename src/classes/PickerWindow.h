#pragma once

#include <QList>
#include <QWidget>

#include "classes/PickerRules.h"

class QDateEdit;
class QLabel;
class QPushButton;
class QRandomGenerator;
class QTreeWidget;
struct AppContext;
struct MainState;

// "随机点名": a window of its own that draws a student of the current semester's roster and shows
// the name large enough to be read from the back of a classroom on a projector. Nobody is drawn
// twice in a round; students on leave right now stay out, and the window names them. "撤销" takes
// back the last pick made in the window. The picks of a day are listed below and export to a
// workbook.
class PickerWindow : public QWidget {
    Q_OBJECT
public:
    PickerWindow(AppContext& ctx, MainState& state, QWidget* parent = nullptr);

    // Reads the roster, the leave register and the history again and comes forward.
    void open();
    // The random source of the draws (the program's own unless a test gives a seeded one).
    void setRandomGenerator(QRandomGenerator* rng) { m_rng = rng; }

    void pick();
    void undo();
    // "导出记录": the day in the date box, or the whole semester.
    void exportDay();
    void exportSemester();

    const picker::Picker& picker() const { return m_picker; }
    QString semester() const { return m_semester; }

private:
    void reload();
    void refreshAway();
    void showState();
    void fillHistory();
    void exportPicks(const QList<picker::Pick>& picks, const QString& name);
    QString tablePath() const;

    AppContext& m_ctx;
    MainState& m_state;
    QRandomGenerator* m_rng;
    picker::Picker m_picker;
    QString m_semester;
    QList<picker::Pick> m_madeHere;  // the picks "撤销" may take back, oldest first
    bool m_historyWritable = true;

    QLabel* m_info = nullptr;
    QLabel* m_name = nullptr;
    QLabel* m_away = nullptr;
    QPushButton* m_pick = nullptr;
    QPushButton* m_undo = nullptr;
    QDateEdit* m_day = nullptr;
    QTreeWidget* m_history = nullptr;
    QPushButton* m_export = nullptr;
};
