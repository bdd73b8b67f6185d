/*
 * Runs the lesson page: a tool box of books, each holding a list of its chapters, a combo box of
 * the chosen chapter's sections, and an icon list of the chosen section's files. The chosen book
 * and chapter live in m_book and m_chapter, and the section is the combo box's current index. A
 * change flows from selectBook to selectChapter to showSection, which rebuilds the model's rows
 * from a SectionFiles built by currentFiles. Outline edits go through m_outline, and
 * tellNameResult reports their results. Copies, trash moves and removals run through
 * background::run with setBusy locking the widgets, and each path ends by emitting workFinished.
 */
#include "lessons/LessonsPage.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QTimer>
#include <QToolBox>
#include <QUrl>
#include <QVBoxLayout>

#include "backup/Backups.h"
#include "base/FsHelpers.h"
#include "frame/AppContext.h"
#include "frame/BackgroundWork.h"
#include "frame/FileDropTarget.h"
#include "frame/MainState.h"
#include "lessons/LessonFileModel.h"
#include "platform/Prompter.h"
#include "platform/Shell.h"
#include "store/FieldFit.h"
#include "store/Store.h"
#include "workspace/StartupRepair.h"
#include "workspace/Workspace.h"

using lessons::Result;

namespace {

const QString kHint = QStringLiteral("提示");
// The %v and %m placeholders are filled by QProgressBar with its current value and its maximum, so
// a copy of 10 jobs reads 3 / 10 after three.
const QString kCopyingFormat = QStringLiteral("正在复制…… %v / %m");
const QString kChooseFirst = QStringLiteral("请先正确选择：书、章、节,及文件！");
const QString kRenameFailed = QStringLiteral("重命名失败，请先关闭对应文件或文件夹！");
const QString kInvalidName = QStringLiteral("无效的名称！");
const QString kNotSaved =
    QStringLiteral("备课管理的表格无法写入，什么都没有改变。请检查程序文件夹是否可以写入！");

// "无效的名称！" followed by what is wrong with the name, so the user knows what to change.
QString invalidNameMessage(const QString& typed) {
    // The name is judged trimmed, against the first field of the outline schema, whose byte limit
    // is the one quoted to the user.
    const QString name = typed.trimmed();
    const Field& field = schemas::outline().at(0);
    // Only a name made of allowed characters that is too long gets the byte counts. For example, a
    // safe name measured at 30 bytes against maxLength 20 reports 20 and 30.
    if (fs::isSafeName(name) && !fieldfit::fits(field, name))
        return kInvalidName + u'\n' +
               QStringLiteral("名称最长%1个字节（一个汉字占2个字节），现在是%2个字节，请缩短。")
                   .arg(field.maxLength)
                   .arg(fieldfit::bytesOf(field, name));
    // Reached both for names with forbidden characters and for a safe name that fits, so the user
    // always sees the character rules as the fallback.
    return kInvalidName + u'\n' +
           QStringLiteral("名称不能含有 \\ / : * ? \" < > | 和控制字符，也不能是“.”或“..”。");
}

// Said of a section whose folder (or a folder above it) is a link out of the lesson folder.
QString outsideMessage(const lessons::SectionFiles& files) {
    // The folder is shown with native separators, so the path reads the same way the file manager
    // writes it.
    return QStringLiteral("此节的文件夹《%1》指向备课管理目录以外的位置")
        .arg(QDir::toNativeSeparators(files.folder()));
}

// The name is trimmed here, so the message quotes the same form of the name that the outline
// compared.
QString existsMessage(const QString& prefix, const QString& typed) {
    return prefix + typed.trimmed();
}

}  // namespace

// updateEmptyHint needs the label that buildOutlineWidgets creates, so it comes last. The
// context-menu lambdas connected there touch the menus only when they fire, which is after
// buildMenus has made them.
LessonsPage::LessonsPage(AppContext& ctx, MainState& state, QWidget* parent)
    : MainPage(parent),
      m_ctx(ctx),
      m_state(state),
      m_outline(ctx.workspace),
      m_toolBox(new QToolBox(this)),
      m_sections(new QComboBox(this)),
      m_list(new QListView(this)),
      m_model(new LessonFileModel(kLessonCellSize, this)),
      m_progress(new QProgressBar(this)) {
    setObjectName(QStringLiteral("备课管理"));
    buildOutlineWidgets();
    buildMenus();
    updateEmptyHint();
}

