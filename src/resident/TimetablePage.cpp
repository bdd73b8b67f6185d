#include "resident/TimetablePage.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "base/DateText.h"
#include "base/FsHelpers.h"
#include "base/ProfileFile.h"
#include "base/Semester.h"
#include "frame/AppContext.h"
#include "frame/ShellOpen.h"
#include "platform/Clock.h"
#include "platform/Prompter.h"
#include "platform/Shell.h"
#include "platform/WindowLayer.h"
#include "report/ReportDialog.h"
#include "report/ReportRunner.h"
#include "resident/CalendarDialogs.h"
#include "resident/PeriodReminders.h"
#include "resident/TimetablePrint.h"
#include "store/Store.h"
#include "workbook/Workbook.h"
#include "workbook/WorkbookQueue.h"
#include "workspace/Workspace.h"

using namespace timetable;

namespace {
const QString kSection = QStringLiteral("课表");
const QString kSeasonKey = QStringLiteral("作息季节");
const QString kStartupKey = QStringLiteral("启动课表");

constexpr int kRowHeight = 24;
constexpr int kColumnWidth = 60;
constexpr int kTimeColumnWidth = 100;
// Header cells the highlight leaves alone.
const QColor kHeaderBackground(236, 236, 236);

// A font whose line (ascent plus descent) is `height` pixels tall: what a font height means to the
// Windows grid this page grew up on, so 22 still fits a 24-pixel row.
QFont fontOfHeight(QFont font, int height) {
    font.setPixelSize(height);
    const int line = QFontMetrics(font).height();
    if (line > 0 && line != height) font.setPixelSize(qMax(1, height * height / line));
    return font;
}

// A time such as "14:10-14:50" at the marked period's height is wider than its column. The cell
// keeps its font; only the drawing shrinks text that would otherwise be cut off at both ends.
class FitTextDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        const int room = option->rect.width() - 4;
        const int width = option->fontMetrics.horizontalAdvance(option->text);
        if (room <= 0 || width <= room) return;
        QFont font = option->font;
        if (font.pixelSize() > 0)
            font.setPixelSize(qMax(1, font.pixelSize() * room / width));
        else
            font.setPointSizeF(qMax(1.0, font.pointSizeF() * room / width));
        option->font = font;
        option->fontMetrics = QFontMetrics(font);
    }
};

QPushButton* makeButton(const QString& name, const QString& caption, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setAutoDefault(false);
    return button;
}
}  // namespace

