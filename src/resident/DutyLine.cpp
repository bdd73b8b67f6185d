#include "resident/DutyLine.h"

#include <QTimer>
#include <algorithm>

#include "base/Semester.h"
#include "calendar/DutyRota.h"
#include "frame/AppContext.h"
#include "platform/Clock.h"
#include "workspace/Workspace.h"

namespace {
// The date is looked at twice a minute: the line is right within half a minute of midnight.
constexpr int kFollowMs = 30000;
}  // namespace

DutyLine::DutyLine(AppContext& ctx, QWidget* parent) : QLabel(parent), m_ctx(ctx) {
    setObjectName(QStringLiteral("常驻窗口_课表_标签_值日"));
    setTextFormat(Qt::PlainText);
    hide();
    m_timer = new QTimer(this);
    m_timer->setInterval(kFollowMs);
    connect(m_timer, &QTimer::timeout, this, &DutyLine::follow);
    m_timer->start();
    refresh();
}

void DutyLine::refresh() {
    const QDate today = m_ctx.clock.now().date();
    m_shown = today;
    const QString semester = rosterSemesters(today).selectedLabel();
    const auto rota = duty::load(m_ctx.workspace.dutyRotaTable(semester));
    m_line =
        rota ? duty::todayLine(*rota, today, duty::schoolCalendar(m_ctx.workspace)) : QString();
    showLine();
    setVisible(!m_line.isEmpty());
}

void DutyLine::showLine() {
    // Where the names do not fit, the group alone ("值日：第2组"); the names are in the tooltip.
    const int room = contentsRect().width();
    QString shown = m_line;
    if (fontMetrics().horizontalAdvance(shown) > room &&
        shown.startsWith(QStringLiteral("今日值日：")))
        shown = shown.mid(2).section(u' ', 0, 0);
    setText(fontMetrics().elidedText(shown, Qt::ElideRight, std::max(40, room)));
    setToolTip(m_line);
}

void DutyLine::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    showLine();
}

void DutyLine::follow() {
    if (m_ctx.clock.now().date() != m_shown) refresh();
}