void LessonsPage::buildOutlineWidgets() {
    m_toolBox->setObjectName(QStringLiteral("备课管理_卷帘式菜单_书_章"));
    m_toolBox->setContextMenuPolicy(Qt::CustomContextMenu);
    m_toolBox->setMinimumWidth(180);
    // The filter lets eventFilter keep the hint sized to the tool box and catch double clicks on
    // an empty outline.
    m_toolBox->installEventFilter(this);
    // Right clicks on headers or empty tool-box space come here. Clicks inside a chapter list come
    // through that list's own connection instead.
    connect(m_toolBox, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { showOutlineMenu(m_toolBox, pos); });

    // Over the empty outline; the clicks go through to it, so its menu and double click work.
    m_emptyHint = new QLabel(QStringLiteral("右键添加书本"), m_toolBox);
    m_emptyHint->setObjectName(QStringLiteral("备课管理_标签_提示"));
    m_emptyHint->setAlignment(Qt::AlignCenter);
    m_emptyHint->setWordWrap(true);
    m_emptyHint->setEnabled(false);  // drawn in the muted colour of the skin
    m_emptyHint->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_sections->setObjectName(QStringLiteral("备课管理_组合框_节"));
    m_sections->setContextMenuPolicy(Qt::CustomContextMenu);
    m_sections->setMinimumContentsLength(16);
    // activated is emitted only for the user's choice, never for setCurrentIndex, so the
    // programmatic changes made elsewhere do not call selectSection again.
    connect(m_sections, &QComboBox::activated, this, &LessonsPage::selectSection);
    connect(m_sections, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { m_sectionMenu->exec(m_sections->mapToGlobal(pos)); });

    m_list->setObjectName(QStringLiteral("备课管理_超级列表框_课件"));
    setUpFileIconList(m_list, m_model, kLessonCellSize);
    connect(m_list, &QListView::customContextMenuRequested, this,
            [this](const QPoint& pos) { m_fileMenu->exec(m_list->viewport()->mapToGlobal(pos)); });
    connect(m_list, &QListView::doubleClicked, this, [this] { openEntry(); });
    // The keys a file manager has taught everyone: Enter opens, F2 renames, Delete deletes.
    addListKey(m_list, QKeySequence(Qt::Key_Return), this, &LessonsPage::openEntry);
    // Key_Enter is the keypad key, and Key_Return is the main one. Both open the entry.
    addListKey(m_list, QKeySequence(Qt::Key_Enter), this, &LessonsPage::openEntry);
    addListKey(m_list, QKeySequence(Qt::Key_F2), this, &LessonsPage::renameEntry);
    addListKey(m_list, QKeySequence(QKeySequence::Delete), this, &LessonsPage::deleteEntries);

    // The bar stays hidden until background work starts, and setBusy shows it again.
    m_progress->setVisible(false);
    m_progress->setTextVisible(true);
    m_progress->setFormat(kCopyingFormat);

    auto* sectionRow = new QHBoxLayout;
    auto* sectionLabel = new QLabel(QStringLiteral("节："), this);
    sectionLabel->setBuddy(m_sections);
    sectionRow->addWidget(sectionLabel);
    sectionRow->addWidget(m_sections, 1);

    auto* right = new QVBoxLayout;
    right->addLayout(sectionRow);
    right->addWidget(m_list, 1);
    right->addWidget(m_progress);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    // Stretch 0 keeps the outline at its own width, so the file list gets all the extra space.
    layout->addWidget(m_toolBox, 0);
    layout->addLayout(right, 1);
}

// Every menu is parented to the page, so it is deleted along with the page. The context-menu
// handlers exec them at the mouse position.
void LessonsPage::buildMenus() {
    const auto menu = [this](const QString& name) {
        auto* m = new QMenu(this);
        m->setObjectName(name);
        return m;
    };
    m_bookMenu = menu(QStringLiteral("备课管理_书名"));
    m_bookMenu->addAction(QStringLiteral("添加书本"), this, &LessonsPage::addBook);
    m_bookMenu->addAction(QStringLiteral("添加章名"), this, &LessonsPage::addChapter);
    m_bookMenu->addAction(QStringLiteral("重命名"), this, &LessonsPage::renameBook);
    m_bookMenu->addAction(QStringLiteral("删除"), this, &LessonsPage::deleteBook);
    m_bookMenu->addAction(QStringLiteral("打开目录"), this, &LessonsPage::openBookFolder);

    m_chapterMenu = menu(QStringLiteral("备课管理_章名"));
    m_chapterMenu->addAction(QStringLiteral("添加章名"), this, &LessonsPage::addChapter);
    m_chapterMenu->addAction(QStringLiteral("重命名"), this, &LessonsPage::renameChapter);
    m_chapterMenu->addAction(QStringLiteral("删除"), this, &LessonsPage::deleteChapter);
    m_chapterMenu->addAction(QStringLiteral("打开目录"), this, &LessonsPage::openChapterFolder);

    m_sectionMenu = menu(QStringLiteral("备课管理_节名"));
    m_sectionMenu->addAction(QStringLiteral("添加节名"), this, &LessonsPage::addSection);
    m_sectionMenu->addAction(QStringLiteral("重命名"), this, &LessonsPage::renameSection);
    m_sectionMenu->addAction(QStringLiteral("删除"), this, &LessonsPage::deleteSection);
    m_sectionMenu->addAction(QStringLiteral("打开目录"), this, &LessonsPage::openSectionFolder);

    m_fileMenu = menu(QStringLiteral("备课管理_文件"));
    m_fileMenu->addAction(QStringLiteral("打开目录"), this, &LessonsPage::openSectionFolderOfFiles);
    m_fileMenu->addAction(QStringLiteral("复制到桌面"), this, &LessonsPage::copyToDesktop);
    m_fileMenu->addAction(QStringLiteral("重命名"), this, &LessonsPage::renameEntry);
    m_fileMenu->addAction(QStringLiteral("删除"), this, &LessonsPage::deleteEntries);
    m_fileMenu->addSeparator();
    m_fileMenu->addAction(QStringLiteral("前移"), this, &LessonsPage::moveForward);
    m_fileMenu->addAction(QStringLiteral("置顶"), this, &LessonsPage::moveToTop);
    m_fileMenu->addAction(QStringLiteral("置尾部"), this, &LessonsPage::moveToEnd);
}

// --- outline widgets -----------------------------------------------------------------------------