TimetablePage::TimetablePage(AppContext& ctx, QWidget* parent) : ResidentPage(parent), m_ctx(ctx) {
    m_grid = new QTableWidget(kGridRows, kGridColumns, this);
    m_grid->setObjectName(QStringLiteral("常驻窗口_课表_高级表格"));
    m_grid->setItemDelegate(new FitTextDelegate(m_grid));
    m_grid->horizontalHeader()->hide();
    m_grid->verticalHeader()->hide();
    m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionMode(QAbstractItemView::NoSelection);
    m_grid->setFocusPolicy(Qt::NoFocus);
    m_grid->setWordWrap(false);
    m_grid->setTextElideMode(Qt::ElideNone);
    m_grid->horizontalHeader()->setMinimumSectionSize(1);
    m_grid->verticalHeader()->setMinimumSectionSize(1);
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    for (int r = 0; r < kGridRows; ++r) m_grid->setRowHeight(r, kRowHeight);
    for (int c = 0; c < kGridColumns; ++c)
        m_grid->setColumnWidth(c, c == 1 ? kTimeColumnWidth : kColumnWidth);
    const int frame = 2 * m_grid->frameWidth();
    m_grid->setFixedSize(kTimeColumnWidth + (kGridColumns - 1) * kColumnWidth + frame,
                         kGridRows * kRowHeight + frame);

    m_font18 = fontOfHeight(m_grid->font(), 18);
    m_font22 = fontOfHeight(m_grid->font(), 22);

    m_names = new QComboBox(this);
    m_names->setObjectName(QStringLiteral("常驻窗口_课表_组合框_课表名"));
    m_names->setMinimumContentsLength(6);
    m_names->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    auto* namesLabel = new QLabel(QStringLiteral("当前课表："), this);
    namesLabel->setBuddy(m_names);

    m_load =
        makeButton(QStringLiteral("常驻窗口_课表_超级按钮_加载"), QStringLiteral("加载"), this);
    m_edit =
        makeButton(QStringLiteral("常驻窗口_课表_超级按钮_修改课表"), QStringLiteral("修改"), this);
    m_new =
        makeButton(QStringLiteral("常驻窗口_课表_超级按钮_新增课表"), QStringLiteral("新增"), this);
    m_summer = makeButton(QStringLiteral("常驻窗口_课表_超级按钮_夏季"), kSummer, this);
    m_winter = makeButton(QStringLiteral("常驻窗口_课表_超级按钮_冬季"), kWinter, this);
    m_editTimes = makeButton(QStringLiteral("常驻窗口_课表_超级按钮_修改时间"),
                             QStringLiteral("修改时间"), this);
    // Styles want 80 pixels for any push button; the row must fit under a 580-pixel grid.
    for (QPushButton* b : {m_load, m_edit, m_new, m_summer, m_winter}) b->setFixedWidth(50);
    m_editTimes->setFixedWidth(76);
    m_load->setToolTip(QStringLiteral("在表格中显示所选课表"));
    m_edit->setToolTip(QStringLiteral("用表格软件修改所选课表，关闭后自动重新加载"));
    m_new->setToolTip(QStringLiteral("由默认课表新建一张课表"));
    m_editTimes->setToolTip(QStringLiteral("用表格软件修改夏季和冬季的作息时间"));

    auto* controls = new QHBoxLayout;
    controls->setSpacing(4);
    controls->addWidget(namesLabel);
    controls->addWidget(m_names, 1);
    controls->addWidget(m_load);
    controls->addWidget(m_edit);
    controls->addWidget(m_new);
    controls->addSpacing(12);
    controls->addWidget(m_summer);
    controls->addWidget(m_winter);
    controls->addWidget(m_editTimes);

    // What the page is waiting for, or what to do first. The window has no room below the grid,
    // so the note lies over the middle of the grid, where the lessons it speaks of would be; it is
    // hidden while there is nothing to say.
    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("常驻窗口_课表_标签_提示"));
    m_note->setAlignment(Qt::AlignCenter);
    m_note->setFrameShape(QFrame::StyledPanel);
    m_note->setAutoFillBackground(true);
    m_note->setMargin(8);
    m_note->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_note->hide();
    auto* gridArea = new QGridLayout;
    gridArea->setContentsMargins(0, 0, 0, 0);
    gridArea->addWidget(m_grid, 0, 0, Qt::AlignHCenter);
    gridArea->addWidget(m_note, 0, 0, Qt::AlignCenter);

    // The grid and its row of buttons fill the window: printing is one more button whose menu
    // holds "打印课表" and "课表导出PDF".
    m_print = new QPushButton(QStringLiteral("打印"), this);
    m_print->setObjectName(QStringLiteral("常驻窗口_课表_超级按钮_打印"));
    m_print->setAutoDefault(false);
    m_print->setFixedWidth(50);
    m_print->setToolTip(QStringLiteral("打印本周课表和作息时间（A4横向），或保存为PDF"));
    auto* printMenu = new QMenu(m_print);
    printMenu->setObjectName(QStringLiteral("常驻窗口_课表_菜单_打印"));
    printMenu->addAction(QStringLiteral("打印课表"), this, &TimetablePage::printTimetable);
    printMenu->addAction(QStringLiteral("课表导出PDF"), this, &TimetablePage::exportTimetablePdf);
    m_print->setMenu(printMenu);
    m_report = new ReportRunner(ctx, this);
    connect(m_report, &ReportRunner::busyChanged, this,
            [this](bool busy) { m_print->setEnabled(!busy); });
    controls->addWidget(m_print);

    // The window shows this beside its tabs: the week of a rotating timetable, the season that
    // applies, and the "日程" menu with the calendar's windows. The grid and its row of buttons
    // fill the page, so this is the one place left for them.
    m_corner = new QWidget(this);
    m_corner->setObjectName(QStringLiteral("常驻窗口_课表_日程栏"));
    m_dayLine = new QLabel(m_corner);
    m_dayLine->setObjectName(QStringLiteral("常驻窗口_课表_标签_日程"));
    m_dayLine->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // As wide as its text where the tabs leave room, narrower (cut, the tooltip whole) where a
    // skin's tabs take more.
    m_dayLine->setMinimumWidth(1);
    m_calendarButton = new QToolButton(m_corner);
    m_calendarButton->setObjectName(QStringLiteral("常驻窗口_课表_超级按钮_日程"));
    m_calendarButton->setText(QStringLiteral("日程"));
    m_calendarButton->setToolTip(QStringLiteral("调课、节假日、作息设置"));
    m_calendarButton->setPopupMode(QToolButton::InstantPopup);
    m_calendarButton->setAutoRaise(true);
    m_calendarMenu = new QMenu(m_calendarButton);
    m_calendarMenu->setObjectName(QStringLiteral("常驻窗口_课表_菜单_日程"));
    m_calendarMenu->addAction(QStringLiteral("调课"), this, &TimetablePage::open_swaps)
        ->setObjectName(QStringLiteral("常驻窗口_课表_菜单项_调课"));
    m_calendarMenu->addAction(QStringLiteral("节假日"), this, &TimetablePage::open_holidays)
        ->setObjectName(QStringLiteral("常驻窗口_课表_菜单项_节假日"));
    m_calendarMenu
        ->addAction(QStringLiteral("作息设置"), this, &TimetablePage::open_schedule_settings)
        ->setObjectName(QStringLiteral("常驻窗口_课表_菜单项_作息设置"));
    m_calendarButton->setMenu(m_calendarMenu);
    auto* cornerLayout = new QHBoxLayout(m_corner);
    cornerLayout->setContentsMargins(0, 0, 2, 0);
    cornerLayout->setSpacing(6);
    cornerLayout->addWidget(m_dayLine, 1);
    cornerLayout->addWidget(m_calendarButton);
    // The tab widget gives it the room right of the tabs, up to what it asks for.
    m_corner->setMaximumWidth(330);
    // Shown by the window beside its tabs; a page on its own keeps it out of the grid's way.
    m_corner->hide();
    // Period reminders: the settings open from here; the page's tick drives them.
    m_reminders = new PeriodReminders(
        ctx, [this](const QDate& d) { return reminderDay(d); }, this);
    m_reminders->addButtonOver(m_grid, QSize(kColumnWidth, kRowHeight));

    auto* layout = new QVBoxLayout(this);
    // The grid is 580 pixels wide and the page little more: no room for side margins.
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(4);
    layout->addLayout(gridArea);
    layout->addLayout(controls);
    layout->addStretch(1);

    connect(m_summer, &QPushButton::clicked, this, [this] { choose_season(Season::Summer); });
    connect(m_winter, &QPushButton::clicked, this, [this] { choose_season(Season::Winter); });
    connect(m_editTimes, &QPushButton::clicked, this, &TimetablePage::edit_schedule);
    connect(m_load, &QPushButton::clicked, this, &TimetablePage::load_timetable);
    connect(m_edit, &QPushButton::clicked, this, &TimetablePage::edit_timetable);
    connect(m_new, &QPushButton::clicked, this, &TimetablePage::new_timetable);
}

