/*
 * A page for entering overtime records and listing them from the overtime table file. Each action
 * reads the table afresh through readTable, which reports a table it cannot read and returns
 * nothing, so the action stops. After a successful add, delete or clear, refresh_overtime_list
 * shows all records again. The list's context menu offers a month view, the full list, deleting
 * the selected record, clearing the table after a backup snapshot, exporting what is shown, and
 * opening statistics. m_today moves the date box to the current day when the page is shown and
 * before each add.
 */
#include "resident/OvertimePage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <numeric>
#include <optional>

#include "backup/Backups.h"
#include "frame/AppContext.h"
#include "frame/ColumnFit.h"
#include "frame/ListExport.h"
#include "frame/ReportList.h"
#include "frame/TodayDateBoxes.h"
#include "platform/Clock.h"
#include "platform/Prompter.h"
#include "platform/WindowLayer.h"
#include "resident/OvertimeListModel.h"
#include "resident/ResidentReports.h"
#include "store/FieldFit.h"
#include "workspace/Workspace.h"

namespace {

const QString kExportTitle = QStringLiteral("加班信息");
// One object name per period box, in period order; the array is sized by kPeriodCount.
const char* const kPeriodNames[overtime::kPeriodCount] = {
    "常驻窗口_加班_选择框_第一节", "常驻窗口_加班_选择框_第二节", "常驻窗口_加班_选择框_第三节",
    "常驻窗口_加班_选择框_第四节", "常驻窗口_加班_选择框_第五节", "常驻窗口_加班_选择框_第六节",
    "常驻窗口_加班_选择框_第七节", "常驻窗口_加班_选择框_第八节", "常驻窗口_加班_选择框_晚一",
    "常驻窗口_加班_选择框_晚二",   "常驻窗口_加班_选择框_晚三",   "常驻窗口_加班_选择框_晚四"};

// Wraps one control in a titled group box with tight margins; the box belongs to parent and takes
// the control into its own layout.
QGroupBox* group(const QString& title, QWidget* content, QWidget* parent) {
    auto* box = new QGroupBox(title, parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(6, 2, 6, 4);
    layout->addWidget(content);
    return box;
}

}  // namespace

OvertimePage::OvertimePage(AppContext& ctx, QWidget* parent) : ResidentPage(parent), m_ctx(ctx) {
    m_date = new QDateEdit(m_ctx.clock.now().date(), this);
    m_date->setObjectName(QStringLiteral("常驻窗口_加班_日期框_加班日期"));
    m_date->setCalendarPopup(true);
    m_date->setDisplayFormat(QStringLiteral("yyyy年M月d日"));
    m_today = new TodayDateBoxes(m_ctx.clock, this);
    m_today->add(m_date);

    m_kind = new QComboBox(this);
    m_kind->setObjectName(QStringLiteral("常驻窗口_加班_组合框_加班类型"));
    // The box is editable so a kind that is not listed can be typed; NoInsert keeps typed text out
    // of the list, while currentText still carries it into the record.
    m_kind->setEditable(true);
    m_kind->setInsertPolicy(QComboBox::NoInsert);
    m_kind->addItems(overtime::kindEntries());

    m_students = new QLineEdit(QStringLiteral("全体学生"), this);
    m_students->setObjectName(QStringLiteral("常驻窗口_加班_编辑框_加班辅导学生"));
    m_remark = new QLineEdit(QStringLiteral("备注"), this);
    m_remark->setObjectName(QStringLiteral("常驻窗口_加班_编辑框_加班备注"));

    auto* periods = new QWidget(this);
    auto* periodGrid = new QGridLayout(periods);
    periodGrid->setContentsMargins(0, 0, 0, 0);
    periodGrid->setHorizontalSpacing(8);
    periodGrid->setVerticalSpacing(2);
    const QStringList captions = overtime::periodCaptions();
    for (int i = 0; i < overtime::kPeriodCount; ++i) {
        m_periods[i] = new QCheckBox(captions.at(i), periods);
        m_periods[i]->setObjectName(QString::fromUtf8(kPeriodNames[i]));
        // 第一节 … 第八节 on two rows of four, 晚一 … 晚四 beside them.
        if (i < 8)
            periodGrid->addWidget(m_periods[i], i / 4, i % 4);
        else
            periodGrid->addWidget(m_periods[i], (i - 8) / 2, 4 + (i - 8) % 2);
    }

    m_add = new QPushButton(QStringLiteral("添加"), this);
    m_add->setObjectName(QStringLiteral("常驻窗口_加班_超级按钮_加班_添加"));
    m_add->setAutoDefault(false);
    m_add->setMinimumHeight(48);

    m_rows = new OvertimeListModel(this);
    m_list = new QTreeView(this);
    m_list->setModel(m_rows);
    m_list->setObjectName(QStringLiteral("常驻窗口_加班_超级列表框_加班列表"));
    setUpReportList(m_list);
    // Eight starting widths, one for each model column.
    new ColumnFit(m_list, {40, 100, 56, 70, 70, 110, 40, 80});
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);