QListWidget* LessonsPage::addBookGroup(const lessons::Book& book) {
    // The list gets no parent here; addItem on the tool box takes it in as the group's page.
    auto* chapters = new QListWidget;
    chapters->setObjectName(QStringLiteral("备课管理_章_列表"));
    chapters->setFrameShape(QFrame::NoFrame);
    chapters->addItems(book.chapters);
    chapters->setContextMenuPolicy(Qt::CustomContextMenu);
    // A click or the arrow keys: the chapter that becomes current is the selected one.
    const auto choose = [this, chapters](int row) {
        const int book = m_toolBox->indexOf(chapters);
        if (row >= 0 && (book != m_book || row != m_chapter)) selectChapter(book, row);
    };
    connect(chapters, &QListWidget::currentRowChanged, this, choose);
    // This catches a click on the row that is already current. Such a click changes no row, so
    // currentRowChanged is not emitted for it.
    connect(chapters, &QListWidget::itemClicked, this,
            [chapters, choose](QListWidgetItem* item) { choose(chapters->row(item)); });
    connect(chapters, &QWidget::customContextMenuRequested, this,
            [this, chapters](const QPoint& pos) { showOutlineMenu(chapters, pos); });
    {
        // Adding the first group makes it current, and blocking the tool box keeps that from being
        // signalled as a user's choice.
        const QSignalBlocker block(m_toolBox);
        m_toolBox->addItem(chapters, book.name);
    }
    // The group header: a click selects the book, even the one already open.
    for (auto* header : m_toolBox->findChildren<QAbstractButton*>()) {
        if (header->property("lessonHeader").toBool()) continue;
        header->setProperty("lessonHeader", true);
        connect(header, &QAbstractButton::clicked, this, [this, header] {
            // The header's book is found at click time, so the answer stays right after earlier
            // groups are removed.
            const int book = bookOfHeader(header);
            if (book >= 0) selectBook(book);
        });
    }
    return chapters;
}

QListWidget* LessonsPage::chapterList(int book) const {
    // Returns nullptr for -1 or any index past the last group, and callers skip their work in that
    // case.
    return book >= 0 && book < m_toolBox->count()
               ? qobject_cast<QListWidget*>(m_toolBox->widget(book))
               : nullptr;
}

// The tool box lays out each group as its header followed by its page.
int LessonsPage::bookOfHeader(QObject* header) const {
    auto* w = qobject_cast<QWidget*>(header);
    if (!w || !m_toolBox->layout()) return -1;
    const int at = m_toolBox->layout()->indexOf(w);
    // A header and its page share one group. For example, layout index 4 or 5 both give book 2.
    return at < 0 ? -1 : at / 2;
}

void LessonsPage::showOutlineMenu(QWidget* from, const QPoint& pos) {
    // The menu came from a chapter list, and pos is in that list's viewport coordinates.
    if (auto* chapters = qobject_cast<QListWidget*>(from)) {
        const int book = m_toolBox->indexOf(chapters);
        if (QListWidgetItem* item = chapters->itemAt(pos)) {
            // The menu works on the selection: the entry under the mouse is selected first, so
            // "删除" never hits another one than the user pointed at.
            const int chapter = chapters->row(item);
            if (book != m_book || chapter != m_chapter) selectChapter(book, chapter);
            m_chapterMenu->exec(chapters->viewport()->mapToGlobal(pos));
            return;
        }
        // Empty space below the chapters stands for their book, so the book menu then works on
        // that book.
        if (book != m_book) selectBook(book);
        m_bookMenu->exec(chapters->viewport()->mapToGlobal(pos));
        return;
    }
    // childAt gives the deepest widget under the mouse. Climbing to a direct child of the tool box
    // yields the layout item that bookOfHeader can look up.
    QWidget* under = m_toolBox->childAt(pos);
    while (under && under->parentWidget() != m_toolBox) under = under->parentWidget();
    const int book = under ? bookOfHeader(under) : -1;
    if (book >= 0 && book != m_book) selectBook(book);
    // The book menu still opens when no group is under the mouse (book -1), so adding a book stays
    // possible.
    m_bookMenu->exec(m_toolBox->mapToGlobal(pos));
}

void LessonsPage::updateEmptyHint() {
    // The hint covers the whole contents rect and is raised above any group. It is visible only
    // while the tool box has no groups.
    m_emptyHint->setGeometry(m_toolBox->contentsRect());
    m_emptyHint->setVisible(m_toolBox->count() == 0);
    m_emptyHint->raise();
}

bool LessonsPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_toolBox && event->type() == QEvent::Resize)
        m_emptyHint->setGeometry(m_toolBox->contentsRect());
    // A double click on an empty outline is the way to the first book.
    if (watched == m_toolBox && event->type() == QEvent::MouseButtonDblClick &&
        m_outline.bookCount() == 0) {
        // addBook opens a modal input. Deferring it to the event loop lets the double click finish
        // before the dialog appears. Returning true keeps the double click from going on to the
        // tool box.
        QTimer::singleShot(0, this, &LessonsPage::addBook);
        return true;
    }
    return MainPage::eventFilter(watched, event);
}