// ---- paths and settings ----

QString TimetablePage::configFile() const {
    return m_ctx.workspace.configFile();
}

// Without a work folder (its window closed unsaved) there is no path at all, rather than one
// below the file-system root.
QString TimetablePage::scheduleWorkbookPath() const {
    const QString area = m_ctx.workspace.settingsArea();
    return area.isEmpty() ? QString() : area + QStringLiteral("/课表设置/作息/作息时间.xlsx");
}

QString TimetablePage::timetableFolder() const {
    const QString area = m_ctx.workspace.settingsArea();
    return area.isEmpty() ? QString() : area + QStringLiteral("/课表设置/课表");
}

QString TimetablePage::timetablePath(const QString& name) const {
    return timetableFolder() + u'/' + name + QStringLiteral(".xlsx");
}

Season TimetablePage::appliedSeason() const {
    // The applied season's button is the disabled one.
    return m_summer->isEnabled() ? Season::Winter : Season::Summer;
}

void TimetablePage::saveSettings() {
    profile::write(configFile(), kSection, kStartupKey, m_names->currentText());
    profile::write(configFile(), kSection, kSeasonKey, seasonSetting(appliedSeason()));
}

// ---- start-up ----

void TimetablePage::startUp() {
    build_grid();
    m_lessons = {};
    m_schedule = {};
    m_bounds = {};
    m_variants.clear();
    reload_calendar();
    // The season follows the date when the teacher asked for that, and is stored as today's.
    const QString season = profile::read(configFile(), kSection, kSeasonKey);
    m_shownDate = m_ctx.clock.now().date();
    apply_season(m_calendar.seasonOn(m_shownDate, seasonFromSetting(season)));
    show_week();
    // Through the workbook queue, like the timetable below: the window shows at once, and the
    // times follow as soon as the schedule is read.
    read_schedule();
    refresh_timetable_list();
    selectStartupTimetable();
    // Through the workbook queue like every other reload: a huge or hostile workbook named as the
    // startup timetable must not hold up the window's creation. The lessons arrive a moment later.
    load_timetable();
    m_grid->setEnabled(false);
    // Show the highlight at once instead of a second later.
    track_period();
}

