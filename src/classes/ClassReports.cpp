/*
 * Builds two self-deleting report dialogs for a semester: roster printing with a choice of
 * columns, and leave statistics over the whole semester or a date range. Each dialog loads its
 * table once when it opens and hands ReportDialog a callback that builds the printable document
 * from those loaded records when asked. The roster dialog remembers its ticked columns in the
 * config file, saved each time a document is built. The statistics dialog redraws its totals,
 * weekly chart and per-student list whenever the range choice or either date changes.
 */
#include "classes/ClassReports.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "base/DateText.h"
#include "base/ProfileFile.h"
#include "classes/LeaveSummary.h"
#include "classes/LeaveTable.h"
#include "classes/RosterPrint.h"
#include "classes/RosterRules.h"
#include "classes/RosterTable.h"
#include "frame/AppContext.h"
#include "frame/ReportList.h"
#include "platform/Clock.h"
#include "platform/Prompter.h"
#include "report/ChartPainter.h"
#include "report/ReportDialog.h"
#include "workspace/Workspace.h"

namespace classreports {
namespace {
// Section and key in the config file that hold the ticked roster columns as comma-separated
// indexes.
const QString kSection = QStringLiteral("打印");
const QString kColumnsKey = QStringLiteral("花名册列");

void reportUnreadable(AppContext& ctx, const QString& table) {
    ctx.prompter.message(Table::unreadableMessage(table), QStringLiteral("提示"),
                         Prompter::Buttons::Ok, Prompter::Icon::Warning);
}
}  // namespace

ReportDialog* openRosterPrint(AppContext& ctx, const QString& semester, QWidget* parent) {
    const QString name = QStringLiteral("打印花名册");
    auto* dialog = new ReportDialog(ctx, name, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("打印花名册 - %1").arg(semester));

    auto* group = new QGroupBox(QStringLiteral("打印的列："), dialog);
    auto* grid = new QGridLayout(group);
    // The columns ticked last time; every column the first time.
    const QString stored = profile::read(ctx.workspace.configFile(), kSection, kColumnsKey);
    QList<int> ticked;
    // Example: a stored "0,2,5" ticks columns 0, 2 and 5; a missing or empty value ticks every
    // column.
    for (const QString& part : stored.split(u',', Qt::SkipEmptyParts)) ticked << part.toInt();
    if (ticked.isEmpty())
        for (int c = 0; c < roster::kFieldCount; ++c) ticked << c;
    QList<QCheckBox*> boxes;
    for (int c = 0; c < roster::kFieldCount; ++c) {
        auto* box = new QCheckBox(roster::titles().at(c), group);
        box->setObjectName(name + QStringLiteral("_选择框_") + roster::titles().at(c));
        box->setChecked(ticked.contains(c));
        // Five boxes per row: column c goes to row c / 5, cell c % 5, so column 7 sits at row 1,
        // cell 2; the two buttons below take row 3, cells 3 and 4.
        grid->addWidget(box, c / 5, c % 5);
        boxes << box;
    }
    auto* all = new QPushButton(QStringLiteral("全选"), group);
    all->setObjectName(name + QStringLiteral("_超级按钮_全选"));
    auto* none = new QPushButton(QStringLiteral("全不选"), group);
    none->setObjectName(name + QStringLiteral("_超级按钮_全不选"));
    // Auto-default is off so neither button becomes the dialog's Enter-key button.
    for (auto* b : {all, none}) b->setAutoDefault(false);
    QObject::connect(all, &QPushButton::clicked, group, [boxes] {
        for (auto* b : boxes) b->setChecked(true);
    });
    QObject::connect(none, &QPushButton::clicked, group, [boxes] {
        for (auto* b : boxes) b->setChecked(false);
    });
    grid->addWidget(all, 3, 3);
    grid->addWidget(none, 3, 4);

    const QString table = ctx.workspace.rosterTable(semester);
    const auto read = roster::load(table);
    // An unreadable table is reported and the dialog still opens, counting 0 students.
    if (!read) reportUnreadable(ctx, table);
    const QList<Record> records = read.value_or(QList<Record>{});
    auto* count = new QLabel(QStringLiteral("%1学期花名册共 %2 名学生。未勾选任何列时打印全部列；"
                                            "列多时自动横向打印。")
                                 .arg(semester)
                                 .arg(records.size()),
                             dialog);
    count->setObjectName(name + QStringLiteral("_标签_说明"));
    count->setWordWrap(true);
    dialog->body()->addWidget(group);
    dialog->body()->addWidget(count);
    dialog->body()->addStretch(1);
    // The dialog keeps its width and opens no taller than 360 pixels.
    dialog->resize(dialog->width(), std::min(dialog->height(), 360));

    // The ticked columns are read when the document is built, not when the dialog opens; saving an
    // empty selection stores an empty value, so the next dialog ticks every column.
    dialog->setDocument([&ctx, dialog, boxes, records, semester] {
        QList<int> columns;
        QStringList kept;
        for (int c = 0; c < boxes.size(); ++c)
            if (boxes.at(c)->isChecked()) {
                columns << c;
                kept << QString::number(c);
            }
        profile::write(ctx.workspace.configFile(), kSection, kColumnsKey, kept.join(u','));
        return roster::printDocument(records, columns, semester, dialog->className(),
                                     ctx.clock.now().date());
    });
    dialog->show();
    return dialog;
}

ReportDialog* openLeaveStatistics(AppContext& ctx, const QString& semester, QWidget* parent) {
    const QString name = QStringLiteral("请假统计");
    auto* dialog = new ReportDialog(ctx, name, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("请假统计 - %1").arg(semester));

    const QString table = ctx.workspace.leaveTable(semester);
    const auto read = leave::load(table);
    if (!read) reportUnreadable(ctx, table);
    const QList<Record> records = read.value_or(QList<Record>{});

    // The whole-semester range comes from the semester label itself.
    const std::pair<QDate, QDate> semesterRange = leave::semesterDays(semester);
    const QDate first = semesterRange.first, last = semesterRange.second;
    auto* whole = new QRadioButton(QStringLiteral("整个学期"), dialog);
    whole->setObjectName(name + QStringLiteral("_单选框_整个学期"));
    auto* range = new QRadioButton(QStringLiteral("日期范围："), dialog);
    range->setObjectName(name + QStringLiteral("_单选框_日期范围"));
    auto dateBox = [&](const QString& purpose, const QDate& date) {
        auto* box = new QDateEdit(date, dialog);
        box->setObjectName(name + QStringLiteral("_日期框_") + purpose);
        box->setCalendarPopup(true);
        box->setDisplayFormat(QStringLiteral("yyyy年M月d日"));
        return box;
    };
    // A range starts as the running month, the usual question at a month's end.
    const QDate today = ctx.clock.now().date();
    auto* from = dateBox(QStringLiteral("起始日期"), QDate(today.year(), today.month(), 1));
    auto* to = dateBox(QStringLiteral("结束日期"),
                       QDate(today.year(), today.month(), 1).addMonths(1).addDays(-1));
    whole->setChecked(true);
    auto* choice = new QHBoxLayout;
    choice->addWidget(whole);
    choice->addSpacing(12);
    choice->addWidget(range);
    choice->addWidget(from);
    choice->addWidget(new QLabel(QStringLiteral("至"), dialog));
    choice->addWidget(to);
    choice->addStretch(1);

    auto* totals = new QLabel(dialog);
    totals->setObjectName(name + QStringLiteral("_标签_合计"));
    auto* chart = new ChartView(dialog);
    chart->setObjectName(name + QStringLiteral("_图表_每周请假天数"));
    auto* list = new QTreeWidget(dialog);
    list->setObjectName(name + QStringLiteral("_超级列表框_学生汇总"));
    setUpReportList(list);
    list->setHeaderLabels({QStringLiteral("序号"), QStringLiteral("姓名"),
                           QStringLiteral("请假次数"), QStringLiteral("合计天数"),
                           QStringLiteral("合计小时"), QStringLiteral("最多的事由")});
    const int widths[] = {44, 80, 70, 70, 70, 160};
    for (int c = 0; c < 6; ++c) list->setColumnWidth(c, widths[c]);

    dialog->body()->addLayout(choice);
    dialog->body()->addWidget(totals);
    dialog->body()->addWidget(chart, 3);
    dialog->body()->addWidget(list, 2);

    // Picks the semester bounds or the two boxes' dates, read at call time so refresh and printing
    // see the current choice.
    auto days = [whole, from, to, first, last] {
        return whole->isChecked() ? std::pair{first, last} : std::pair{from->date(), to->date()};
    };
    auto refresh = [=] {
        const auto [f, l] = days();
        const leave::Summary s = leave::summarize(records, f, l);
        // A reversed range still yields a summary that feeds the chart and the list below; only
        // the totals line shows the warning instead.
        if (l < f) {
            totals->setText(QStringLiteral("结束日期早于起始日期，请重新选择日期范围。"));
        } else {
            int times = 0;
            for (const auto& line : s.students) times += line.times;
            totals->setText(QStringLiteral("%1至%2：%3 人请假 %4 次，合计 %5 天（%6 小时）")
                                .arg(dateText(f), dateText(l))
                                .arg(s.students.size())
                                .arg(times)
                                .arg(leave::daysText(s.minutes), leave::hoursText(s.minutes)));
        }
        chart->setChart(leave::weekChart(s));
        list->clear();
        for (int i = 0; i < s.students.size(); ++i) {
            const auto& line = s.students.at(i);
            list->addTopLevelItem(
                new QTreeWidgetItem({QString::number(i + 1), line.name, QString::number(line.times),
                                     leave::daysText(line.minutes), leave::hoursText(line.minutes),
                                     line.commonReason}));
        }
        // The date boxes are editable only while "日期范围" is chosen.
        from->setEnabled(!whole->isChecked());
        to->setEnabled(!whole->isChecked());
    };
    // The two radio buttons share a parent and exclude each other, so choosing either toggles
    // whole and this one connection covers both.
    QObject::connect(whole, &QRadioButton::toggled, dialog, refresh);
    QObject::connect(from, &QDateEdit::dateChanged, dialog, refresh);
    QObject::connect(to, &QDateEdit::dateChanged, dialog, refresh);
    // Fills the totals, chart and list once before the dialog is shown.
    refresh();

    // Printing summarizes again with the range chosen at print time, from the records loaded when
    // the dialog opened.
    dialog->setDocument([&ctx, dialog, records, semester, days] {
        const auto [f, l] = days();
        return leave::summaryDocument(records, leave::summarize(records, f, l), semester,
                                      dialog->className(), ctx.clock.now().date());
    });
    dialog->show();
    return dialog;
}

}  // namespace classreports