void LessonsPage::showSelection() {
    // This mirrors m_book and m_chapter into the widgets with their signals blocked, so neither
    // the choose handler nor any tool-box listener takes it for a user's choice.
    const QSignalBlocker block(m_toolBox);
    if (m_book >= 0) m_toolBox->setCurrentIndex(m_book);
    for (int b = 0; b < m_toolBox->count(); ++b) {
        QListWidget* chapters = chapterList(b);
        if (!chapters) continue;
        const QSignalBlocker blockList(chapters);
        // Only the selected book keeps a current chapter. In every other group the current row is
        // -1, so any later click there counts as a change.
        if (b == m_book && m_chapter >= 0) {
            chapters->setCurrentRow(m_chapter);
        } else {
            chapters->clearSelection();
            chapters->setCurrentRow(-1);
        }
    }
}

void LessonsPage::fillSections() {
    // The box is refilled for the chosen chapter. Callers set the current section themselves
    // afterwards.
    const QSignalBlocker block(m_sections);
    m_sections->clear();
    m_sections->addItems(m_outline.sections(m_book, m_chapter));
}

int LessonsPage::currentSection() const {
    // -1 when the box is empty or its index was cleared. Every action here uses that to mean "no
    // section chosen".
    return m_sections->currentIndex();
}

// --- start, page, exit ---------------------------------------------------------------------------

void LessonsPage::startUp() {
    // Created only once, so calling startUp again does not stack drop targets on the list.
    if (!m_dropTarget) {
        m_dropTarget = new FileDropTarget(
            QStringLiteral("备课管理_拖放对象_课件"), m_list,
            [this](const QStringList& paths, bool ctrl) { dropPaths(paths, ctrl); }, this);
    }
    // The saved selection is read before load, and startSelection later matches it against the
    // freshly loaded outline.
    const startup::OutlineSelection saved = startup::readOutlineSelection(m_ctx.workspace);
    m_outline.load();
    // removeItem only takes a page out of the tool box and does not delete it, so each page is
    // deleted here to rebuild the groups from scratch.
    while (m_toolBox->count() > 0) {
        QWidget* page = m_toolBox->widget(0);
        m_toolBox->removeItem(0);
        delete page;
    }
    for (const lessons::Book& book : m_outline.books()) addBookGroup(book);
    m_state.bookNames = m_outline.bookNames();

    const startup::OutlineSelection shown = lessons::startSelection(m_outline, saved);
    m_book = shown.book;
    m_chapter = shown.chapter;
    fillSections();
    {
        const QSignalBlocker block(m_sections);
        // Blocked so that setting the restored section index does not count as a choice.
        m_sections->setCurrentIndex(shown.section);
    }
    showSelection();
    // No files are listed yet; pageShown calls showSection when the page comes up.
    clearFiles();
    updateEmptyHint();
    // Entries whose removal an ended program left unfinished are removed now, as (path, area)
    // pairs. With nothing to remove this still emits workFinished.
    removeInBackground(m_outline.leftAside());
}

void LessonsPage::setStateFromSelection() {
    const QString book = m_outline.bookName(m_book);
    const QString chapter = m_outline.chapterName(m_book, m_chapter);
    // currentFolder is empty when no section is chosen, so other code sees no current folder.
    m_state.currentFolder = currentSection() >= 0
                                ? m_outline.sectionFolder(book, chapter, m_sections->currentText())
                                : QString();
    m_state.currentListTable = m_outline.sectionsTable();
}

void LessonsPage::pageShown() {
    setStateFromSelection();
    m_state.rosterWorkbookPath.clear();
    showSection();
}

void LessonsPage::saveSettings() {
    // Values of -1 are written as they stand when nothing is chosen.
    startup::writeOutlineSelection(m_ctx.workspace, {m_book, m_chapter, currentSection()});
}

// --- selection -----------------------------------------------------------------------------------

void LessonsPage::selectBook(int book) {
    // Indexes outside the loaded books are ignored, which also covers -1 from a header that is no
    // longer in the layout.
    if (book < 0 || book >= m_outline.bookCount()) return;
    m_book = book;
    if (m_outline.chapterCount(book) > 0) {
        m_sections->setFocus();
        // A book with chapters always opens on its first chapter and that chapter's first section.
        selectChapter(book, 0);
        return;
    }
    // A book without chapters leaves no chapter, no sections and no files.
    m_chapter = -1;
    showSelection();
    fillSections();
    clearFiles();
}

void LessonsPage::selectChapter(int book, int chapter) {
    if (chapter < 0 || chapter >= m_outline.chapterCount(book)) return;
    m_book = book;
    m_chapter = chapter;
    showSelection();
    fillSections();
    {
        const QSignalBlocker block(m_sections);
        // A chapter with no sections leaves index -1, so showSection lists nothing.
        m_sections->setCurrentIndex(m_sections->count() > 0 ? 0 : -1);
    }
    showSection();
}

void LessonsPage::selectSection(int section) {
    if (section < 0 || section >= m_sections->count()) return;
    {
        const QSignalBlocker block(m_sections);
        m_sections->setCurrentIndex(section);
    }
    showSection();
}

// --- add, rename, delete -------------------------------------------------------------------------

bool LessonsPage::tellNameResult(Result result, NameChange change, const QString& typed,
                                 const QString& existsPrefix, const QString& emptyText) {
    // Only Done lets the caller go on. Every other result ends with at most one message and false.
    // RenameFailed during an Add is reported as the table not being written.
    switch (result) {
        case Result::Done:
            return true;
        case Result::Empty:
            m_ctx.prompter.message(emptyText);
            break;
        case Result::Exists:
            m_ctx.prompter.message(existsMessage(existsPrefix, typed));
            break;
        case Result::Invalid:
            m_ctx.prompter.message(invalidNameMessage(typed));
            break;
        case Result::RenameFailed:
            m_ctx.prompter.message(change == NameChange::Rename ? kRenameFailed : kNotSaved);
            break;
        default:
            // A rename to the same name, or of an entry gone meanwhile, needs no word.
            if (change == NameChange::Add) m_ctx.prompter.message(kNotSaved);
            break;
    }
    return false;
}