void TimetablePage::selectStartupTimetable() {
    const QString startup = profile::read(configFile(), kSection, kStartupKey);
    if (!startup.isEmpty())
        m_names->setCurrentIndex(
            m_names->findText(startup, Qt::MatchExactly | Qt::MatchCaseSensitive));
    else if (m_names->count() > 0)
        m_names->setCurrentIndex(0);
}

void TimetablePage::build_grid() {
    const QStringList& header = headerTexts();
    const QStringList& periods = periodNames();
    for (int r = 0; r < kGridRows; ++r) {
        for (int c = 0; c < kGridColumns; ++c) {
            auto* item = m_grid->item(r, c);
            if (!item) {
                item = new QTableWidgetItem;
                item->setFlags(Qt::ItemIsEnabled);
                item->setTextAlignment(Qt::AlignCenter);
                m_grid->setItem(r, c, item);
            }
            if (r == 0)
                item->setText(header[c]);
            else if (c == 0)
                item->setText(periods[r - 1]);
            else
                item->setText(QString());
            m_painted[r][c].reset();
            // The plain look, before the first tick marks anything.
            paintCell(r, c, cellStyle(r, c, PeriodState{-1, false}, -1));
        }
    }
    m_todayColumn = timetable::todayColumn(m_ctx.clock.now().date().dayOfWeek());
    m_state = {};
    m_paintedState.reset();
}

// ---- workbooks ----

void TimetablePage::reportUnreadable(const QString& path, const workbook::ReadResult& result) {
    QString text = result.error;
    const QString shown = QDir::toNativeSeparators(path);
    if (!text.contains(QFileInfo(path).fileName()))
        text = QStringLiteral("无法读取工作簿“%1”：%2").arg(shown, result.error);
    m_ctx.prompter.message(text);
}

void TimetablePage::read_schedule() {
    const QString path = scheduleWorkbookPath();
    if (path.isEmpty()) {
        m_schedule = {};
        return;
    }
    m_ctx.workbooks.submit<workbook::ReadResult>(
        this,
        [path] {
            // A schedule workbook that went missing comes back as the empty template, as the
            // first run left it; only a damaged one is worth a message.
            if (!QFileInfo::exists(path))
                workbook::writeEmbedded(workbook::Embedded::Schedule, path);
            return workbook::readFirstSheet(path, scheduleLimits());
        },
        [this, path](workbook::ReadResult result) {
            // Back on the GUI thread: the grid and the texts change between two ticks, never
            // during one.
            if (!result.ok()) {
                reportUnreadable(path, result);
            } else if (const QString problem = periodRowProblem(result.grid, kScheduleFirstRow,
                                                                QFileInfo(path).fileName());
                       !problem.isEmpty()) {
                // Times shifted by a row would mark the wrong period: the old ones stay.
                m_ctx.prompter.message(problem);
                emit scheduleTimesRefreshed();
                return;
            }
            // An unreadable workbook gives an empty grid, so every time counts as empty.
            m_schedule = readSchedule(result.grid);
            showScheduleTimes(appliedSeason());
            // The highlight follows the new times at once, not only after a season button.
            compute_bounds(appliedSeason());
            track_period();
            emit scheduleTimesRefreshed();
        });
}

