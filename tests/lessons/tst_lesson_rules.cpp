// Rules of the lesson outline and the section files, without a display: names, adds, renames with
// their roll-back, deletes that stay inside their areas, the folder sync, the exchanges, renames
// of entries, the trash, and every decision of a drop or a copy.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>
#endif

#include "base/FsHelpers.h"
#include "lessons/Outline.h"
#include "lessons/SectionFiles.h"
#include "store/Store.h"
#include "support/TempWorkspace.h"
#include "support/TestFiles.h"
#include "support/TestPrompter.h"
#include "workspace/Workspace.h"

using lessons::Outline;
using lessons::Result;
using lessons::SectionFiles;
namespace copyjobs = lessons::copyjobs;

namespace {
// Reads every record of a table in stored order; a table that will not open and one whose read
// fails both give an empty list, so an isEmpty check cannot tell a missing table from an emptied
// one.
QList<Record> records(const QString& table) {
    auto t = Table::open(table);
    return t ? t->readAll().value_or(QList<Record>{}) : QList<Record>{};
}

// Takes column col of each record as text, in the table's row order, so tests can compare whole
// columns, including their order.
QStringList column(const QString& table, int col) {
    QStringList out;
    for (const Record& r : records(table)) out << r.value(col).toString();
    return out;
}

// Keeps the rows' order, since the tests compare these captions as ordered lists.
QStringList captions(const QList<lessons::SectionRow>& rows) {
    QStringList out;
    for (const auto& r : rows) out << r.caption;
    return out;
}

}  // namespace

// init and cleanup run around every test function and every data row, so each starts from an empty
// temporary workspace with no books.
class LessonRulesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TempWorkspace> m_tmp;
    // The outline holds a reference to this workspace, so the workspace must outlive it.
    std::unique_ptr<Workspace> m_ws;
    std::unique_ptr<Outline> m_outline;
    // A folder beside the workspace, never inside the lesson area: the source of drops and the
    // target of links that must survive deletes.
    QString m_outside;

    // Book "语文" with chapter "第一章" and section "第一节", plus the files given, added one by
    // one so that the rows come in this order whatever order the file system lists them in.
    SectionFiles section(const QString& s = QStringLiteral("第一节")) const {
        // Builds a fresh SectionFiles from the outline's current paths on every call, so nothing
        // is cached and each use reads the folder and table again.
        const QString b = QStringLiteral("语文"), c = QStringLiteral("第一章");
        return SectionFiles(b, c, s, m_outline->sectionFolder(b, c, s),
                            m_outline->sectionTable(b, c, s), m_outline->lessonArea());
    }
    // Each file's content is its own name, which later checks read back, for example "b.txt" in
    // b.txt; the sync after each write appends exactly one new row.
    void addInOrder(const QStringList& names, const QString& s = QStringLiteral("第一节")) {
        for (const QString& n : names) {
            writeFile(section(s).folder() + u'/' + n, n.toUtf8());
            section(s).sync();
        }
    }
    // Each item is the first at its level, hence the indices 0. A failing QCOMPARE here only
    // leaves this helper, but the test is already marked failed.
    void buildOutline() {
        QCOMPARE(m_outline->addBook(QStringLiteral("语文")), Result::Done);
        QCOMPARE(m_outline->addChapter(0, QStringLiteral("第一章")), Result::Done);
        QCOMPARE(m_outline->addSection(0, 0, QStringLiteral("第一节")), Result::Done);
    }