void LessonsPage::addBook() {
    const auto typed = m_ctx.prompter.input(QStringLiteral("添加新书本名"),
                                            QStringLiteral("请输入要添加的新书名"));
    // An empty optional means the dialog was cancelled. An empty string still reaches the outline,
    // which reports Empty.
    if (!typed) return;
    if (!tellNameResult(m_outline.addBook(*typed), NameChange::Add, *typed,
                        QStringLiteral("已经存在此书名："), QStringLiteral("输入为空！")))
        return;
    // The new group is built from the last book in books(), which is where the outline's list ends
    // after the add.
    addBookGroup(m_outline.books().last());
    updateEmptyHint();
    m_state.bookNames = m_outline.bookNames();
    // The first book is the one the outline shows open: it is the selected one too.
    if (m_outline.bookCount() == 1) selectBook(0);
}

void LessonsPage::addChapter() {
    if (m_book < 0) {
        m_ctx.prompter.message(QStringLiteral("请先选择书"));
        return;
    }
    const auto typed =
        m_ctx.prompter.input(QStringLiteral("添加章名"), QStringLiteral("请输入要添加的章名"));
    if (!typed) return;
    if (!tellNameResult(m_outline.addChapter(m_book, *typed), NameChange::Add, *typed,
                        QStringLiteral("已经存在此章名："), QStringLiteral("输入有误！")))
        return;
    if (QListWidget* chapters = chapterList(m_book)) {
        const QSignalBlocker block(chapters);
        // Blocked so that adding the row cannot reach the choose handler. showSelection then
        // restores the current row.
        chapters->addItem(m_outline.books().at(m_book).chapters.last());
    }
    showSelection();
}

void LessonsPage::addSection() {
    if (m_chapter < 0) {
        m_ctx.prompter.message(QStringLiteral("请先选择章名"));
        return;
    }
    const auto typed =
        m_ctx.prompter.input(QStringLiteral("添加节名"), QStringLiteral("请输入要添加的节名"));
    if (!typed) return;
    if (!tellNameResult(m_outline.addSection(m_book, m_chapter, *typed), NameChange::Add, *typed,
                        QStringLiteral("已经存在此节名："), QStringLiteral("输入有误！")))
        return;
    // addItem on an empty box makes the new item current. Restoring `before` (-1 when the box was
    // empty) keeps the section unchosen until the selectSection call below shows it properly.
    const int before = currentSection();
    {
        const QSignalBlocker block(m_sections);
        m_sections->addItem(typed->trimmed());
        m_sections->setCurrentIndex(before);
    }
    // A chapter's first section is the one the box shows: it is the selected one too.
    if (m_sections->count() == 1) selectSection(0);
}

void LessonsPage::renameBook() {
    if (m_book < 0) {
        m_ctx.prompter.message(QStringLiteral("请选择要重命名的书本！"));
        return;
    }
    const auto typed =
        m_ctx.prompter.input(QStringLiteral("添加新书本名"), QStringLiteral("请输入要添加的新书名"),
                             m_outline.bookName(m_book));
    // m_busy is checked after the dialog returns. While work runs, no folder is renamed beneath
    // it.
    if (!typed || m_busy) return;
    if (!tellNameResult(m_outline.renameBook(m_book, *typed), NameChange::Rename, *typed,
                        QStringLiteral("已经存在此书名："), QStringLiteral("输入为空！")))
        return;
    // The text is read back from the outline rather than from the typed text, so the header shows
    // the name as the outline stored it.
    m_toolBox->setItemText(m_book, m_outline.bookName(m_book));
    m_state.bookNames = m_outline.bookNames();
    // The section's folder path includes the book name, so the state and the file list are
    // rebuilt.
    showSection();
}

void LessonsPage::renameChapter() {
    if (m_chapter < 0) {
        m_ctx.prompter.message(QStringLiteral("请选择要重命名的章！"));
        return;
    }
    const auto typed =
        m_ctx.prompter.input(QStringLiteral("添加新章名"), QStringLiteral("请输入要添加的新章名"),
                             m_outline.chapterName(m_book, m_chapter));
    if (!typed || m_busy) return;
    if (!tellNameResult(m_outline.renameChapter(m_book, m_chapter, *typed), NameChange::Rename,
                        *typed, QStringLiteral("已经存在此章名："), QStringLiteral("输入为空！")))
        return;
    if (QListWidget* chapters = chapterList(m_book))
        chapters->item(m_chapter)->setText(m_outline.chapterName(m_book, m_chapter));
    showSection();
}

void LessonsPage::renameSection() {
    const int section = currentSection();
    if (m_chapter < 0 || section < 0) {
        m_ctx.prompter.message(QStringLiteral("请选择要重命名的节！"));
        return;
    }
    // The old name is kept because the outline finds the section by name, not by index.
    const QString old = m_sections->currentText();
    const auto typed =
        m_ctx.prompter.input(QStringLiteral("新节名"), QStringLiteral("请输入新节名"), old);
    if (!typed || m_busy) return;
    if (!tellNameResult(m_outline.renameSection(m_book, m_chapter, old, *typed), NameChange::Rename,
                        *typed, QStringLiteral("已经存在此节名："), QStringLiteral("输入为空！")))
        return;
    m_sections->setItemText(section, typed->trimmed());
    showSection();
}