    m_menu = new QMenu(QStringLiteral("加班"), this);
    m_menu->setObjectName(QStringLiteral("加班"));
    connect(m_menu->addAction(QStringLiteral("月加班")), &QAction::triggered, this,
            &OvertimePage::month_view);
    connect(m_menu->addAction(QStringLiteral("显示所全部")), &QAction::triggered, this,
            &OvertimePage::refresh_overtime_list);
    connect(m_menu->addAction(QStringLiteral("删除")), &QAction::triggered, this,
            &OvertimePage::delete_overtime);
    connect(m_menu->addAction(QStringLiteral("清空加班")), &QAction::triggered, this,
            &OvertimePage::clear_overtime);
    connect(m_menu->addAction(QStringLiteral("导出加班")), &QAction::triggered, this,
            &OvertimePage::export_overtime);
    // The month's sheet with the semester's chart: statistics on screen, the sheet on paper.
    m_menu->addSeparator();
    for (const QString& caption : {QStringLiteral("统计"), QStringLiteral("打印加班表")})
        connect(m_menu->addAction(caption), &QAction::triggered, this, [this] {
            windowlayer::setAlwaysOnTop(window(), false);
            residentreports::openOvertimeStatistics(m_ctx, window());
        });
    connect(m_list, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { m_menu->popup(m_list->viewport()->mapToGlobal(at)); });

    auto* top = new QHBoxLayout;
    top->addWidget(group(QStringLiteral("日期："), m_date, this));
    top->addWidget(group(QStringLiteral("加班类型："), m_kind, this));
    top->addWidget(group(QStringLiteral("学生"), m_students, this), 1);
    top->addWidget(group(QStringLiteral("备注："), m_remark, this), 1);

    auto* middle = new QHBoxLayout;
    middle->addWidget(group(QStringLiteral("上课节次："), periods, this), 1);
    middle->addWidget(m_add);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addLayout(top);
    layout->addLayout(middle);
    layout->addWidget(m_list, 1);

    connect(m_add, &QPushButton::clicked, this, &OvertimePage::add_overtime);
}

QString OvertimePage::tablePath() const {
    return m_ctx.workspace.overtimeTable();
}

void OvertimePage::startUp() {
    // Starts with the first kind selected and the full list shown.
    m_kind->setCurrentIndex(0);
    refresh_overtime_list();
}

void OvertimePage::pageShown() {
    m_today->follow();
}

std::optional<QList<Record>> OvertimePage::readTable() {
    const auto table = Table::open(tablePath());
    auto read = table ? table->readAll() : std::nullopt;
    // A missing or unreadable table gives one message and nothing back, so each caller simply
    // returns.
    if (!read) m_ctx.prompter.message(Table::unreadableMessage(tablePath()));
    return read;
}

void OvertimePage::reportUnwritable(const QString& what) {
    m_ctx.prompter.message(QStringLiteral("加班记录没有%1：加班表“%2”无法写入。")
                               .arg(what, QDir::toNativeSeparators(tablePath())));
}

void OvertimePage::refresh_overtime_list() {
    auto read = readTable();
    if (!read) return;
    QList<Record> entries = std::move(*read);
    QList<int> all(entries.size());
    // All records in table order: positions 0, 1, 2 and so on.
    std::iota(all.begin(), all.end(), 0);
    m_rows->show(std::move(entries), std::move(all));
}

int OvertimePage::selectedRow() const {
    const QModelIndexList rows = m_list->selectionModel()->selectedRows();
    // Only the first selected row counts, and -1 means no selection, which position turns into 0.
    return rows.isEmpty() ? -1 : rows.first().row();
}

void OvertimePage::month_view() {
    const std::optional<QString> answer =
        m_ctx.prompter.input(QStringLiteral("查看月加班记录"),
                             QStringLiteral("请输入一个月份如：12"), QStringLiteral("1"));
    if (!answer) return;
    bool ok = false;
    // Surrounding spaces are accepted, so " 12" gives 12, while "" or non-digits are refused. The
    // month's range is left to ofMonth.
    const int month = answer->trimmed().toInt(&ok);
    if (!ok) {
        m_ctx.prompter.message(
            QStringLiteral("“%1”不是一个整数，请输入一个月份如：12").arg(*answer));
        return;
    }
    auto read = readTable();
    if (!read) return;
    QList<Record> entries = std::move(*read);
    // The model keeps all records and shows only the month's positions, so delete still reaches
    // the right record.
    QList<int> shown = overtime::ofMonth(entries, month);
    m_rows->show(std::move(entries), std::move(shown));
}

