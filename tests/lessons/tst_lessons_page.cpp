// The page "备课管理" on the offscreen platform: start-up with the saved selection, the outline's
// operations with their dialogs and messages, and the file list's operations, drops included.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QToolBox>
#include <QUrl>
#include <QtTest>

#include "base/FsHelpers.h"
#include "frame/MainState.h"
#include "lessons/LessonsPage.h"
#include "store/Store.h"
#include "support/TestContext.h"
#include "support/TestFiles.h"
#include "workspace/StartupRepair.h"

namespace {
// The three names make up the outline that buildOutline creates, and sectionFolder falls back to
// them when it is given no arguments, so most tests act on 语文/第一章/第一节.
const QString kBook = QStringLiteral("语文");
const QString kChapter = QStringLiteral("第一章");
const QString kSection = QStringLiteral("第一节");
// A refused name says what is wrong with it.
const QString kBadCharacters = QStringLiteral(
    "无效的名称！\n名称不能含有 \\ / : * ? \" < > | 和控制字符，也不能是“.”或“..”。");

}  // namespace

// init gives each test slot a fresh TestContext, MainState and page, and cleanup tears them down
// again. A test that needs a restart calls newPage, which builds a new page over the same context
// and state.
class LessonsPageTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestContext> m_env;
    // The page writes bookNames and currentFolder into this shared state. It outlives newPage, so
    // a rebuilt page starts from what the previous one left here.
    std::unique_ptr<MainState> m_state;
    // Replaced by newPage to stand in for a new start. The new page is built before the old one is
    // destroyed by the assignment.
    std::unique_ptr<LessonsPage> m_page;
    // File names that the fake trash function was handed, with their suffix. They are collected so
    // a test can check which entries went to the trash.
    QStringList m_trashed;
    // A folder under tw.root() rather than under the work folder. Tests use it as a drop source
    // and as the target of a folder link.
    QString m_outside;

    // The fake prompter answers input dialogs from its inputs queue and questions from its answers
    // queue. It records every message and every input dialog title for the checks.
    TestPrompter& prompter() { return m_env->prompter; }
    lessons::Outline& outline() { return m_page->outline(); }
    // Widgets are looked up by object name, so renaming one in the page makes these helpers return
    // null and the tests crash rather than pass.
    QToolBox* toolBox() const {
        return m_page->findChild<QToolBox*>(QStringLiteral("备课管理_卷帘式菜单_书_章"));
    }
    QComboBox* sectionBox() const {
        return m_page->findChild<QComboBox*>(QStringLiteral("备课管理_组合框_节"));
    }
    QListView* list() const {
        return m_page->findChild<QListView*>(QStringLiteral("备课管理_超级列表框_课件"));
    }
    // Collects the section combo box's item texts in display order.
    QStringList sectionTexts() const {
        QStringList out;
        for (int i = 0; i < sectionBox()->count(); ++i) out << sectionBox()->itemText(i);
        return out;
    }
    // Each toolbox page is expected to be a QListWidget of chapters. If the cast gives null, the
    // loop condition stops at once and an empty list comes back.
    QStringList chapterTexts(int book) const {
        QStringList out;
        auto* chapters = qobject_cast<QListWidget*>(toolBox()->widget(book));
        for (int i = 0; chapters && i < chapters->count(); ++i) out << chapters->item(i)->text();
        return out;
    }
    // Collects the display text of column 0 for each row. Files show without their suffix, so
    // a.txt appears as "a".
    QStringList shown() const {
        QStringList out;
        const auto* model = list()->model();
        for (int r = 0; r < model->rowCount(); ++r) out << model->index(r, 0).data().toString();
        return out;
    }
    // Asks the outline for the folder path instead of building it, so the tests follow whatever
    // layout the outline uses.
    QString sectionFolder(const QString& b = kBook, const QString& c = kChapter,
                          const QString& s = kSection) {
        return outline().sectionFolder(b, c, s);
    }
    // The trash function records the name and then really removes the file, returning
    // QFile::remove's result, so a failed removal looks to the page like a failed trash. startUp
    // runs last, once the size and the trash function are set.
    void newPage() {
        m_page = std::make_unique<LessonsPage>(m_env->context, *m_state);
        m_page->resize(700, 500);
        m_page->setTrashFunction([this](const QString& p) {
            m_trashed << fs::fileName(p, true);
            return QFile::remove(p);
        });
        m_page->startUp();
    }
    // Queues the text the next input dialog returns. Several calls are answered in the order they
    // were queued.
    void type(const QString& text) { prompter().inputs.enqueue(text); }
    // Book "语文", chapter "第一章", section "第一节", selected.
    void buildOutline() {
        type(kBook);
        m_page->addBook();
        type(kChapter);
        m_page->addChapter();
        // addChapter leaves the selection alone, and addSection needs a selected chapter, so the
        // chapter is selected explicitly first.
        m_page->selectChapter(0, 0);
        type(kSection);
        m_page->addSection();
        QCOMPARE(m_page->currentSection(), 0);
        // Clears the dialogs and messages recorded while building, so each test sees only what its
        // own steps produced.
        prompter().reset();
    }
    // After each file is written, showSection runs before the next one, so the page picks the
    // files up one at a time in the order given.
    void addInOrder(const QStringList& names) {
        for (const QString& n : names) {
            writeFile(sectionFolder() + u'/' + n, n.toUtf8());
            m_page->showSection();
        }
    }
    // Clears first so selections from earlier steps do not add up. Rows are selected through the
    // selection model, and the order of the list passed in does not matter.
    void selectRows(const QList<int>& rows) {
        list()->clearSelection();
        for (int r : rows)
            list()->selectionModel()->select(list()->model()->index(r, 0),
                                             QItemSelectionModel::Select);
    }
    // The spy exists before start runs, so a signal emitted synchronously is already counted.
    // Otherwise the helper waits up to five seconds. Either way the page must be idle once the
    // wait ends.
    void waitForWork(const std::function<void()>& start) {
        QSignalSpy done(m_page.get(), &LessonsPage::workFinished);
        start();
        QVERIFY(done.count() > 0 || done.wait(5000));
        QVERIFY(!m_page->isBusy());
    }