void TimetablePage::compute_bounds(Season season) {
    m_bounds = computeBounds(m_schedule, season);
    // A holiday marks no period at all.
    if (m_calendar.isHoliday(m_ctx.clock.now().date())) m_bounds = {};
}

void TimetablePage::showScheduleTimes(Season season) {
    for (int k = 1; k <= kPeriods; ++k)
        m_grid->item(k, 1)->setText(timeText(m_schedule, k, season));
}

void TimetablePage::apply_season(Season season) {
    profile::write(configFile(), kSection, kSeasonKey, seasonSetting(season));
    m_summer->setEnabled(season != Season::Summer);
    m_winter->setEnabled(season != Season::Winter);
    showScheduleTimes(season);
    compute_bounds(season);
    showDayLine();
}

void TimetablePage::choose_season(Season season) {
    const QDate today = m_ctx.clock.now().date();
    calendar::SeasonRule& rule = m_calendar.season;
    if (rule.byDate) {
        // The date's own season needs no choice by hand; the other one holds until the range
        // changes season next.
        if (season == calendar::seasonByDate(rule, today)) {
            rule.manual.reset();
            rule.manualUntil = {};
        } else {
            rule.manual = season;
            rule.manualUntil = calendar::nextBoundary(rule, today);
        }
        if (!calendar::writeSeasonRule(configFile(), rule))
            m_ctx.prompter.message(
                QStringLiteral("无法保存设置到“%1”，请检查磁盘空间。").arg(configFile()));
    }
    apply_season(season);
    track_period();
}

void TimetablePage::refresh_timetable_list() {
    m_names->clear();
    const QStringList files =
        fs::listFiles(timetableFolder(), QStringLiteral("*.xlsx"), false, false);
    m_names->addItems(timetableNames(files));
    m_names->setCurrentIndex(-1);
    showNote();
}

void TimetablePage::showNote() {
    if (!m_waitingFor.isEmpty())
        m_note->setText(QStringLiteral("正在等待关闭《%1》").arg(m_waitingFor));
    else if (m_names->count() == 0 && !timetableFolder().isEmpty())
        m_note->setText(QStringLiteral("点击 新增 建立课表"));
    else
        m_note->clear();
    m_note->setVisible(!m_note->text().isEmpty());
}

void TimetablePage::showLessons(const QString& path, const workbook::SheetsResult& result) {
    if (!result.ok()) {
        reportUnreadable(path, {{}, result.error});
        // An unreadable workbook shows empty cells.
        m_variants.clear();
    } else {
        QString problem;
        QList<LessonTexts> variants =
            calendar::weekVariants(result, QFileInfo(path).fileName(), &problem);
        if (!problem.isEmpty()) {
            // Lessons shifted by a row would put every later lesson in the wrong period.
            m_ctx.prompter.message(problem);
            return;
        }
        m_variants = std::move(variants);
    }
    show_week();
}

void TimetablePage::load_timetable() {
    const QString name = m_names->currentText();
    if (name.isEmpty() || timetableFolder().isEmpty()) return;
    const QString path = timetablePath(name);
    m_ctx.workbooks.submit<workbook::SheetsResult>(
        this,
        [path] { return workbook::readSheets(path, timetableLimits(), calendar::kMaxWeeks + 1); },
        [this, path](workbook::SheetsResult result) {
            showLessons(path, result);
            emit timetableLoaded();
        });
}

void TimetablePage::refresh_schedule_times() {
    read_schedule();
}

// ---- editing ----

bool TimetablePage::openForEditing(const QString& path) {
    if (m_ctx.shell.open(path)) return true;
    if (QFileInfo(path).isFile()) shellopen::reportNoProgram(m_ctx, path);
    return false;
}