void OvertimePage::add_overtime() {
    // A page left open overnight enters today's date unless the teacher picked another.
    m_today->follow();
    std::array<bool, overtime::kPeriodCount> ticked{};
    for (int i = 0; i < overtime::kPeriodCount; ++i) ticked[i] = m_periods[i]->isChecked();
    const Record entry = overtime::make(m_date->date(), m_kind->currentText(), ticked,
                                        m_students->text(), m_remark->text());
    QString tooLong;
    // Checked before the table is touched, so an entry too long for a field writes nothing;
    // tooLong holds the message to show.
    if (fieldfit::firstOverLimit(schemas::overtime(), entry, &tooLong) >= 0) {
        m_ctx.prompter.message(tooLong);
        return;
    }
    if (!QFileInfo::exists(tablePath())) {
        // The first add creates the folder and an empty table with the overtime schema.
        QDir().mkpath(QFileInfo(tablePath()).path());
        Table::create(tablePath(), schemas::overtime());
    }
    const auto table = Table::open(tablePath());
    // A table whose records cannot be read gets nothing written on top of them.
    if (!table || !table->readable()) {
        m_ctx.prompter.message(Table::unreadableMessage(tablePath()));
        return;
    }
    if (!table->append(entry)) {
        reportUnwritable(QStringLiteral("保存"));
        return;
    }
    // After saving, the list shows all records again, even if a month view was on.
    refresh_overtime_list();
    resetEntry();
}

void OvertimePage::resetEntry() {
    m_today->setToday(m_date);
    m_kind->setCurrentIndex(0);
    // The students text is kept for the next entry; the date, kind, periods and remark are reset.
    for (QCheckBox* box : m_periods) box->setChecked(false);
    m_remark->clear();
}

void OvertimePage::delete_overtime() {
    const int position = m_rows->position(selectedRow());
    // 0 means no row is selected.
    if (position <= 0) return;
    const auto read = readTable();
    if (!read) return;
    // The table is read again, and a position past its current end does nothing.
    if (position > read->size()) return;
    const Record& doomed = read->at(position - 1);
    auto field = [&doomed](int f) { return doomed.value(f).toString(); };
    const QString question =
        QStringLiteral("确定要删除%1（%2，%3，%4节）的加班记录吗？删除后无法恢复！")
            .arg(field(overtime::Day), field(overtime::Weekday), field(overtime::Kind),
                 field(overtime::Count));
    // Cancel is the default answer, and any answer other than Ok keeps the record.
    if (m_ctx.prompter.ask(question, Prompter::kDefaultTitle, Prompter::Buttons::OkCancel,
                           Prompter::Answer::Cancel) != Prompter::Answer::Ok)
        return;
    const auto table = Table::open(tablePath());
    // remove takes the same 1-based position that the model gave.
    if (!table || !table->remove(position)) {
        reportUnwritable(QStringLiteral("删除"));
        return;
    }
    refresh_overtime_list();
}

void OvertimePage::clear_overtime() {
    // Nothing is cleared out of a table that cannot be read: it may still be restored.
    const auto read = readTable();
    if (!read) return;
    // An empty table gets a message instead of the question.
    if (read->isEmpty()) {
        m_ctx.prompter.message(QStringLiteral("没有加班记录，不需要清空。"));
        return;
    }
    const QString question =
        QStringLiteral("确定要清空加班记录？全部%1条加班记录都将删除，清空后无法恢复！")
            .arg(read->size());
    if (m_ctx.prompter.ask(question, Prompter::kDefaultTitle, Prompter::Buttons::OkCancel,
                           Prompter::Answer::Cancel) != Prompter::Answer::Ok)
        return;
    // The snapshot is taken after the user agrees and before the table is touched.
    backup::snapshotBefore(m_ctx.backups, backup::Reason::ClearOvertime);
    const auto table = Table::open(tablePath());
    if (!table || !table->clear()) {
        reportUnwritable(QStringLiteral("清空"));
        return;
    }
    refresh_overtime_list();
}

void OvertimePage::export_overtime() {
    // The save dialog must not hide behind a window that stays on top.
    windowlayer::setAlwaysOnTop(window(), false);
    const QString path = listexport::chooseTarget(m_ctx, kExportTitle);
    // Nothing is written for an empty path.
    if (path.isEmpty()) return;
    // Copied after the dialog: the workbook holds what the list shows when the user commits.
    listexport::write(m_ctx, this, path, m_rows->snapshot(kExportTitle));
}
