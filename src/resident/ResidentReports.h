#pragma once

class QWidget;
class ReportDialog;
struct AppContext;

// The overtime statistics and sheet ("加班统计": the periods of every month of the semester as
// bars, the chosen month's entries and total, printed as the monthly sheet with the grade
// leader's signature line).
namespace residentreports {

// The window deletes itself when closed; it starts at the month of the clock.
ReportDialog* openOvertimeStatistics(AppContext& ctx, QWidget* parent);

}  // namespace residentreports