void TimetablePage::wait_until_unlocked(UnlockWait::PathFn path, std::function<void()> then,
                                        bool opened) {
    UnlockWait::Options options = m_waitOptions;
    // Nothing was started that could lock the file, so there is nothing to wait for.
    if (!opened) options.graceTests = 0;
    // The page says what it waits for, so a teacher who left the workbook open knows why the
    // timetable has not changed yet.
    const QString file = QFileInfo(path()).fileName();
    m_waitingFor = file;
    showNote();
    UnlockWait::start(
        this, std::move(path),
        [this, file, then = std::move(then)] {
            if (m_waitingFor == file) m_waitingFor.clear();
            showNote();
            if (then) then();
        },
        options);
}

void TimetablePage::edit_timetable() {
    const QString name = m_names->currentText();
    if (name.isEmpty()) return;
    const bool opened = openForEditing(timetablePath(name));
    wait_until_unlocked([this] { return timetablePath(m_names->currentText()); },
                        [this] { load_timetable(); }, opened);
}

void TimetablePage::new_timetable() {
    if (timetableFolder().isEmpty()) return;
    const std::optional<QString> entered =
        m_ctx.prompter.input(QStringLiteral("新增课表"), QStringLiteral("请输入新增课表名称"),
                             QStringLiteral("新增课表"));
    if (!entered || entered->trimmed().isEmpty()) return;
    // From here on the name is used as typed, blanks included.
    const QString name = *entered;
    if (!isValidTimetableName(name)) {
        m_ctx.prompter.message(QStringLiteral("无效的名称！"));
        return;
    }
    const QString target = timetablePath(name);
    // The list is only as fresh as its last refresh: a workbook put into the folder since then,
    // or one whose name differs only in letter case on a file system that ignores case, is a
    // timetable all the same and must never be replaced by the empty template.
    if (m_names->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0 ||
        QFileInfo::exists(target)) {
        m_ctx.prompter.message(QStringLiteral("已经存在此课表！"), QStringLiteral("信息："));
        return;
    }
    // The template is restored when it went missing, so "新增" keeps working.
    const QString templatePath =
        m_ctx.workspace.program(QStringLiteral("系统设置/课表/默认课表.xlsx"));
    QString why;
    if (!QFileInfo(templatePath).isFile() &&
        !workbook::writeEmbedded(workbook::Embedded::DefaultTimetable, templatePath, &why)) {
        m_ctx.prompter.message(QStringLiteral("无法创建课表文件“%1”。\n%2")
                                   .arg(QDir::toNativeSeparators(target), why));
        return;
    }
    fs::makePath(timetableFolder());
    const int weeks = m_calendar.rotation.weeks;
    if (weeks > 1) {
        // A rotating timetable: one sheet per week ("第1周", "第2周", ...), each starting as the
        // template's.
        const workbook::ReadResult templ =
            workbook::readFirstSheet(templatePath, timetableLimits());
        if (!templ.ok() || !workbook::writeTimetableWeeks(target, templ.grid, weeks, &why)) {
            m_ctx.prompter.message(
                QStringLiteral("无法创建课表文件“%1”。\n%2")
                    .arg(QDir::toNativeSeparators(target), templ.ok() ? why : templ.error));
            return;
        }
    } else if (!fs::copyFile(templatePath, target, true) || !QFileInfo(target).isFile()) {
        m_ctx.prompter.message(
            QStringLiteral("无法创建课表文件“%1”。").arg(QDir::toNativeSeparators(target)));
        return;
    }
    const bool opened = openForEditing(target);
    wait_until_unlocked([target] { return target; }, [this] { refresh_timetable_list(); }, opened);
}

void TimetablePage::edit_schedule() {
    const QString path = scheduleWorkbookPath();
    if (path.isEmpty()) return;
    // A deleted schedule workbook comes back as the empty template, so there is something to edit.
    if (!QFileInfo(path).isFile()) workbook::writeEmbedded(workbook::Embedded::Schedule, path);
    const bool opened = openForEditing(path);
    wait_until_unlocked([path] { return path; }, [this] { refresh_schedule_times(); }, opened);
}

