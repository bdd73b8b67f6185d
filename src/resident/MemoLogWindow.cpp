/*
 * Shows the expired-memo log as a searchable list in its own window. The constructor builds the
 * search box, the list, the count line and the buttons, then calls reload. reload reads the log
 * through memo::readLog and refills the list. It then calls applySearch, which hides the items
 * that lack the search text and rewrites the count line; because it runs after each reload and on
 * each edit, a reload keeps the search. copySelected copies the current item, and placeNear fits
 * the window onto the anchor's screen.
 */
#include "resident/MemoLogWindow.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "frame/ShellOpen.h"
#include "resident/MemoRules.h"

MemoLogWindow::MemoLogWindow(AppContext& ctx, QString logPath, QWidget* parent)
    : QWidget(parent, Qt::Window), m_ctx(ctx), m_path(std::move(logPath)) {
    setObjectName(QStringLiteral("过期备忘"));
    setWindowTitle(QStringLiteral("过期备忘"));
    // The window is destroyed when it is closed, not merely hidden.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(560, 400);

    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("过期备忘_编辑框_查找"));
    m_search->setPlaceholderText(QStringLiteral("查找主题、日期或内容"));
    m_search->setClearButtonEnabled(true);

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("过期备忘_列表框_记录"));
    m_list->setWordWrap(true);
    m_list->setAlternatingRowColors(true);
    m_list->setUniformItemSizes(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* copy = new QAction(QStringLiteral("复制"), m_list);
    copy->setShortcut(QKeySequence::Copy);
    // A widget shortcut: Ctrl+C copies an entry only while the list itself has focus, so it does
    // not take copies from the search box.
    copy->setShortcutContext(Qt::WidgetShortcut);
    m_list->addAction(copy);
    m_list->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(copy, &QAction::triggered, this, &MemoLogWindow::copySelected);

    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("过期备忘_标签_条数"));

    m_openFile = new QPushButton(QStringLiteral("打开文件"), this);
    m_openFile->setObjectName(QStringLiteral("过期备忘_按钮_打开文件"));
    m_openFile->setToolTip(QStringLiteral("用系统的文本程序打开“过期备忘数据库.txt”"));
    m_openFile->setAutoDefault(false);
    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    close->setObjectName(QStringLiteral("过期备忘_按钮_关闭"));
    close->setAutoDefault(false);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("查找："), this));
    top->addWidget(m_search, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_count, 1);
    bottom->addWidget(m_openFile);
    bottom->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_list, 1);
    layout->addLayout(bottom);

    connect(m_search, &QLineEdit::textChanged, this, &MemoLogWindow::applySearch);
    connect(m_openFile, &QPushButton::clicked, this, [this] { shellopen::open(m_ctx, m_path); });
    connect(close, &QPushButton::clicked, this, &QWidget::close);

    reload();
}

void MemoLogWindow::reload() {
    // readLog sets m_cut when it did not return the whole file; applySearch then adds the hint to
    // open the file for older records.
    m_entries = memo::readLog(m_path, &m_cut);
    m_list->clear();
    m_list->addItems(m_entries);
    applySearch();
}

void MemoLogWindow::applySearch() {
    const QString wanted = m_search->text().trimmed();
    int shown = 0;
    for (int i = 0; i < m_list->count(); ++i) {
        QListWidgetItem* item = m_list->item(i);
        // An empty search shows every item; otherwise each item is tested as a case-insensitive
        // substring match on its whole text.
        const bool match = wanted.isEmpty() || item->text().contains(wanted, Qt::CaseInsensitive);
        item->setHidden(!match);
        shown += match ? 1 : 0;
    }
    QString count = wanted.isEmpty()
                        ? QStringLiteral("共 %1 条，最新的在上面").arg(m_entries.size())
                        : QStringLiteral("找到 %1 条（共 %2 条）").arg(shown).arg(m_entries.size());
    if (m_cut) count += QStringLiteral("；更早的记录请用“打开文件”查看");
    // An empty log replaces both the count and the cut hint with one line.
    if (m_entries.isEmpty()) count = QStringLiteral("还没有过期的备忘");
    m_count->setText(count);
}

QStringList MemoLogWindow::shownEntries() const {
    QStringList out;
    for (int i = 0; i < m_list->count(); ++i)
        if (!m_list->item(i)->isHidden()) out << m_list->item(i)->text();
    return out;
}

void MemoLogWindow::copySelected() {
    if (QListWidgetItem* item = m_list->currentItem())
        QGuiApplication::clipboard()->setText(item->text());
}

void MemoLogWindow::placeNear(const QWidget* near) {
    const QWidget* anchor = near ? near->window() : nullptr;
    QScreen* screen = anchor ? anchor->screen() : QGuiApplication::primaryScreen();
    // With no screen to place it on, the window stays where it is.
    if (!screen) return;
    const QRect available = screen->availableGeometry();
    QRect frame = frameGeometry();
    // Before the window is first shown the frame can be empty; the widget's own size then stands
    // in, so the border comes out as zero.
    if (frame.isEmpty()) frame = QRect(QPoint(), size());
    const QSize border = frame.size() - size();
    // Never larger than the screen leaves room for.
    resize(size().boundedTo(available.size() - border));
    frame.setSize(size() + border);
    // Centred on the anchor window, or on the screen's free area when there is no anchor.
    frame.moveCenter(anchor ? anchor->frameGeometry().center() : available.center());
    // The upper bound is the last left edge that keeps the frame on screen, and max keeps it at or
    // above the lower bound, as std::clamp requires. For example, with available x 0 to 1919 and a
    // frame 600 wide, left is held between 0 and 1320.
    frame.moveLeft(std::clamp(frame.left(), available.left(),
                              std::max(available.left(), available.right() - frame.width() + 1)));
    frame.moveTop(std::clamp(frame.top(), available.top(),
                             std::max(available.top(), available.bottom() - frame.height() + 1)));
    move(frame.topLeft());
}
