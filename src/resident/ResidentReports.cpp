/*
 * Builds the overtime statistics window. The overtime table is read once; if it cannot be opened
 * or read, a warning is shown and the window works on an empty list. The month picker drives a
 * refresh that recomputes the total, the semester chart, the month's list and the title from those
 * records, and the print document is built from the month chosen when it is asked for.
 */
#include "resident/ResidentReports.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "frame/AppContext.h"
#include "frame/ReportList.h"
#include "platform/Clock.h"
#include "platform/Prompter.h"
#include "report/ChartPainter.h"
#include "report/ReportDialog.h"
#include "resident/OvertimeRules.h"
#include "resident/OvertimeSheet.h"
#include "store/Store.h"
#include "workspace/Workspace.h"

namespace residentreports {

ReportDialog* openOvertimeStatistics(AppContext& ctx, QWidget* parent) {
    const QString name = QStringLiteral("加班统计");
    auto* dialog = new ReportDialog(ctx, name, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);

    const QString path = ctx.workspace.overtimeTable();
    const auto table = Table::open(path);
    // Both a table that fails to open and a read that fails end up here as nullopt.
    auto read = table ? table->readAll() : std::nullopt;
    if (!read)
        ctx.prompter.message(Table::unreadableMessage(path), QStringLiteral("提示"),
                             Prompter::Buttons::Ok, Prompter::Icon::Warning);
    const QList<Record> entries = read.value_or(QList<Record>{});

    const QDate today = ctx.clock.now().date();
    // Day 1 of the clock's month; the display format shows only year and month.
    auto* month = new QDateEdit(QDate(today.year(), today.month(), 1), dialog);
    month->setObjectName(name + QStringLiteral("_日期框_月份"));
    month->setDisplayFormat(QStringLiteral("yyyy年M月"));
    month->setCalendarPopup(true);
    auto* label = new QLabel(QStringLiteral("加班表的月份："), dialog);
    label->setBuddy(month);
    auto* totals = new QLabel(dialog);
    totals->setObjectName(name + QStringLiteral("_标签_合计"));
    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(month);
    row->addSpacing(16);
    row->addWidget(totals, 1);

    auto* chart = new ChartView(dialog);
    chart->setObjectName(name + QStringLiteral("_图表_每月加班节数"));
    auto* list = new QTreeWidget(dialog);
    list->setObjectName(name + QStringLiteral("_超级列表框_本月加班"));
    setUpReportList(list);
    list->setHeaderLabels(overtime::listTitles());
    const int widths[] = {40, 100, 56, 80, 70, 120, 40, 100};
    for (int c = 0; c < 8; ++c) list->setColumnWidth(c, widths[c]);

    dialog->body()->addLayout(row);
    dialog->body()->addWidget(chart, 3);
    dialog->body()->addWidget(list, 2);

    // Entries are captured by copy; connecting with the dialog as context ends the connection when
    // the dialog is destroyed.
    auto refresh = [=] {
        const QDate m = month->date();
        const overtime::MonthSheet sheet = overtime::monthSheet(entries, m.year(), m.month());
        totals->setText(QStringLiteral("%1年%2月共 %3 次，合计 %4 节")
                            .arg(m.year())
                            .arg(m.month())
                            .arg(sheet.positions.size())
                            .arg(sheet.periods));
        chart->setChart(overtime::semesterChart(entries, m.year(), m.month()));
        list->clear();
        // positions are indices into entries; the list rows are numbered from 1.
        for (int i = 0; i < sheet.positions.size(); ++i)
            list->addTopLevelItem(
                new QTreeWidgetItem(overtime::listRow(i + 1, entries.at(sheet.positions.at(i)))));
        dialog->setWindowTitle(QStringLiteral("加班统计 - %1年%2月").arg(m.year()).arg(m.month()));
    };
    QObject::connect(month, &QDateEdit::dateChanged, dialog, refresh);
    // Fills the window for the starting month before it is shown.
    refresh();

    // ctx is captured by reference, so it must outlive the dialog; the month and today's date are
    // read each time a document is built.
    dialog->setDocument([&ctx, dialog, entries, month] {
        const QDate m = month->date();
        return overtime::sheetDocument(entries, m.year(), m.month(), dialog->className(),
                                       ctx.clock.now().date());
    });
    dialog->show();
    return dialog;
}

}  // namespace residentreports
