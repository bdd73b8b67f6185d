#pragma once

#include <QDate>
#include <QLabel>

struct AppContext;
class QTimer;

// The resident window's line with today's duty group of the current semester's rota
// ("今日值日：第2组 张三、李四"), beside its tabs. It reads the rota and the school calendar when
// the date turns and when the rota is stored, never on the timetable's one-second tick. What the
// width cuts off is in the tooltip. Hidden while the semester has no rota.
class DutyLine : public QLabel {
    Q_OBJECT
public:
    explicit DutyLine(AppContext& ctx, QWidget* parent = nullptr);

    // Reads the rota and the calendar again and shows the clock's today.
    void refresh();
    // Refreshes when the clock's date is not the one shown (the computer slept over midnight).
    void follow();

    // The whole line; the label shows as much of it as its width holds.
    const QString& line() const { return m_line; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showLine();

    AppContext& m_ctx;
    QDate m_shown;
    QString m_line;
    QTimer* m_timer = nullptr;
};