// ---- the highlight ----

void TimetablePage::paintCell(int row, int column, const CellStyle& style) {
    auto& painted = m_painted[row][column];
    if (painted == style) return;
    painted = style;
    QTableWidgetItem* item = m_grid->item(row, column);
    const QColor background =
        style.background ? QColor(style.background->r, style.background->g, style.background->b)
                         : kHeaderBackground;
    item->setBackground(background);
    item->setForeground(QColor(style.text.r, style.text.g, style.text.b));
    if (!style.fontHeight)
        item->setFont(m_grid->font());
    else
        item->setFont(*style.fontHeight == 22   ? m_font22
                      : *style.fontHeight == 18 ? m_font18
                                                : fontOfHeight(m_grid->font(), *style.fontHeight));
}

void TimetablePage::track_period() {
    const QDateTime clockNow = m_ctx.clock.now();
    // A program left running overnight marks the new day: its season, its week, its swaps. One
    // date comparison per tick; the rest only when the date changed.
    if (clockNow.date() != m_shownDate) startDay(clockNow.date());
    const QTime t = clockNow.time();
    const int now = t.hour() * 3600 + t.minute() * 60 + t.second();
    m_state = trackPeriod(m_bounds, now, m_state);
    // Nothing to repaint while the same period stays marked: an idle page costs nothing.
    if (m_paintedState == m_state) return;
    m_paintedState = m_state;
    for (int r = 0; r < kGridRows; ++r)
        for (int c = 0; c < kGridColumns; ++c) paintCell(r, c, styleAt(r, c));
}

CellStyle TimetablePage::styleAt(int row, int column) const {
    return calendar::markCell(cellStyle(row, column, m_state, m_todayColumn), m_marks[row][column],
                              row == m_state.row && column == m_todayColumn && row >= 1);
}

void TimetablePage::startDay(const QDate& date) {
    m_shownDate = date;
    // Entries made for the new day by another window of the program count too.
    reload_calendar();
    apply_season(m_calendar.seasonOn(date, appliedSeason()));
    show_week();
}

// ---- the school calendar ----

void TimetablePage::reload_calendar() {
    m_calendar = calendar::Calendar::load(m_ctx.workspace);
}

void TimetablePage::show_week() {
    const QDate today = m_ctx.clock.now().date();
    const Season season = appliedSeason();
    m_day = calendar::resolve(m_calendar, m_variants, m_schedule, season, today);
    m_lessons = m_variants.isEmpty()
                    ? LessonTexts{}
                    : m_variants[(m_calendar.weekOf(today) - 1) % m_variants.size()];
    // Monday to Sunday of this week, each date as the calendar has it.
    const QDate monday = today.addDays(1 - today.dayOfWeek());
    for (auto& row : m_marks) row.fill(calendar::CellMark::None);
    for (int d = 0; d < kWeekdays; ++d) {
        const QDate date = monday.addDays(d);
        const calendar::Day day =
            date == today ? m_day
                          : calendar::resolve(m_calendar, m_variants, m_schedule, season, date);
        const int column = 2 + d;
        for (int k = 1; k <= kPeriods; ++k) {
            QTableWidgetItem* item = m_grid->item(k, column);
            if (!day.holiday.isEmpty()) {
                // The holiday's name over its first period; the column stays plain otherwise.
                item->setText(k == 1 ? day.holiday : QString());
                item->setToolTip(QStringLiteral("%1：%2").arg(dateText(date), day.holiday));
                m_marks[k][column] = calendar::CellMark::Holiday;
            } else if (day.swapped[k - 1]) {
                item->setText(day.lessons[k - 1]);
                const QString was =
                    day.original[k - 1].isEmpty() ? QStringLiteral("（无）") : day.original[k - 1];
                item->setToolTip(QStringLiteral("%1调课，原为：%2").arg(dateText(date), was));
                m_marks[k][column] = calendar::CellMark::Swapped;
            } else {
                item->setText(day.lessons[k - 1]);
                item->setToolTip(QString());
            }
        }
    }
    // Nothing is highlighted on a holiday.
    m_todayColumn = m_day.holiday.isEmpty() ? timetable::todayColumn(today.dayOfWeek()) : -1;
    compute_bounds(season);
    showDayLine();
    m_paintedState.reset();
    for (auto& row : m_painted) row.fill(std::nullopt);
    track_period();
}

