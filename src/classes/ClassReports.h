#pragma once

#include <QString>

class QWidget;
class ReportDialog;
struct AppContext;

// The printable documents of class management, each in its window: the roster of a semester with
// the columns the teacher ticks, and the leave statistics ("统计": per student, per week, a chart)
// of a semester or a range of days, printed as the leave summary.
namespace classreports {

// "打印花名册" for the roster of `semester`. The window deletes itself when closed.
ReportDialog* openRosterPrint(AppContext& ctx, const QString& semester, QWidget* parent);
// "请假统计" for the leave table of `semester`.
ReportDialog* openLeaveStatistics(AppContext& ctx, const QString& semester, QWidget* parent);

}  // namespace classreports