private slots:
    void init() {
        m_tmp = std::make_unique<TempWorkspace>();
        m_ws = std::make_unique<Workspace>(m_tmp->programDir());
        // Only what the outline needs: the lesson folder (the tables come with the first load).
        m_ws->setAreasFromWorkFolder(m_tmp->workDir());
        // The lessons area is made by hand, since the outline expects the folder to exist before
        // it loads.
        QVERIFY(QDir().mkpath(m_ws->lessonsArea()));
        m_outline = std::make_unique<Outline>(*m_ws);
        m_outline->load();
        // Created once per test; writeFile calls below add their own subfolders as needed.
        m_outside = m_tmp->root() + QStringLiteral("/outside");
        QDir().mkpath(m_outside);
    }
    // Reset in this order: the outline first, because it refers to the workspace, and the
    // temporary tree last, once nothing still points into it.
    void cleanup() {
        m_outline.reset();
        m_ws.reset();
        m_tmp.reset();
    }

    void namesAreOneSafeComponent_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("check");
        // Stored as ints because the data column is declared as int.
        const int ok = int(lessons::NameCheck::Ok), bad = int(lessons::NameCheck::Invalid);
        QTest::newRow("chinese") << QStringLiteral("七年级语文") << ok;
        QTest::newRow("empty") << QString() << int(lessons::NameCheck::Empty);
        QTest::newRow("slash") << QStringLiteral("a/b") << bad;
        QTest::newRow("backslash") << QStringLiteral("a\\b") << bad;
        QTest::newRow("star") << QStringLiteral("a*") << bad;
        QTest::newRow("dot") << QStringLiteral(".") << bad;
        QTest::newRow("dotdot") << QStringLiteral("..") << bad;
        // The boundary per the row names: 32 copies of one two-byte character pass, 33 are
        // refused, so the limit lies at 64 bytes.
        QTest::newRow("32 chinese = 64 bytes") << QString(32, QChar(0x8BED)) << ok;
        QTest::newRow("33 chinese = 66 bytes") << QString(33, QChar(0x8BED)) << bad;
    }
    // Only the classification is checked here; the next test shows that a refused name creates
    // nothing.
    void namesAreOneSafeComponent() {
        QFETCH(QString, name);
        QFETCH(int, check);
        QCOMPARE(int(lessons::checkName(name)), check);
    }

    // Snapshots the lesson area's listing, so any folder an invalid call created would show up as
    // a difference.
    void invalidNamesChangeNothing() {
        buildOutline();
        const QStringList before = QDir(m_outline->lessonArea()).entryList(QDir::AllEntries);
        QCOMPARE(m_outline->addBook(QStringLiteral("../逃出")), Result::Invalid);
        QCOMPARE(m_outline->renameBook(0, QStringLiteral("..")), Result::Invalid);
        // 40 copies are well over the 33 already refused by the name rule above.
        QCOMPARE(m_outline->addChapter(0, QString(40, QChar(0x8BED))), Result::Invalid);
        QCOMPARE(m_outline->addSection(0, 0, QStringLiteral("a:b")), Result::Invalid);
        // Same listing means no folder was created or renamed by any refused call.
        QCOMPARE(QDir(m_outline->lessonArea()).entryList(QDir::AllEntries), before);
        QCOMPARE(column(m_outline->booksTable(), 0), QStringList{QStringLiteral("语文")});
        QCOMPARE(m_outline->sections(0, 0), QStringList{QStringLiteral("第一节")});
    }

    void duplicatesAreRefusedWithinTheirParent() {
        buildOutline();
        // The padded name still counts as a duplicate, so surrounding spaces are not part of the
        // compared name.
        QCOMPARE(m_outline->addBook(QStringLiteral(" 语文 ")), Result::Exists);
        QCOMPARE(m_outline->addBook(QStringLiteral("数学")), Result::Done);
        QCOMPARE(m_outline->addChapter(0, QStringLiteral("第一章")), Result::Exists);
        // The same chapter name under the second book is accepted: duplicates are refused only
        // among siblings.
        QCOMPARE(m_outline->addChapter(1, QStringLiteral("第一章")), Result::Done);
        // Gives the section table two rows, so that the refused re-add can be shown not to have
        // recreated it.
        addInOrder({"a.txt", "b.txt"});
        QCOMPARE(m_outline->addSection(0, 0, QStringLiteral("第一节")), Result::Exists);
        // The section's table kept its rows instead of being made anew.
        QCOMPARE(records(section().table()).size(), 2);
        QCOMPARE(m_outline->sections(0, 0), QStringList{QStringLiteral("第一节")});
        // Renaming to an existing sibling's name is refused, and the column check shows both the
        // names and their order unchanged.
        QCOMPARE(m_outline->renameBook(1, QStringLiteral("语文")), Result::Exists);
        QCOMPARE(column(m_outline->booksTable(), 0), QStringList({"语文", "数学"}));
    }

    // The custom order of a section survives a rename at every level above and of the section.
    void renamesCarryTheStoredPathsAlong_data() {
        // 1 renames the book, 2 the chapter, 3 the section itself.
        QTest::addColumn<int>("level");
        QTest::newRow("book") << 1;
        QTest::newRow("chapter") << 2;
        QTest::newRow("section") << 3;
    }
    void renamesCarryTheStoredPathsAlong() {
        QFETCH(int, level);
        buildOutline();
        addInOrder({"a.txt", "b.txt", "c.txt"});
        // Row 2 exchanges with row 0, turning a b c into c b a, an order that plain name sorting
        // would never give.
        QCOMPARE(section().move(SectionFiles::Move::ToTop, 2), SectionFiles::MoveResult::Moved);
        QCOMPARE(captions(section().sync()), QStringList({"c", "b", "a"}));

        QString b = QStringLiteral("语文"), c = QStringLiteral("第一章"),
                s = QStringLiteral("第一节");
        // Starts as a value other than Done, so a level with no branch fails the compare below.
        Result r = Result::NoEntry;
        // The assignment inside the call also updates b, so the paths built afterwards use the new
        // name.
        if (level == 1) r = m_outline->renameBook(0, b = QStringLiteral("国文"));
        if (level == 2) r = m_outline->renameChapter(0, 0, c = QStringLiteral("第1章"));
        if (level == 3) {
            // renameSection needs the old name, so s is only updated after the call.
            r = m_outline->renameSection(0, 0, s, QStringLiteral("第1节"));
            s = QStringLiteral("第1节");
        }
        QCOMPARE(r, Result::Done);

        const QString table = m_outline->sectionTable(b, c, s);
        const QString folder = m_outline->sectionFolder(b, c, s);
        QVERIFY(QFileInfo(folder).isDir());
        QVERIFY(QFileInfo::exists(table));
        // Columns 0 to 3 hold book, chapter, section and the entry's path; every record must carry
        // the new names and a path under the new folder.
        for (const Record& rec : records(table)) {
            QCOMPARE(rec.value(0).toString(), b);
            QCOMPARE(rec.value(1).toString(), c);
            QCOMPARE(rec.value(2).toString(), s);
            QVERIFY(rec.value(3).toString().startsWith(folder + u'/'));
        }
        QCOMPARE(column(m_outline->sectionsTable(), 2), QStringList{s});
        QCOMPARE(column(m_outline->chaptersTable(), 1), QStringList{c});
        QCOMPARE(column(m_outline->booksTable(), 0), QStringList{b});
        // A new SectionFiles over the renamed paths proves the stored custom order moved along
        // with the folder and table.
        SectionFiles renamed(b, c, s, folder, table, m_outline->lessonArea());
        QCOMPARE(captions(renamed.sync()), QStringList({"c", "b", "a"}));
    }

    // A failed rename leaves both trees and every table as they were.
    void failedRenameRollsBack_data() {
        // Two ways to make a book rename fail: on the lesson side or on the table side.
        QTest::addColumn<QString>("blocked");
        QTest::newRow("lesson side held open") << QStringLiteral("lesson");
        QTest::newRow("table side taken") << QStringLiteral("tables");
    }
    void failedRenameRollsBack() {
        QFETCH(QString, blocked);
        buildOutline();
        addInOrder({"a.txt"});
        const QString area = m_outline->lessonArea();
        // Making the area read and execute only stops the book folder inside it from being
        // renamed.
        if (blocked == QLatin1String("lesson")) {
            // A file held open by another program: on Linux, a parent that refuses changes.
            QFile::setPermissions(area, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
            QFile probe(area + QStringLiteral("/probe"));
            // If writing still works, for example for a superuser, the block is not real; write
            // access is restored before skipping so cleanup can delete the tree.
            if (probe.open(QIODevice::WriteOnly)) {
                probe.remove();
                QFile::setPermissions(
                    area, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
                QSKIP("permissions are not enforced for this user");
            }
        } else {
            // A leftover file already under the new book's name in the table area makes the table
            // side's rename collide.
            writeFile(m_outline->tableArea() + QStringLiteral("/国文/遗留/x.txt"));
        }
        const Result r = m_outline->renameBook(0, QStringLiteral("国文"));
        // Permissions are restored before any check, because a failing QCOMPARE returns at once
        // and cleanup must still be able to remove the area.
        QFile::setPermissions(
            area, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QCOMPARE(r, Result::RenameFailed);
        // The in-memory name, both folders, the section table and every table's first column must
        // all show the old book.
        QCOMPARE(m_outline->bookName(0), QStringLiteral("语文"));
        QVERIFY(QFileInfo(m_outline->bookFolder(QStringLiteral("语文"))).isDir());
        QVERIFY(!QFileInfo::exists(m_outline->bookFolder(QStringLiteral("国文"))));
        QVERIFY(QFileInfo::exists(section().table()));
        QCOMPARE(column(m_outline->booksTable(), 0), QStringList{QStringLiteral("语文")});
        QCOMPARE(column(m_outline->sectionsTable(), 0), QStringList{QStringLiteral("语文")});
        QCOMPARE(column(section().table(), 0), QStringList{QStringLiteral("语文")});
    }

    void deletesStayInsideTheirAreas() {
        buildOutline();
        addInOrder({"a.txt"});
        // A link inside the section that points outside: removing the section removes the link.
        writeFile(m_outside + QStringLiteral("/keep.txt"));
        // A symbolic link inside the section pointing at the outside folder; deleting the section
        // must remove the link, not what it points to.
        QVERIFY(QFile::link(m_outside, section().folder() + QStringLiteral("/外面")));
        QCOMPARE(m_outline->deleteSection(0, 0, QStringLiteral("第一节")), Result::Done);
        QVERIFY(!QFileInfo::exists(section().folder()));
        QVERIFY(!QFileInfo::exists(section().table()));
        // The outside file still holds what writeFile put there, so nothing was followed through
        // the link.
        QCOMPARE(readFile(m_outside + QStringLiteral("/keep.txt")), QByteArray("x"));

        // A path that climbs out through ".." counts as outside even though it starts with the
        // area's path.
        QVERIFY(!lessonfs::isInsideArea(m_outside, m_outline->lessonArea()));
        QVERIFY(!lessonfs::isInsideArea(m_outline->lessonArea() + QStringLiteral("/.."),
                                        m_outline->lessonArea()));
        // removeInside refuses a path outside the area, and the folder stays.
        QVERIFY(!lessonfs::removeInside(m_outside, m_outline->lessonArea()));
        QVERIFY(QFileInfo(m_outside).isDir());

        // A book whose table row names the lesson folder's parent removes its rows only.
        {
            // The handle lives only in this block, so it is gone before load reads the books table
            // again.
            auto t = Table::open(m_outline->booksTable());
            // A book row named "..": its folder would resolve to the lesson area's parent.
            QVERIFY(t->append(Record{QStringLiteral(".."), {}, {}, {}}));
        }
        m_outline->load();
        // Two books: the real one and the "..", which load accepts from the table.
        QCOMPARE(m_outline->bookCount(), 2);
        // Deleting the ".." book reports Done, yet both areas remain, so only its rows went.
        QCOMPARE(m_outline->deleteBook(1), Result::Done);
        QVERIFY(QFileInfo(m_outline->lessonArea()).isDir());
        QVERIFY(QFileInfo(m_outline->tableArea()).isDir());
        // A real book's deletion removes its folder and every chapter and section row under it.
        QCOMPARE(m_outline->deleteBook(0), Result::Done);
        QVERIFY(!QFileInfo::exists(m_outline->bookFolder(QStringLiteral("语文"))));
        QVERIFY(records(m_outline->chaptersTable()).isEmpty());
        QVERIFY(records(m_outline->sectionsTable()).isEmpty());
    }

    // The table starts as b, a. Removing b.txt drops its row, a keeps its place, and the new
    // folder 资料 is appended before the new file c.pdf. The hidden part file is ignored, and
    // captions drop the extension, giving a, 资料, c.
    void syncKeepsTheKnownOrderAndAppendsFoldersFirst() {
        buildOutline();
        addInOrder({"b.txt", "a.txt"});
        QVERIFY(QDir().mkpath(section().folder() + QStringLiteral("/资料")));
        writeFile(section().folder() + QStringLiteral("/c.pdf"));
        QFile::remove(section().folder() + QStringLiteral("/b.txt"));
        writeFile(section().folder() + QStringLiteral("/.~c.pdf.part"));  // an unfinished copy
        const QList<lessons::SectionRow> rows = section().sync();
        QCOMPARE(captions(rows), QStringList({"a", "资料", "c"}));
        QCOMPARE(records(section().table()).size(), 3);
    }

    // Exchanges, not shifts: rows named by their old number.
    void movesExchangeTwoRows_data() {
        // order is the captions joined, one digit per row, since the files are named 0 to 4.
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("order");
        using M = SectionFiles::Move;
        using R = SectionFiles::MoveResult;
        // Row 3 exchanges with row 0: 0 1 2 3 4 becomes 3 1 2 0 4, not a shift to 3 0 1 2 4.
        QTest::newRow("row 3 to top") << int(M::ToTop) << 3 << int(R::Moved) << "31204";
        // Row 1 exchanges with the last row, 4, giving 0 4 2 3 1.
        QTest::newRow("row 1 to end") << int(M::ToEnd) << 1 << int(R::Moved) << "04231";
        // Forward exchanges with the row above: 3 and 2 swap, giving 0 1 3 2 4.
        QTest::newRow("row 3 forward") << int(M::Forward) << 3 << int(R::Moved) << "01324";
        QTest::newRow("first forward") << int(M::Forward) << 0 << int(R::AtTop) << "01234";
        QTest::newRow("first to top") << int(M::ToTop) << 0 << int(R::AtTop) << "01234";
        QTest::newRow("last to end") << int(M::ToEnd) << 4 << int(R::AtEnd) << "01234";
        // Five rows are numbered 0 to 4, so 5 is no row and nothing changes.
        QTest::newRow("no row") << int(M::ToEnd) << 5 << int(R::NoRow) << "01234";
    }
    void movesExchangeTwoRows() {
        QFETCH(int, kind);
        QFETCH(int, row);
        QFETCH(int, result);
        QFETCH(QString, order);
        buildOutline();
        addInOrder({"0.txt", "1.txt", "2.txt", "3.txt", "4.txt"});
        QCOMPARE(int(section().move(SectionFiles::Move(kind), row)), result);
        QCOMPARE(captions(section().sync()).join(QString()), order);
    }

    void renameOfAnEntryKeepsExtensionAndPlace() {
        buildOutline();
        addInOrder({"a.txt", "b.txt", "资料"});
        // The new name replaces only the base: the .txt extension stays and the row stays first.
        QVERIFY(section().rename(0, QStringLiteral("教案")));
        QVERIFY(QFileInfo::exists(section().folder() + QStringLiteral("/教案.txt")));
        QCOMPARE(captions(section().sync()), QStringList({"教案", "b", "资料"}));
        // A name that exists, one with a separator and nothing at all are refused.
        QVERIFY(!section().rename(1, QStringLiteral("教案")));
        QVERIFY(!section().rename(1, QStringLiteral("../b")));
        QVERIFY(!section().rename(1, QString()));
        // b.txt still holds the content addInOrder gave it, so none of the refused renames touched
        // it.
        QCOMPARE(readFile(section().folder() + QStringLiteral("/b.txt")), QByteArray("b.txt"));
        QCOMPARE(captions(section().sync()), QStringList({"教案", "b", "资料"}));
    }

    void deletedEntriesGoToTheTrash() {
        buildOutline();
        addInOrder({"a.txt", "b.txt", "c.txt", "d.txt"});
        QStringList trashed;
        const auto trash = [&trashed](const QString& p) {
            trashed << fs::fileName(p, true);
            return QFile::remove(p);
        };
        QVERIFY(section().trashRows({0, 2, 3}, trash).isEmpty());
        // The callback sees rows from the last to the first, so the indices not yet handled still
        // point at the same rows.
        QCOMPARE(trashed, QStringList({"d.txt", "c.txt", "a.txt"}));
        QCOMPARE(captions(section().sync()), QStringList{"b"});

        // Without a trash the entry stays until the user agrees to delete it for good.
        const QStringList failed = section().trashRows({0}, [](const QString&) { return false; });
        QCOMPARE(failed, QStringList{section().folder() + QStringLiteral("/b.txt")});
        QCOMPARE(captions(section().sync()), QStringList{"b"});
        // Deleting for good is a separate step the caller takes with the failed list.
        section().removeForGood(failed);
        QVERIFY(section().sync().isEmpty());
    }

    void theTrashIsTheUsersEvenInANewAccount() {
#ifdef Q_OS_WIN
        QSKIP("the desktop trash of Linux");
#else
        // A new account has no data folder yet; the deleted entry still goes to the user's trash,
        // never into folders "files" and "info" wherever the program happened to be started.
        const QString home = m_tmp->root() + QStringLiteral("/home");
        const QString started = m_tmp->root() + QStringLiteral("/started-here");
        QVERIFY(QDir().mkpath(started));
        // The old environment and working folder are kept so they can be put back right after the
        // move.
        const QByteArray oldData = qgetenv("XDG_DATA_HOME");
        const QString oldCurrent = QDir::currentPath();
        // Points the data folder into a home that does not exist yet, as in a new account.
        qputenv("XDG_DATA_HOME", QFile::encodeName(home + QStringLiteral("/.local/share")));
        QDir::setCurrent(started);
        const QString doomed = m_tmp->root() + QStringLiteral("/课件.pptx");
        writeFile(doomed);
        const bool moved = lessonfs::moveToTrash(doomed);
        // Restored before the checks, since a failing QVERIFY returns at once.
        QDir::setCurrent(oldCurrent);
        qputenv("XDG_DATA_HOME", oldData);
        QVERIFY(moved);
        QVERIFY(QFileInfo::exists(home + QStringLiteral("/.local/share/Trash/files/课件.pptx")));
        // Nothing was created in the working folder, so the trash path did not fall back to it.
        QVERIFY(QDir(started).isEmpty());
#endif
    }

    void dropDecisions() {
        buildOutline();
        addInOrder({"a.txt"});
        // The section's own a.txt, holding "a.txt" from addInOrder.
        const QString inside = section().folder() + QStringLiteral("/a.txt");
        writeFile(m_outside + QStringLiteral("/a.txt"), "new");
        writeFile(m_outside + QStringLiteral("/b.txt"), "b");
        // A folder with a dot in its name, so it could be mistaken for a file with an extension.
        writeFile(m_outside + QStringLiteral("/v1.2/deep/x.txt"), "deep");
        TestPrompter prompter;

        // Nothing is copied onto itself, and a folder that holds the section is refused.
        QVERIFY(copyjobs::planDrop(section(), {inside}, false, prompter).isEmpty());
        QVERIFY(
            copyjobs::planDrop(section(), {m_outline->lessonArea()}, false, prompter).isEmpty());
        // Together the two refusals leave exactly one message.
        QCOMPARE(prompter.messages.size(), 1);

        // "No" keeps the listed entry; the others still come.
        prompter.reset();
        prompter.answers.enqueue(Prompter::Answer::No);
        auto jobs = copyjobs::planDrop(
            section(),
            {m_outside + QStringLiteral("/a.txt"), m_outside + QStringLiteral("/b.txt"),
             m_outside + QStringLiteral("/v1.2")},
            false, prompter);
        QCOMPARE(prompter.messages.size(), 1);
        QCOMPARE(prompter.messages.first().text,
                 copyjobs::replaceQuestion(QStringLiteral("a.txt")));
        QCOMPARE(prompter.messages.first().title, QStringLiteral("提示"));
        // b.txt and the folder v1.2 are copied; a.txt was kept because of the "No".
        QCOMPARE(jobs.size(), 2);
        QCOMPARE(jobs.at(1).kind, copyjobs::Job::Kind::Folder);  // a dotted folder arrives whole
        const auto outcome = copyjobs::execute(jobs);
        QVERIFY(outcome.failed.isEmpty());
        QCOMPARE(readFile(inside), QByteArray("a.txt"));
        QCOMPARE(readFile(section().folder() + QStringLiteral("/v1.2/deep/x.txt")),
                 QByteArray("deep"));

        // "Yes" replaces through a temporary copy: a copy that fails keeps the old entry.
        prompter.answers.enqueue(Prompter::Answer::Yes);
        jobs =
            copyjobs::planDrop(section(), {m_outside + QStringLiteral("/a.txt")}, false, prompter);
        QCOMPARE(jobs.size(), 1);
        // A copier that writes half a file to its destination and then reports failure.
        const auto failing = [](copyjobs::Job::Kind, const QString&, const QString& to) {
            writeFile(to, "half");
            return false;
        };
        QCOMPARE(copyjobs::execute(jobs, {}, failing).failed.size(), 1);
        QCOMPARE(readFile(inside), QByteArray("a.txt"));
        // Only a.txt and b.txt are among the files, hidden ones included, so the half-written
        // temporary copy did not stay.
        QCOMPARE(QDir(section().folder()).entryList(QDir::Files | QDir::Hidden).size(), 2);
        // The default copier this time, so the replacement succeeds and is reported as replaced.
        const auto replaced = copyjobs::execute(jobs);
        QCOMPARE(replaced.replaced, QStringList{inside});
        QCOMPARE(readFile(inside), QByteArray("new"));
        // The replaced entry is a new one: it moves to the end.
        section().forgetReplaced(replaced.replaced);
        QCOMPARE(captions(section().sync()), QStringList({"v1", "b", "a"}));
    }

    // A drop reads through no entry that is neither a file nor a folder: a shortcut to a folder
    // arrives as the shortcut, not as the folder's tree, and a pipe is not copied (reading it would
    // wait for a writer for ever).
    void droppedShortcutsAndPipesAreNotReadThrough() {
#ifdef Q_OS_WIN
        QSKIP("pipes and symbolic-link shortcuts of Linux");
#else
        buildOutline();
        const QString folder = m_outside + QStringLiteral("/资料");
        writeFile(folder + QStringLiteral("/a.txt"));
        const QString shortcut = m_outside + QStringLiteral("/资料.lnk");
        // On Linux the shortcut is a symbolic link, as the isSymLink check below confirms.
        QVERIFY(fs::createShortcut(shortcut, folder));
        const QString pipe = m_outside + QStringLiteral("/管道");
        const QByteArray pipePath = QFile::encodeName(pipe);
        QVERIFY(::mkfifo(pipePath.constData(), 0600) == 0);
        // Should the copy open the pipe after all, this writer lets it end instead of hang.
        std::thread writer([&pipePath] {
            const int fd = ::open(pipePath.constData(), O_WRONLY);
            if (fd >= 0) ::close(fd);
        });
        TestPrompter prompter;
        const auto outcome =
            copyjobs::execute(copyjobs::planDrop(section(), {shortcut, pipe}, false, prompter));
        // A non-blocking read open lets the writer's open return, so the join cannot hang.
        const int reader = ::open(pipePath.constData(), O_RDONLY | O_NONBLOCK);  // frees the writer
        writer.join();
        if (reader >= 0) ::close(reader);

        const QString inside = section().folder();
        // Only the shortcut arrived, as a link to the same folder; the pipe is reported failed and
        // never created inside.
        QCOMPARE(outcome.done, QStringList{inside + QStringLiteral("/资料.lnk")});
        QCOMPARE(outcome.failed, QStringList{pipe});
        QVERIFY(QFileInfo(inside + QStringLiteral("/资料.lnk")).isSymLink());
        QCOMPARE(fs::shortcutTarget(inside + QStringLiteral("/资料.lnk")), folder);
        QVERIFY(!fs::presentOnDisk(inside + QStringLiteral("/管道")));
#endif
    }
};

// Runs without a display, since no widget is made.
QTEST_GUILESS_MAIN(LessonRulesTest)
#include "tst_lesson_rules.moc"