void LessonsPage::deleteBook() {
    if (m_book < 0) {
        m_ctx.prompter.message(QStringLiteral("请选择要删除的书本！"));
        return;
    }
    const QString book = m_outline.bookName(m_book);
    // Only Yes goes on. No, Cancel or closing the box leaves everything as it was.
    if (m_ctx.prompter.message(
            QStringLiteral("确定要删除《") + book + QStringLiteral("》此书！删除后不可恢复！"),
            Prompter::kDefaultTitle, Prompter::Buttons::YesNoCancel,
            Prompter::Icon::Warning) != Prompter::Answer::Yes)
        return;
    if (m_busy) return;
    // The snapshot is taken before anything changes, so it holds the book that is about to go.
    backup::snapshotBefore(m_ctx.backups, backup::Reason::DeleteBook);
    QStringList doomed;
    // doomed receives (path, area) pairs, which removeInBackground consumes two at a time.
    m_outline.deleteBook(m_book, &doomed);
    {
        // Removing the current group makes the tool box choose another one. With signals blocked,
        // that choice is adopted below through selectBook.
        const QSignalBlocker block(m_toolBox);
        QWidget* page = m_toolBox->widget(m_book);
        m_toolBox->removeItem(m_book);
        delete page;
    }
    updateEmptyHint();
    m_state.bookNames = m_outline.bookNames();
    m_book = -1;
    m_chapter = -1;
    fillSections();
    clearFiles();
    // The outline shows another book open now: that one is the selected one.
    if (m_toolBox->count() > 0) selectBook(m_toolBox->currentIndex());
    removeInBackground(doomed);
}

void LessonsPage::deleteChapter() {
    if (m_chapter < 0) {
        m_ctx.prompter.message(QStringLiteral("请选择要删除的章！"));
        return;
    }
    const QString book = m_outline.bookName(m_book);
    const QString chapter = m_outline.chapterName(m_book, m_chapter);
    if (m_ctx.prompter.message(QStringLiteral("确定要删除《") + book + u'\\' + chapter +
                                   QStringLiteral("》此章！删除后不可恢复！"),
                               Prompter::kDefaultTitle, Prompter::Buttons::YesNoCancel,
                               Prompter::Icon::Warning) != Prompter::Answer::Yes)
        return;
    if (m_busy) return;
    backup::snapshotBefore(m_ctx.backups, backup::Reason::DeleteChapter);
    QStringList doomed;
    m_outline.deleteChapter(m_book, m_chapter, &doomed);
    if (QListWidget* chapters = chapterList(m_book)) {
        const QSignalBlocker block(chapters);
        // takeItem hands the item back to the caller, so it is deleted here.
        delete chapters->takeItem(m_chapter);
    }
    m_chapter = -1;
    showSelection();
    fillSections();
    clearFiles();
    removeInBackground(doomed);
}

void LessonsPage::deleteSection() {
    const int section = currentSection();
    if (m_chapter < 0 || section < 0) {
        m_ctx.prompter.message(QStringLiteral("请选择要删除的节！"));
        return;
    }
    const QString name = m_sections->currentText();
    const QString text = QStringLiteral("确定要删除《") + m_outline.bookName(m_book) + u'\\' +
                         m_outline.chapterName(m_book, m_chapter) + u'\\' + name +
                         QStringLiteral("》此节内容！删除后不可恢复！");
    if (m_ctx.prompter.message(text, Prompter::kDefaultTitle, Prompter::Buttons::YesNoCancel,
                               Prompter::Icon::Warning) != Prompter::Answer::Yes)
        return;
    if (m_busy) return;
    backup::snapshotBefore(m_ctx.backups, backup::Reason::DeleteSection);
    QStringList doomed;
    // The section is removed by name, read before the combo box item goes away.
    m_outline.deleteSection(m_book, m_chapter, name, &doomed);
    {
        const QSignalBlocker block(m_sections);
        m_sections->removeItem(section);
        // Index -1 leaves no section chosen, matching the empty file list that clearFiles leaves.
        m_sections->setCurrentIndex(-1);
    }
    clearFiles();
    removeInBackground(doomed);
}

void LessonsPage::openBookFolder() {
    if (m_book < 0) {
        m_ctx.prompter.message(QStringLiteral("请先选择书名！"));
        return;
    }
    m_ctx.shell.open(m_outline.bookFolder(m_outline.bookName(m_book)));
}

void LessonsPage::openChapterFolder() {
    if (m_chapter < 0) {
        m_ctx.prompter.message(QStringLiteral("请先选择章名称！"));
        return;
    }
    m_ctx.shell.open(m_outline.chapterFolder(m_outline.bookName(m_book),
                                             m_outline.chapterName(m_book, m_chapter)));
}

void LessonsPage::openSectionFolder() {
    if (m_chapter < 0 || currentSection() < 0) {
        m_ctx.prompter.message(QStringLiteral("请先选中节名称！"));
        return;
    }
    m_ctx.shell.open(m_outline.sectionFolder(m_outline.bookName(m_book),
                                             m_outline.chapterName(m_book, m_chapter),
                                             m_sections->currentText()));
}

// --- file list -----------------------------------------------------------------------------------

