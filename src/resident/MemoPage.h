#pragma once

#include <QDate>
#include <QList>
#include <QPointer>
#include <optional>

#include "frame/ResidentPage.h"
#include "store/Store.h"

struct AppContext;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QTreeView;
class MemoListModel;
class MemoLogWindow;

// The "备忘" page of the resident window: dated memos, a reminder window before each falls due,
// and the log of expired memos.
class MemoPage : public ResidentPage {
    Q_OBJECT
public:
    // The reminders run from the start whether or not anyone looks at the page; its controls can
    // wait until the page is first shown (the list is filled then with what the last pass found).
    enum class Controls { Now, WhenShown };
    explicit MemoPage(AppContext& ctx, QWidget* parent = nullptr,
                      Controls controls = Controls::Now);

    void setVisible(bool visible) override;

    // The window's creation: the list, then a maintenance pass.
    void startUp() override;
    // The hour and minute boxes show the time of day.
    void pageShown() override;
    void tick() override { memo_tick(); }

    void refresh_memo_list();
    void memo_maintenance();
    void memo_tick();
    void add_memo();
    void load_memo();
    void modify_memo();
    void delete_memo();
    void open_expired_log();

    QString logPath() const;
    int nextDue() const { return m_nextDue; }
    // The log window "过期备忘" while it is open.
    MemoLogWindow* logWindow() const;

signals:
    // A reminder window was opened (tests and the look of the page follow it).
    void reminded(QWidget* reminder);

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void makeControls();
    // Makes the controls when they are still to be made; true when they were made just now.
    bool ensureControls();
    QString tablePath() const;
    void putCurrentTime();
    void clearEditor();
    void fillList(const QList<Record>& memos);
    int selectedRow() const;
    void showReminder(const Record& memo);
    // The memos with a reminder point in (last, now], in time order, for a tick that came late.
    QList<Record> dueInGap(qint64 last, qint64 now) const;
    // The table's rows that stand for the memos reminded of and not yet logged, in the order they
    // were shown.
    QList<int> remindedRows(const QList<Record>& memos) const;
    // The editor's values as a record, or nothing when a value does not fit its field.
    std::optional<Record> editorRecord();
    // False, after saying why, when the editor's time is not ahead of now or not a time at all.
    bool timeAccepted();

    AppContext& m_ctx;
    QComboBox* m_subject = nullptr;
    QDateEdit* m_date = nullptr;
    QLineEdit* m_hour = nullptr;
    QLineEdit* m_minute = nullptr;
    QLineEdit* m_content = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_modify = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_openLog = nullptr;
    QTreeView* m_list = nullptr;
    MemoListModel* m_rows = nullptr;
    QPointer<MemoLogWindow> m_logWindow;
    std::optional<QList<Record>> m_listToShow;  // filled by a pass before the controls were made

    int m_nextDue = -1;       // next_due
    Record m_nextDueMemo;     // next_due_memo
    int m_selectedMemo = -1;  // selected_memo
    Record m_loadedMemo;      // what load_memo put into the editor, for modify to find again
    // Memos already shown by a reminder whose log line is still to be written (the log could not
    // be written); they stay in the table until it can.
    QList<Record> m_reminded;
    QDate m_passDate;        // the day of the last maintenance pass
    qint64 m_lastCheck = 0;  // the second up to which reminder points have been looked at
    bool m_busy = false;     // a pass or reminder is under way (a message box may be open)
};