QString TimetablePage::seasonLine() const {
    return calendar::seasonText(m_calendar, m_ctx.clock.now().date(), appliedSeason());
}

QString TimetablePage::weekLine() const {
    const QDate today = m_ctx.clock.now().date();
    return calendar::weekTitle(m_calendar.weekOf(today), m_calendar.rotation.weeks);
}

void TimetablePage::showDayLine() {
    if (!m_dayLine) return;
    QStringList parts;
    if (!m_day.holiday.isEmpty() && m_day.date == m_ctx.clock.now().date())
        parts << QStringLiteral("今天：") + m_day.holiday;
    if (const QString week = weekLine(); !week.isEmpty()) parts << week;
    // The season is shown when it is more than the disabled button already says.
    if (m_calendar.season.byDate) parts << seasonLine();
    m_dayLine->setText(parts.join(QStringLiteral("  ")));
    m_dayLine->setToolTip(m_dayLine->text());
    for (const QString& table : m_calendar.unreadable)
        m_dayLine->setToolTip(Table::unreadableMessage(table));
}

void TimetablePage::open_schedule_settings() {
    auto* dialog = new ScheduleSettingsDialog(m_ctx, m_ctx.clock.now().date(), window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &ScheduleSettingsDialog::changed, this, [this] {
        reload_calendar();
        // A range changed or the date rule switched on: the season follows today's date.
        apply_season(m_calendar.seasonOn(m_ctx.clock.now().date(), appliedSeason()));
        show_week();
    });
    dialog->open();
}

void TimetablePage::open_swaps() {
    auto* dialog = new SwapListDialog(m_ctx, m_ctx.clock.now().date(), window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &SwapListDialog::changed, this, [this] {
        reload_calendar();
        show_week();
    });
    dialog->open();
}

void TimetablePage::open_holidays() {
    auto* dialog = new HolidayListDialog(m_ctx, m_ctx.clock.now().date(), window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &HolidayListDialog::changed, this, [this] {
        reload_calendar();
        show_week();
    });
    dialog->open();
}

// ---- reminders ----

void TimetablePage::tick() {
    track_period();
    m_reminders->tick();
}

calendar::Day TimetablePage::reminderDay(const QDate& date) const {
    // The tick moves the page to a new day before the reminders ask: today is the page's own day,
    // with the times the highlight follows (a season button changes them without a new day).
    if (m_day.date == date) {
        calendar::Day day = m_day;
        day.season = appliedSeason();
        day.bounds = m_bounds;
        return day;
    }
    return calendar::resolve(m_calendar, m_variants, m_schedule, appliedSeason(), date);
}

// ---- print ----

report::Document TimetablePage::printDocument() const {
    const QDate today = m_ctx.clock.now().date();
    const timetable::WeekTimetable week =
        weekTimetable(m_names->currentText(), m_lessons, m_schedule, appliedSeason(), today);
    return timetable::printDocument(week, report::className(m_ctx.workspace),
                                    currentSemester(today), today);
}

void TimetablePage::printTimetable() {
    // The print windows must not hide behind a window that stays on top.
    windowlayer::setAlwaysOnTop(window(), false);
    auto* dialog = new ReportDialog(m_ctx, QStringLiteral("打印课表"), window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    const report::Document doc = printDocument();
    auto* what =
        new QLabel(QStringLiteral("%1\n%2\nA4横向，一页。").arg(doc.title, doc.subtitle), dialog);
    what->setObjectName(QStringLiteral("打印课表_标签_说明"));
    what->setWordWrap(true);
    dialog->body()->addWidget(what);
    dialog->body()->addStretch(1);
    dialog->resize(dialog->width(), 220);
    dialog->setDocument([this] { return printDocument(); });
    dialog->show();
}

void TimetablePage::exportTimetablePdf() {
    windowlayer::setAlwaysOnTop(window(), false);
    m_report->exportPdf(printDocument());
}