lessons::SectionFiles LessonsPage::currentFiles() const {
    // An empty SectionFiles with all six parts blank stands for "nothing to show". Callers test
    // usable() before touching the disk.
    if (m_chapter < 0 || currentSection() < 0 || m_outline.lessonArea().isEmpty())
        return lessons::SectionFiles({}, {}, {}, {}, {}, {});
    const QString b = m_outline.bookName(m_book);
    const QString c = m_outline.chapterName(m_book, m_chapter);
    const QString s = m_sections->currentText();
    // A book, chapter or section name that is not a safe name gives no files, so no path is built
    // from such a name.
    if (!fs::isSafeName(b) || !fs::isSafeName(c) || !fs::isSafeName(s))
        return lessons::SectionFiles({}, {}, {}, {}, {}, {});
    return lessons::SectionFiles(b, c, s, m_outline.sectionFolder(b, c, s),
                                 m_outline.sectionTable(b, c, s), m_outline.lessonArea());
}

void LessonsPage::clearFiles() {
    m_model->setRows({});
}

void LessonsPage::showSection() {
    // A copy still running shows its result when it is done.
    if (m_busy) return;
    // While this page is the one shown, its section is the current folder of the program.
    if (isVisible()) setStateFromSelection();
    const lessons::SectionFiles files = currentFiles();
    // sync runs only for a usable section, and the rows it returns replace the model's rows
    // wholesale.
    m_model->setRows(files.usable() ? files.sync() : QList<lessons::SectionRow>{});
    // The section is still listed in the box, but a folder that leads outside the lesson area is
    // reported in the status line.
    if (files.usable() && !files.insideArea())
        emit statusText(0, outsideMessage(files) + QStringLiteral("，其中的文件不显示"));
}

QList<int> LessonsPage::selectedRows() const {
    QList<int> rows;
    // The list has one column, so each selected index is one row. The rows come in the selection
    // model's order, not sorted.
    for (const QModelIndex& i : m_list->selectionModel()->selectedIndexes()) rows << i.row();
    return rows;
}

int LessonsPage::selectedRow() const {
    const QModelIndex current = m_list->currentIndex();
    // The current row wins if it is selected; otherwise the lowest selected row is used. For
    // example, rows 4 and 2 selected with the current row on unselected 7 gives 2.
    if (current.isValid() && m_list->selectionModel()->isSelected(current)) return current.row();
    const QList<int> rows = selectedRows();
    return rows.isEmpty() ? -1 : *std::min_element(rows.begin(), rows.end());
}

bool LessonsPage::haveFileSelection() {
    // The message is shown only for a missing choice. When busy, this returns false without a
    // word.
    if (m_book < 0 || m_chapter < 0 || currentSection() < 0 || selectedRows().isEmpty()) {
        m_ctx.prompter.message(kChooseFirst);
        return false;
    }
    return !m_busy;
}

void LessonsPage::openEntry() {
    if (!haveFileSelection()) return;
    const QString path = currentFiles().pathOfRow(selectedRow());
    if (!path.isEmpty()) m_ctx.shell.open(path);
}

void LessonsPage::move(lessons::SectionFiles::Move kind) {
    if (!haveFileSelection()) return;
    using R = lessons::SectionFiles::MoveResult;
    // The row is the one selectedRow picks. A move changes the order on disk, so only Moved
    // refreshes the list.
    switch (currentFiles().move(kind, selectedRow())) {
        case R::AtTop:
            m_ctx.prompter.message(QStringLiteral("已经置顶了，不能再往前了！"));
            return;
        case R::AtEnd:
            m_ctx.prompter.message(QStringLiteral("已经置尾部了，不能再往后了！"));
            return;
        case R::Moved:
            showSection();
            return;
        case R::NoRow:
            return;
    }
}

void LessonsPage::moveForward() {
    move(lessons::SectionFiles::Move::Forward);
}
void LessonsPage::moveToTop() {
    move(lessons::SectionFiles::Move::ToTop);
}
void LessonsPage::moveToEnd() {
    move(lessons::SectionFiles::Move::ToEnd);
}

void LessonsPage::renameEntry() {
    if (!haveFileSelection()) return;
    const int row = selectedRow();
    // This guards the model lookup below. haveFileSelection has already ruled out -1.
    if (row >= m_model->rowCount()) return;
    const auto typed =
        m_ctx.prompter.input(QStringLiteral("重命名文件"), QStringLiteral("输入新的文件名"),
                             m_model->rows().at(row).caption);
    if (!typed) return;
    // On success the list is rebuilt from the disk. Any failure gets the same message about a file
    // of that name.
    if (currentFiles().rename(row, *typed)) {
        showSection();
    } else {
        m_ctx.prompter.message(QStringLiteral("重命名失败，请确保无同名文件存在！"));
    }
}