private slots:
    // Each test gets its own temporary workspace, so the books and files of one test never reach
    // another.
    void init() {
        m_env = std::make_unique<TestContext>();
        // Only what the page needs: the lesson folder (the tables come with the first load).
        m_env->workspace.setAreasFromWorkFolder(m_env->tw.workDir());
        // The lesson area and the program folder must exist before the page starts up.
        QVERIFY(QDir().mkpath(m_env->workspace.lessonsArea()));
        QVERIFY(QDir().mkpath(m_env->workspace.programDir()));
        m_state = std::make_unique<MainState>();
        m_trashed.clear();
        // m_outside lies beside the work folder, not inside it, which is what the link and drop
        // tests rely on.
        m_outside = m_env->tw.root() + QStringLiteral("/outside");
        QDir().mkpath(m_outside);
        newPage();
    }
    // The page is built on the context's objects, so it is destroyed before the context.
    void cleanup() {
        m_page.reset();
        m_env.reset();
    }

    // Saved indices come back; one outside the outline selects nothing at its level.
    void loadWithPersistedIndices_data() {
        // saved is the book/chapter/section triple written before start-up, selected is the triple
        // the page must show, and sections is the expected content of the section box.
        QTest::addColumn<QList<int>>("saved");
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<QStringList>("sections");
        // Two books exist, 语文 with 第一章 and 数学 with 代数 and 几何, and only 代数 has sections. For
        // example {1,1,0} points at 几何, so the section becomes -1 and the box is empty. {5,0,0}
        // names a sixth book, so every level becomes -1.
        QTest::newRow("second book")
            << QList<int>{1, 0, 1} << QList<int>{1, 0, 1} << QStringList({"数一", "数二"});
        QTest::newRow("chapter without sections")
            << QList<int>{1, 1, 0} << QList<int>{1, 1, -1} << QStringList();
        QTest::newRow("book gone")
            << QList<int>{5, 0, 0} << QList<int>{-1, -1, -1} << QStringList();
        QTest::newRow("chapter gone")
            << QList<int>{0, 7, 0} << QList<int>{0, -1, -1} << QStringList();
        QTest::newRow("section gone")
            << QList<int>{1, 0, 9} << QList<int>{1, 0, -1} << QStringList({"数一", "数二"});
    }
    // The outline is built directly on disk with its own Outline object. The page only sees it
    // when newPage loads it afresh.
    void loadWithPersistedIndices() {
        QFETCH(QList<int>, saved);
        QFETCH(QList<int>, selected);
        QFETCH(QStringList, sections);
        lessons::Outline o(m_env->workspace);
        o.load();
        QCOMPARE(o.addBook(kBook), lessons::Result::Done);
        QCOMPARE(o.addChapter(0, kChapter), lessons::Result::Done);
        QCOMPARE(o.addBook(QStringLiteral("数学")), lessons::Result::Done);
        QCOMPARE(o.addChapter(1, QStringLiteral("代数")), lessons::Result::Done);
        QCOMPARE(o.addChapter(1, QStringLiteral("几何")), lessons::Result::Done);
        QCOMPARE(o.addSection(1, 0, QStringLiteral("数一")), lessons::Result::Done);
        QCOMPARE(o.addSection(1, 0, QStringLiteral("数二")), lessons::Result::Done);
        // Stores the saved indices where the page's start-up reads them back.
        startup::writeOutlineSelection(m_env->workspace, {saved[0], saved[1], saved[2]});

        newPage();
        QCOMPARE(toolBox()->count(), 2);
        QCOMPARE(toolBox()->itemText(1), QStringLiteral("数学"));
        QCOMPARE(chapterTexts(1), QStringList({"代数", "几何"}));
        QCOMPARE(m_state->bookNames, QStringList({"语文", "数学"}));
        QCOMPARE(
            QList<int>({m_page->currentBook(), m_page->currentChapter(), m_page->currentSection()}),
            selected);
        QCOMPARE(sectionTexts(), sections);

        // What is kept at exit is what the next start shows.
        m_page->saveSettings();
        // saveSettings must write the selection after out-of-range indices were dropped, not the
        // triple that was originally saved.
        const auto kept = startup::readOutlineSelection(m_env->workspace);
        QCOMPARE(QList<int>({kept.book, kept.chapter, kept.section}), selected);
    }

    // A fresh page has no books, so every operation below must stop at an information message
    // without opening any input dialog.
    void guardsWithoutSelection() {
        // Each entry pairs a page slot with the message it must show when nothing is selected. The
        // slot is called through the member pointer.
        const QList<std::pair<void (LessonsPage::*)(), QString>> cases = {
            {&LessonsPage::addChapter, "请先选择书"},
            {&LessonsPage::addSection, "请先选择章名"},
            {&LessonsPage::renameBook, "请选择要重命名的书本！"},
            {&LessonsPage::renameChapter, "请选择要重命名的章！"},
            {&LessonsPage::renameSection, "请选择要重命名的节！"},
            {&LessonsPage::deleteBook, "请选择要删除的书本！"},
            {&LessonsPage::deleteChapter, "请选择要删除的章！"},
            {&LessonsPage::deleteSection, "请选择要删除的节！"},
            {&LessonsPage::openBookFolder, "请先选择书名！"},
            {&LessonsPage::openChapterFolder, "请先选择章名称！"},
            {&LessonsPage::openSectionFolder, "请先选中节名称！"},
            {&LessonsPage::moveToTop, "请先正确选择：书、章、节,及文件！"},
            {&LessonsPage::copyToDesktop, "请先正确选择：书、章、节,及文件！"},
        };
        for (const auto& [operation, text] : cases) {
            prompter().reset();
            (m_page.get()->*operation)();
            QCOMPARE(prompter().lastText(), text);
            QCOMPARE(prompter().lastTitle(), QStringLiteral("信息："));
            QVERIFY(prompter().inputTitles.isEmpty());
        }
        // A drop with no chapter selected still runs as background work, so it is awaited. It must
        // end in a message and open nothing through the shell.
        waitForWork([this] { m_page->dropPaths({m_outside}, false); });
        QCOMPARE(prompter().lastText(), QStringLiteral("选择章名不能为空"));
        QVERIFY(m_env->shell.opened.isEmpty());
    }

    // Every dialog's title, and the message for what was typed; nothing changes.
    void refusedNames_data() {
        // operation names a page slot that is called by name through QMetaObject, so each of these
        // must be an invokable method.
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::newRow("add book, blanks") << "addBook"
                                          << "   "
                                          << "添加新书本名"
                                          << "输入为空！";
        // The typed name is trimmed before the duplicate check, which is why the message quotes 语文
        // without its spaces.
        QTest::newRow("add book, twice") << "addBook"
                                         << " 语文 "
                                         << "添加新书本名"
                                         << "已经存在此书名：语文";
        QTest::newRow("add book, slash") << "addBook"
                                         << "a/b"
                                         << "添加新书本名" << kBadCharacters;
        QTest::newRow("add chapter, empty") << "addChapter"
                                            << ""
                                            << "添加章名"
                                            << "输入有误！";
        QTest::newRow("add chapter, twice") << "addChapter"
                                            << "第一章"
                                            << "添加章名"
                                            << "已经存在此章名：第一章";
        QTest::newRow("add section, empty") << "addSection"
                                            << " "
                                            << "添加节名"
                                            << "输入有误！";
        QTest::newRow("add section, twice") << "addSection"
                                            << "第一节"
                                            << "添加节名"
                                            << "已经存在此节名：第一节";
        QTest::newRow("add section, dots") << "addSection"
                                           << ".."
                                           << "添加节名" << kBadCharacters;
        QTest::newRow("rename book, empty") << "renameBook"
                                            << ""
                                            << "添加新书本名"
                                            << "输入为空！";
        QTest::newRow("rename chapter, empty") << "renameChapter"
                                               << " "
                                               << "添加新章名"
                                               << "输入为空！";
        QTest::newRow("rename section, empty") << "renameSection"
                                               << ""
                                               << "新节名"
                                               << "输入为空！";
        // Thirty-three copies of a single character count as 66 bytes at two bytes each, as the
        // message states. That is two over the 64-byte limit.
        QTest::newRow("rename section, 66 bytes")
            << "renameSection" << QString(33, QChar(0x8282)) << "新节名"
            << "无效的名称！\n名称最长64个字节（一个汉字占2个字节），现在是66个字节，请缩短。";
    }
    // The entries of the lesson area are listed before the attempt and compared afterwards, so a
    // refusal may change neither the widgets nor the disk.
    void refusedNames() {
        QFETCH(QString, operation);
        QFETCH(QString, typed);
        QFETCH(QString, title);
        QFETCH(QString, message);
        buildOutline();
        const QStringList before = QDir(outline().lessonArea()).entryList(QDir::AllEntries);
        type(typed);
        // The slot name is converted to Latin-1 for invokeMethod. This fails the test if no such
        // invokable slot exists.
        QVERIFY(QMetaObject::invokeMethod(m_page.get(), operation.toLatin1().constData()));
        // Exactly one input dialog, with this title, must have opened before the refusal.
        QCOMPARE(prompter().inputTitles, QStringList{title});
        QCOMPARE(prompter().lastText(), message);
        QCOMPARE(prompter().lastTitle(), QStringLiteral("信息："));
        QCOMPARE(toolBox()->count(), 1);
        QCOMPARE(toolBox()->itemText(0), kBook);
        QCOMPARE(chapterTexts(0), QStringList{kChapter});
        QCOMPARE(sectionTexts(), QStringList{kSection});
        QCOMPARE(QDir(outline().lessonArea()).entryList(QDir::AllEntries), before);
    }

    // Surrounding spaces in the typed book name are dropped, both in the toolbox and in the folder
    // name.
    void addsAndRenamesAtEachLevel() {
        type(QStringLiteral("  语文 "));
        m_page->addBook();
        QCOMPARE(toolBox()->itemText(0), kBook);
        QVERIFY(QFileInfo(outline().bookFolder(kBook)).isDir());
        // Each book also gets a folder of its own in the table area.
        QVERIFY(QFileInfo(outline().tableArea() + u'/' + kBook).isDir());
        type(kChapter);
        m_page->addChapter();
        QCOMPARE(chapterTexts(0), QStringList{kChapter});
        QCOMPARE(m_page->currentChapter(), -1);  // the selection does not change
        m_page->selectChapter(0, 0);
        type(kSection);
        m_page->addSection();
        QCOMPARE(sectionTexts(), QStringList{kSection});
        QVERIFY(QFileInfo(sectionFolder()).isDir());
        // A new section comes with a table that opens, not just a folder.
        QVERIFY(Table::open(outline().sectionTable(kBook, kChapter, kSection)));

        // The same chapter name in another book is a chapter of its own.
        type(QStringLiteral("数学"));
        m_page->addBook();
        // Selecting the second book makes it the target of the next addChapter.
        m_page->selectBook(1);
        type(kChapter);
        m_page->addChapter();
        QCOMPARE(chapterTexts(1), QStringList{kChapter});
        QVERIFY(QFileInfo(outline().chapterFolder(QStringLiteral("数学"), kChapter)).isDir());
        // No message was shown, so a chapter name only has to be unique within its own book.
        QCOMPARE(prompter().messages.size(), 0);

        // The renames below act on the current selection, so book 0, chapter 0 is selected first.
        // Its first section comes with it.
        m_page->selectChapter(0, 0);
        type(QStringLiteral("国文"));
        m_page->renameBook();
        QCOMPARE(toolBox()->itemText(0), QStringLiteral("国文"));
        QCOMPARE(m_state->bookNames, QStringList({"国文", "数学"}));
        type(QStringLiteral("第1章"));
        m_page->renameChapter();
        QCOMPARE(chapterTexts(0), QStringList{"第1章"});
        type(QStringLiteral("第1节"));
        m_page->renameSection();
        QCOMPARE(sectionTexts(), QStringList{"第1节"});
        // After all three renames the section folder and its table exist under the new names.
        QVERIFY(QFileInfo(outline().sectionFolder("国文", "第1章", "第1节")).isDir());
        QVERIFY(QFileInfo::exists(outline().sectionTable("国文", "第1章", "第1节")));
        QCOMPARE(prompter().messages.size(), 0);
    }

    // Only "是" deletes; then both folders, the rows and the entry are gone.
    void deletesAskFirst_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("question");
        QTest::newRow("book") << "deleteBook"
                              << "确定要删除《语文》此书！删除后不可恢复！";
        QTest::newRow("chapter") << "deleteChapter"
                                 << "确定要删除《语文\\第一章》此章！删除后不可恢复！";
        QTest::newRow("section") << "deleteSection"
                                 << "确定要删除《语文\\第一章\\第一节》此节内容！删除后不可恢复！";
    }
    // Both No and Cancel must leave the file, the row and the folder in place. Only Yes starts the
    // deletion, and it runs as background work.
    void deletesAskFirst() {
        QFETCH(QString, operation);
        QFETCH(QString, question);
        buildOutline();
        addInOrder({"a.txt"});
        // Each pass queues one answer and checks that the question asked offers Yes, No and
        // Cancel.
        for (auto answer : {Prompter::Answer::No, Prompter::Answer::Cancel}) {
            prompter().answers.enqueue(answer);
            QVERIFY(QMetaObject::invokeMethod(m_page.get(), operation.toLatin1().constData()));
            QCOMPARE(prompter().lastText(), question);
            QCOMPARE(prompter().messages.last().buttons, Prompter::Buttons::YesNoCancel);
            QCOMPARE(shown(), QStringList{"a"});
            QVERIFY(QFileInfo::exists(sectionFolder() + QStringLiteral("/a.txt")));
        }
        prompter().answers.enqueue(Prompter::Answer::Yes);
        waitForWork([&] {
            QVERIFY(QMetaObject::invokeMethod(m_page.get(), operation.toLatin1().constData()));
        });
        QVERIFY(!QFileInfo::exists(sectionFolder()));
        QVERIFY(!QFileInfo::exists(outline().sectionTable(kBook, kChapter, kSection)));
        QVERIFY(shown().isEmpty());
        QVERIFY(sectionTexts().isEmpty());
        QCOMPARE(m_page->currentSection(), -1);
        // The only section lies under the deleted item at every level, so the sections table has
        // no rows left.
        auto sections = Table::open(outline().sectionsTable());
        QCOMPARE(sections->count(), 0);
        if (operation != QLatin1String("deleteSection"))
            QVERIFY(!QFileInfo::exists(outline().chapterFolder(kBook, kChapter)));
        // Only deleting the book also removes its toolbox page and its folder in the table area.
        if (operation == QLatin1String("deleteBook")) {
            QCOMPARE(toolBox()->count(), 0);
            QVERIFY(!QFileInfo::exists(outline().tableArea() + u'/' + kBook));
        }
        // Nothing is left behind beside the lesson folder's books.
        QVERIFY(QDir(outline().lessonArea())
                    .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                    .size() <= 1);
    }

    // Entries set aside by a delete wait outside the folders the user names; what an ended run
    // left there (or, from older versions, at the top of the area under a UUID name) goes at the
    // next start. A book whose name looks like one of them is a book like any other.
    void whatAnEndedDeleteLeftGoesAtTheNextStart() {
        // Books whose names start like set-aside entries are accepted without any message. Each
        // gets a file that the start-up cleanup must not touch.
        for (const QString& name : {QStringLiteral(".~deleted-x"), QStringLiteral(".~deleted-0")}) {
            type(name);
            m_page->addBook();
            QCOMPARE(prompter().messages.size(), 0);
            writeFile(outline().bookFolder(name) + QStringLiteral("/第一章/教案.doc"), "mine");
        }
        // The waiting folder sits in the lesson area's parent folder, so it is outside any folder
        // the user names.
        const QString waiting =
            QFileInfo(outline().lessonArea()).path() + QStringLiteral("/.Zevrin2.1-deleting");
        const QString older = QStringLiteral("/.~deleted-0b1e6f6c-9a3d-4c1e-8f00-5a6b7c8d9e0f");
        // Leftovers are planted in the waiting folder and in both the lesson and table areas,
        // together with a user file whose name starts with ".~".
        writeFile(waiting + QStringLiteral("/1/a/b.txt"));
        writeFile(outline().lessonArea() + older + QStringLiteral("/a/b.txt"));
        writeFile(outline().tableArea() + older + QStringLiteral("/c.edb"));
        writeFile(outline().lessonArea() + QStringLiteral("/.~mine.txt"));
        // The cleanup runs as part of start-up and may finish later, so QTRY polls until the page
        // is idle.
        newPage();
        QTRY_VERIFY(!m_page->isBusy());
        QVERIFY(!QFileInfo::exists(waiting + QStringLiteral("/1")));
        QVERIFY(!QFileInfo::exists(outline().tableArea() + older));
        QVERIFY(!QFileInfo::exists(outline().lessonArea() + older));
        // A file that merely starts with ".~" is the user's own and stays.
        QVERIFY(QFileInfo::exists(outline().lessonArea() + QStringLiteral("/.~mine.txt")));
        for (const QString& name : {QStringLiteral(".~deleted-x"), QStringLiteral(".~deleted-0")})
            QCOMPARE(readFile(outline().bookFolder(name) + QStringLiteral("/第一章/教案.doc")),
                     QByteArray("mine"));
        // Both look-alike books are still counted in the outline after the start-up cleanup.
        QCOMPARE(outline().bookCount(), 2);
    }

    // A section, chapter or book folder replaced by a link to a folder outside the work folder:
    // the outside files are neither listed nor deleted, renamed or replaced.
    void linkedFoldersLeadNowhere_data() {
        QTest::addColumn<QString>("level");
        QTest::newRow("section") << "section";
        QTest::newRow("chapter") << "chapter";
        QTest::newRow("book") << "book";
    }
    void linkedFoldersLeadNowhere() {
        QFETCH(QString, level);
        buildOutline();
        addInOrder({"a.txt"});
        // The folder that is replaced by a link depends on the level: the section folder itself,
        // the chapter folder or the book folder.
        const QString folder = level == QLatin1String("section") ? sectionFolder()
                               : level == QLatin1String("chapter")
                                   ? outline().chapterFolder(kBook, kChapter)
                                   : outline().bookFolder(kBook);
        // The outside folder looks exactly like the one it replaced.
        const QString relative = QDir(folder).relativeFilePath(sectionFolder());
        // Placing the section's files at the same relative path under m_outside means the section
        // path, followed through the link, finds a.txt and b.txt. For the section level it
        // resolves to m_outside itself.
        const QString outsideSection = QDir::cleanPath(m_outside + u'/' + relative);
        writeFile(outsideSection + QStringLiteral("/a.txt"), "outside");
        writeFile(outsideSection + QStringLiteral("/b.txt"), "outside");
        // The skip comes before the real folder is removed, so platforms without folder links skip
        // the test without damaging the outline.
        SKIP_WITHOUT_FOLDER_LINKS();
        QVERIFY(QDir(folder).removeRecursively());
        // Creates a link at the folder's old path that points at m_outside.
        QVERIFY(QFile::link(m_outside, folder));

        // The listing must not follow the link, so nothing is shown even though files sit behind
        // it.
        m_page->showSection();
        QCOMPARE(shown(), QStringList());
        // The rows the table still knows lead nowhere either.
        const lessons::SectionFiles files(kBook, kChapter, kSection, sectionFolder(),
                                          outline().sectionTable(kBook, kChapter, kSection),
                                          outline().lessonArea());
        // Row 0 is still in the table, but nothing behind the link may be trashed, so no path
        // comes back. The remove lambda would delete the file if it were ever reached.
        QCOMPARE(files.trashRows({0}, [](const QString& p) { return QFile::remove(p); }),
                 QStringList());
        // Renaming an entry behind the link is refused.
        QVERIFY(!files.rename(0, QStringLiteral("c")));
        // The file's content is checked at the end to prove this removal left it alone.
        files.removeForGood({sectionFolder() + QStringLiteral("/a.txt")});
        writeFile(m_env->tw.root() + QStringLiteral("/drop/a.txt"), "dropped");
        // A Yes is queued for any replace question, yet the drop must still be refused with a
        // message.
        prompter().answers.enqueue(Prompter::Answer::Yes);
        waitForWork(
            [&] { m_page->dropPaths({m_env->tw.root() + QStringLiteral("/drop/a.txt")}, false); });
        QVERIFY(prompter().lastText().contains(QStringLiteral("不能拖入")));
        QCOMPARE(readFile(outsideSection + QStringLiteral("/a.txt")), QByteArray("outside"));
        QCOMPARE(readFile(outsideSection + QStringLiteral("/b.txt")), QByteArray("outside"));
        QVERIFY(!QFileInfo::exists(outsideSection + QStringLiteral("/c.txt")));
    }

    // The outline without books says how to begin.
    void emptyOutlineSaysWhatToDo() {
        // The hint label is found by object name and must exist.
        const auto* hint = m_page->findChild<QLabel*>(QStringLiteral("备课管理_标签_提示"));
        QVERIFY(hint);
        // isVisible is only true for a shown window, so the page is shown before the visibility
        // checks.
        m_page->show();
        QCOMPARE(hint->text(), QStringLiteral("右键添加书本"));
        QVERIFY(hint->isVisible());
        buildOutline();
        QVERIFY(!hint->isVisible());
        // Deleting the only book brings the hint back.
        prompter().answers.enqueue(Prompter::Answer::Yes);
        waitForWork([&] { m_page->deleteBook(); });
        QVERIFY(hint->isVisible());
    }

    // Simulates a file held open elsewhere by making the outline's folder rename fail.
    void renameWhileAFileIsHeldOpen() {
        buildOutline();
        addInOrder({"a.txt"});
        // The folder rename fails as it does when a file inside is open in another program.
        outline().setRenameFunction([](const QString&, const QString&) { return false; });
        type(QStringLiteral("国文"));
        m_page->renameBook();
        QCOMPARE(prompter().lastText(), QStringLiteral("重命名失败，请先关闭对应文件或文件夹！"));
        // A failed rename changes neither the toolbox, the files on disk, the list nor the books
        // table.
        QCOMPARE(toolBox()->itemText(0), kBook);
        QVERIFY(QFileInfo::exists(sectionFolder() + QStringLiteral("/a.txt")));
        QCOMPARE(shown(), QStringList{"a"});
        auto books = Table::open(outline().booksTable());
        QCOMPARE(books->text(1, QStringLiteral("一级")), kBook);
    }

    // The order set by moveToTop is stored per section and must survive both a section rename and
    // a restart.
    void fileOrderSurvivesASectionRename() {
        buildOutline();
        addInOrder({"a.txt", "b.txt", "c.txt"});
        list()->setCurrentIndex(list()->model()->index(2, 0));
        m_page->moveToTop();
        QCOMPARE(shown(), QStringList({"c", "b", "a"}));
        // The selection is cleared after the move.
        QVERIFY(list()->selectionModel()->selectedIndexes().isEmpty());
        type(QStringLiteral("第1节"));
        m_page->renameSection();
        QCOMPARE(shown(), QStringList({"c", "b", "a"}));
        // A new start shows the same.
        m_page->saveSettings();
        // saveSettings followed by newPage stands in for closing and restarting. pageShown is what
        // lists the files.
        newPage();
        m_page->pageShown();
        QCOMPARE(sectionBox()->currentText(), QStringLiteral("第1节"));
        QCOMPARE(shown(), QStringList({"c", "b", "a"}));
        // The shared state's current folder now points at the renamed section's folder.
        QCOMPARE(m_state->currentFolder, outline().sectionFolder(kBook, kChapter, "第1节"));
    }

    // Moving the first row forward or the last row to the end is refused with a message and leaves
    // the order unchanged.
    void movesAtTheEdgesSayWhy() {
        buildOutline();
        addInOrder({"a.txt", "b.txt"});
        list()->setCurrentIndex(list()->model()->index(0, 0));
        m_page->moveForward();
        QCOMPARE(prompter().lastText(), QStringLiteral("已经置顶了，不能再往前了！"));
        list()->setCurrentIndex(list()->model()->index(1, 0));
        m_page->moveToEnd();
        QCOMPARE(prompter().lastText(), QStringLiteral("已经置尾部了，不能再往后了！"));
        QCOMPARE(shown(), QStringList({"a", "b"}));
        // Row 1 is still current, so moving it forward swaps it with row 0.
        m_page->moveForward();
        QCOMPARE(shown(), QStringList({"b", "a"}));
    }

    // With Ctrl held, the enter event is accepted and the drop becomes a link action.
    void dropOnTheListWithCtrlMakesShortcuts() {
        buildOutline();
        writeFile(m_outside + QStringLiteral("/讲义.doc"), "doc");
        writeFile(m_outside + QStringLiteral("/讲义.pdf"), "pdf");
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(m_outside + QStringLiteral("/讲义.doc")),
                      QUrl::fromLocalFile(m_outside + QStringLiteral("/讲义.pdf"))});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction | Qt::LinkAction, &mime,
                              Qt::LeftButton, Qt::ControlModifier);
        QApplication::sendEvent(list()->viewport(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction | Qt::LinkAction, &mime, Qt::LeftButton,
                        Qt::ControlModifier);
        waitForWork([&] { QApplication::sendEvent(list()->viewport(), &drop); });
        QCOMPARE(drop.dropAction(), Qt::LinkAction);
        // Both files share the base name 讲义, so both map to the single shortcut 讲义.lnk. The later
        // file wins, no question is asked, and the source files stay as they were.
        const QString link = sectionFolder() + QStringLiteral("/讲义.lnk");
        QCOMPARE(fs::shortcutTarget(link), m_outside + QStringLiteral("/讲义.pdf"));  // the later
        QCOMPARE(shown(), QStringList{"讲义"});
        QVERIFY(prompter().messages.isEmpty());
        QCOMPARE(readFile(m_outside + QStringLiteral("/讲义.doc")), QByteArray("doc"));
    }

    // The folder is dropped after the file but is listed before it.
    void dropWithoutCtrlCopiesFolderFirst() {
        buildOutline();
        writeFile(m_outside + QStringLiteral("/b.txt"), "b");
        writeFile(m_outside + QStringLiteral("/资料/x.txt"), "x");
        waitForWork([&] {
            m_page->dropPaths(
                {m_outside + QStringLiteral("/b.txt"), m_outside + QStringLiteral("/资料")}, false);
        });
        QVERIFY(prompter().messages.isEmpty());
        QCOMPARE(shown(), QStringList({"资料", "b"}));
        QCOMPARE(readFile(sectionFolder() + QStringLiteral("/资料/x.txt")), QByteArray("x"));
    }

    // Five files are listed in order, and rows 4, 0 and 2 hold 4.txt, 0.txt and 2.txt. The two
    // remaining rows are all that stay in the section table.
    void deleteOfThreeRowsGoesToTheTrash() {
        buildOutline();
        addInOrder({"0.txt", "1.txt", "2.txt", "3.txt", "4.txt"});
        selectRows({4, 0, 2});
        waitForWork([this] { m_page->deleteEntries(); });
        QVERIFY(prompter().messages.isEmpty());
        QCOMPARE(shown(), QStringList({"1", "3"}));
        m_trashed.sort();
        QCOMPARE(m_trashed, QStringList({"0.txt", "2.txt", "4.txt"}));
        QCOMPARE(Table::open(outline().sectionTable(kBook, kChapter, kSection))->count(), 2);

        // Without a trash the user decides; "否" keeps the file and its row.
        m_page->setTrashFunction([](const QString&) { return false; });
        selectRows({0});
        prompter().answers.enqueue(Prompter::Answer::No);
        waitForWork([this] { m_page->deleteEntries(); });
        QVERIFY(prompter().lastText().contains(QStringLiteral("1.txt")));
        QCOMPARE(shown(), QStringList({"1", "3"}));
        selectRows({0});
        prompter().answers.enqueue(Prompter::Answer::Yes);
        waitForWork([this] { m_page->deleteEntries(); });
        QCOMPARE(shown(), QStringList({"3"}));
    }

    // Rows 0, 1 and 2 hold a, b and the folder 资料, which is copied together with its subfolder.
    void copyToDesktop() {
        buildOutline();
        addInOrder({"a.txt", "b.txt"});
        QVERIFY(QDir().mkpath(sectionFolder() + QStringLiteral("/资料/深")));
        writeFile(sectionFolder() + QStringLiteral("/资料/深/x.txt"), "x");
        m_page->showSection();
        const QString desktop = m_env->tw.root() + QStringLiteral("/desktop");
        QDir().mkpath(desktop);
        m_env->shell.desktop = desktop;
        // The desktop already holds a b.txt, so the copy asks exactly one question. No keeps the
        // desktop's file.
        writeFile(desktop + QStringLiteral("/b.txt"), "mine");

        selectRows({0, 1, 2});
        prompter().answers.enqueue(Prompter::Answer::No);  // keep the desktop's own b.txt
        waitForWork([this] { m_page->copyToDesktop(); });
        QCOMPARE(prompter().messages.size(), 1);
        // addInOrder writes each file's own name as its content, which is why a.txt contains
        // "a.txt".
        QCOMPARE(readFile(desktop + QStringLiteral("/a.txt")), QByteArray("a.txt"));
        QCOMPARE(readFile(desktop + QStringLiteral("/b.txt")), QByteArray("mine"));
        QCOMPARE(readFile(desktop + QStringLiteral("/资料/深/x.txt")), QByteArray("x"));
        QCOMPARE(shown(), QStringList({"a", "b", "资料"}));
    }

    // The shell is asked to open the full path of the current entry, suffix included.
    void openAndRenameEntries() {
        buildOutline();
        addInOrder({"a.txt", "b.txt"});
        list()->setCurrentIndex(list()->model()->index(1, 0));
        m_page->openEntry();
        QCOMPARE(m_env->shell.opened, QStringList{sectionFolder() + QStringLiteral("/b.txt")});
        // Typing "a" collides with the existing a.txt, so the rename is refused with a message.
        type(QStringLiteral("a"));
        m_page->renameEntry();
        QCOMPARE(prompter().inputTitles, QStringList{"重命名文件"});
        QCOMPARE(prompter().lastText(), QStringLiteral("重命名失败，请确保无同名文件存在！"));
        // The current row is set again before the second rename.
        list()->setCurrentIndex(list()->model()->index(1, 0));
        type(QStringLiteral("教案"));
        // Only the base name is typed. The suffix .txt is kept on disk.
        m_page->renameEntry();
        QCOMPARE(shown(), QStringList({"a", "教案"}));
        QVERIFY(QFileInfo::exists(sectionFolder() + QStringLiteral("/教案.txt")));
    }

    // The empty folder 图 becomes row 0 with a short name. Rows 1 and 2 must still be almost as
    // wide as the grid, within 10 pixels, and no shorter than row 0.
    void longNamesGetTheWholeCell() {
        // A short name listed first must not set the width every other name is cut to.
        buildOutline();
        QDir().mkpath(sectionFolder() + QStringLiteral("/图"));
        addInOrder({QStringLiteral("朱自清春朗读音频及练习.mp3"), QStringLiteral("README")});
        m_page->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
        const QRect shortCell = list()->visualRect(list()->model()->index(0, 0));
        for (int row = 1; row < 3; ++row) {
            const QRect cell = list()->visualRect(list()->model()->index(row, 0));
            QVERIFY2(cell.width() >= list()->gridSize().width() - 10,
                     qPrintable(QStringLiteral("row %1: %2 wide").arg(row).arg(cell.width())));
            QVERIFY(cell.height() >= shortCell.height());
        }
    }

    void mouseOnTheOutline() {
        // An empty outline: a double click asks for the first book.
        type(kBook);
        // On an empty outline a double click opens the add-book dialog and takes the queued name.
        // QTRY waits for the book to appear.
        QTest::mouseDClick(toolBox(), Qt::LeftButton, {}, QPoint(20, 20));
        QTRY_COMPARE(toolBox()->count(), 1);
        QCOMPARE(prompter().inputTitles, QStringList{"添加新书本名"});
        QCOMPARE(m_page->currentBook(), 0);
        type(QStringLiteral("数学"));
        m_page->addBook();
        type(kChapter);
        m_page->addChapter();  // to the current book, the first one
        QCOMPARE(chapterTexts(0), QStringList{kChapter});
        prompter().reset();
        m_page->show();

        // A click on a group header selects that book; on a chapter item, that chapter.
        QList<QAbstractButton*> headers;
        // The group header for 数学 is found among the toolbox's buttons by its text, and exactly
        // one must match.
        for (auto* b : toolBox()->findChildren<QAbstractButton*>())
            if (b->text() == QStringLiteral("数学")) headers << b;
        QCOMPARE(headers.size(), 1);
        QTest::mouseClick(headers.first(), Qt::LeftButton);
        QCOMPARE(m_page->currentBook(), 1);
        QCOMPARE(m_page->currentChapter(), -1);
        // With books present, a double click on the toolbox opens no dialog.
        QTest::mouseDClick(toolBox(), Qt::LeftButton, {}, QPoint(5, 5));
        QCoreApplication::processEvents();
        QVERIFY(prompter().inputTitles.isEmpty());  // with books present, nothing happens

        // Selecting a book also selects its first chapter, if it has one.
        m_page->selectBook(0);
        QCOMPARE(m_page->currentChapter(), 0);  // a book's first chapter comes with it
    }

    void menusCarryTheirItems() {
        // Each context menu is found by object name. Its action texts, with separators left out,
        // must match this list in order.
        const QList<std::pair<QString, QStringList>> menus = {
            {"备课管理_书名", {"添加书本", "添加章名", "重命名", "删除", "打开目录"}},
            {"备课管理_章名", {"添加章名", "重命名", "删除", "打开目录"}},
            {"备课管理_节名", {"添加节名", "重命名", "删除", "打开目录"}},
            {"备课管理_文件",
             {"打开目录", "复制到桌面", "重命名", "删除", "前移", "置顶", "置尾部"}},
        };
        for (const auto& [name, items] : menus) {
            auto* menu = m_page->findChild<QMenu*>(name);
            QVERIFY2(menu, qPrintable(name));
            QStringList texts;
            for (QAction* a : menu->actions())
                if (!a->isSeparator()) texts << a->text();
            QCOMPARE(texts, items);
        }
        // The drop target for the file list is looked up by object name, and the list shows 32x32
        // icons.
        QVERIFY(m_page->findChild<QObject*>(QStringLiteral("备课管理_拖放对象_课件")));
        QCOMPARE(list()->iconSize(), QSize(32, 32));
    }
};

// QTEST_MAIN creates the application and runs every private slot. Tests with a _data slot run once
// per row.
QTEST_MAIN(LessonsPageTest)
#include "tst_lessons_page.moc"