void LessonsPage::deleteEntries() {
    if (!haveFileSelection()) return;
    // The files and rows are taken now, as they stood when the delete began; the widgets are
    // locked until it ends.
    const lessons::SectionFiles files = currentFiles();
    const QList<int> rows = selectedRows();
    setBusy(true);
    m_progress->setFormat(QStringLiteral("正在删除……"));
    // The trash function is copied into the work, so the work uses the one in place when the
    // delete started.
    const lessonfs::TrashFn trash = m_trash;
    background::run<QStringList>(
        this, nullptr,
        [files, rows, trash](const background::Progress&) { return files.trashRows(rows, trash); },
        [this, files](const QStringList& failed) {
            // m_busy is cleared before showSection, which would otherwise return at once.
            setBusy(false);
            if (!failed.isEmpty()) {
                QStringList names;
                for (const QString& p : failed) names << fs::fileName(p, true);
                // Where the desktop has no trash, a delete is for good: that is the user's call.
                const QString question =
                    QStringLiteral("以下文件无法移到回收站，要永久删除吗？删除后不可恢复！\n\n") +
                    names.join(u'\n');
                // Only entries that could not be moved to the trash are offered for permanent
                // removal, and only on Yes.
                if (m_ctx.prompter.message(question, Prompter::kDefaultTitle,
                                           Prompter::Buttons::YesNo,
                                           Prompter::Icon::Warning) == Prompter::Answer::Yes)
                    files.removeForGood(failed);
            }
            showSection();
            emit workFinished();
        });
}

void LessonsPage::copyToDesktop() {
    if (!haveFileSelection()) return;
    const QStringList paths = currentFiles().pathsOfRows(selectedRows());
    // false means this is not a copy into the section, so runCopies uses the plain executor and
    // forgets no replaced entries.
    runCopies(lessons::copyjobs::planCopyTo(paths, m_ctx.shell.desktopFolder(), m_ctx.prompter),
              false);
}

void LessonsPage::openSectionFolderOfFiles() {
    if (!haveFileSelection()) return;
    const lessons::SectionFiles files = currentFiles();
    if (!files.folder().isEmpty()) m_ctx.shell.open(files.folder());
}

// --- background work -----------------------------------------------------------------------------

void LessonsPage::setBusy(bool busy, int total) {
    // All three widgets are disabled together, so no selection can change under running work.
    // total sets the bar's maximum.
    m_busy = busy;
    m_toolBox->setEnabled(!busy);
    m_sections->setEnabled(!busy);
    m_list->setEnabled(!busy);
    background::showBusy(m_progress, busy, total);
}

void LessonsPage::dropPaths(const QStringList& paths, bool ctrl) {
    // Every early return emits workFinished, so whatever waits on the drop is released even when
    // nothing is copied.
    if (m_busy) {
        m_ctx.prompter.message(QStringLiteral("正在复制上一次拖入的文件，请稍候再拖入。"), kHint);
        emit workFinished();
        return;
    }
    if (m_chapter < 0) {
        m_ctx.prompter.message(QStringLiteral("选择章名不能为空"));
        emit workFinished();
        return;
    }
    if (currentSection() < 0) {
        m_ctx.prompter.message(QStringLiteral("选择节名不能为空"));
        emit workFinished();
        return;
    }
    const lessons::SectionFiles files = currentFiles();
    // A drop into a section folder that leads outside the lesson area is refused before any plan
    // is made.
    if (files.usable() && !files.insideArea()) {
        m_ctx.prompter.message(outsideMessage(files) + QStringLiteral("，不能拖入。"), kHint,
                               Prompter::Buttons::Ok, Prompter::Icon::Warning);
        emit workFinished();
        return;
    }
    // true sends the jobs through executeInside, which checks them against the lesson area.
    runCopies(lessons::copyjobs::planDrop(files, paths, ctrl, m_ctx.prompter), true);
}

void LessonsPage::runCopies(const QList<lessons::copyjobs::Job>& jobs, bool intoSection) {
    // An empty plan, for example when the user declined every replacement, still refreshes the
    // list and signals the end.
    if (jobs.isEmpty()) {
        showSection();
        emit workFinished();
        return;
    }
    // The files are taken before the work starts, so forgetReplaced acts on the section the copy
    // went into.
    const lessons::SectionFiles files = currentFiles();
    m_progress->setFormat(kCopyingFormat);
    setBusy(true, int(jobs.size()));
    using Outcome = lessons::copyjobs::Outcome;
    background::run<Outcome>(
        this, m_progress,
        [jobs, intoSection, area = files.area()](const background::Progress& progress) {
            // Nothing is written, replaced or removed through a link out of the lesson folder.
            return intoSection ? filecopy::executeInside(area, jobs, progress)
                               : lessons::copyjobs::execute(jobs, progress);
        },
        [this, files, intoSection](const Outcome& outcome) {
            setBusy(false);
            // A replaced entry is a new one: it goes to the end of the list.
            if (intoSection) files.forgetReplaced(outcome.replaced);
            showSection();
            if (!outcome.failed.isEmpty())
                emit statusText(0, QStringLiteral("有 %1 项未能复制").arg(outcome.failed.size()));
            emit workFinished();
        });
}

void LessonsPage::removeInBackground(const QStringList& pathsAndAreas) {
    // An empty list still emits workFinished, which startUp relies on when nothing was left aside.
    if (pathsAndAreas.isEmpty()) {
        emit workFinished();
        return;
    }
    m_progress->setFormat(QStringLiteral("正在删除……"));
    setBusy(true);
    background::run(
        this,
        [pathsAndAreas] {
            // The list is read in pairs: a path followed by the area it must lie in. An odd
            // trailing item is skipped; for example, 5 items give the pairs (0,1) and (2,3).
            for (qsizetype i = 0; i + 1 < pathsAndAreas.size(); i += 2)
                lessonfs::removeInside(pathsAndAreas.at(i), pathsAndAreas.at(i + 1));
        },
        [this] {
            // m_busy is cleared first, so the following showSection really rebuilds the rows.
            setBusy(false);
            showSection();
            emit workFinished();
        });
}
