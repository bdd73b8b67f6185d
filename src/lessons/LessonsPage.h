#pragma once

#include <QStringList>

#include "frame/MainPage.h"
#include "lessons/LessonFileModel.h"
#include "lessons/Outline.h"
#include "lessons/SectionFiles.h"

class QComboBox;
class QLabel;
class QListView;
class QListWidget;
class QMenu;
class QProgressBar;
class QToolBox;
struct AppContext;
struct MainState;

// The page "备课管理": the roll-up outline (a group per book, an item per chapter), the section box
// and the file list of the selected section, which the user fills by dragging entries onto it.
class LessonsPage : public MainPage {
    Q_OBJECT
public:
    LessonsPage(AppContext& ctx, MainState& state, QWidget* parent = nullptr);

    void startUp() override;
    void pageShown() override;
    void saveSettings() override;

    // The selection: book, chapter (within the book) and section (within the section box);
    // -1 when there is none.
    int currentBook() const { return m_book; }
    int currentChapter() const { return m_chapter; }
    int currentSection() const;
    lessons::Outline& outline() { return m_outline; }

    // Rows selected in the file list, in selection order.
    QList<int> selectedRows() const;
    bool isBusy() const { return m_busy; }

    // Where deleted section files go; the desktop's trash unless a test says otherwise.
    void setTrashFunction(lessonfs::TrashFn trash) { m_trash = std::move(trash); }

    // Entries dropped onto the file list. Questions are asked here; the copying runs on a worker
    // thread and workFinished() follows when the list shows the result.
    void dropPaths(const QStringList& paths, bool ctrl);

public slots:
    void selectBook(int book);
    void selectChapter(int book, int chapter);
    void selectSection(int section);

    void addBook();
    void addChapter();
    void addSection();
    void renameBook();
    void renameChapter();
    void renameSection();
    void deleteBook();
    void deleteChapter();
    void deleteSection();
    void openBookFolder();
    void openChapterFolder();
    void openSectionFolder();

    // File list
    void showSection();
    void openEntry();
    void moveForward();
    void moveToTop();
    void moveToEnd();
    void renameEntry();
    void deleteEntries();
    void copyToDesktop();
    void openSectionFolderOfFiles();

signals:
    // A drop, a copy to the desktop or a removal has finished and the list shows the result.
    void workFinished();

private:
    enum class NameChange { Add, Rename };
    // Tells the user why an add or rename of an outline name was not done; true when it was.
    bool tellNameResult(lessons::Result result, NameChange change, const QString& typed,
                        const QString& existsPrefix, const QString& emptyText);
    void buildOutlineWidgets();
    // The outline without a book says how to add one.
    void updateEmptyHint();
    void buildMenus();
    QListWidget* addBookGroup(const lessons::Book& book);
    QListWidget* chapterList(int book) const;
    int bookOfHeader(QObject* header) const;
    void showOutlineMenu(QWidget* from, const QPoint& pos);
    void showSelection();
    void setStateFromSelection();
    void fillSections();
    void clearFiles();
    lessons::SectionFiles currentFiles() const;
    bool haveFileSelection();
    int selectedRow() const;
    void move(lessons::SectionFiles::Move kind);
    void setBusy(bool busy, int total = 0);
    void runCopies(const QList<lessons::copyjobs::Job>& jobs, bool intoSection);
    void removeInBackground(const QStringList& pathsAndAreas);
    bool eventFilter(QObject* watched, QEvent* event) override;

    AppContext& m_ctx;
    MainState& m_state;
    lessons::Outline m_outline;
    int m_book = -1;
    int m_chapter = -1;

    QToolBox* m_toolBox;
    QLabel* m_emptyHint = nullptr;
    QComboBox* m_sections;
    QListView* m_list;
    LessonFileModel* m_model;
    QProgressBar* m_progress;
    QMenu* m_bookMenu = nullptr;
    QMenu* m_chapterMenu = nullptr;
    QMenu* m_sectionMenu = nullptr;
    QMenu* m_fileMenu = nullptr;
    QObject* m_dropTarget = nullptr;
    lessonfs::TrashFn m_trash = lessonfs::moveToTrash;
    bool m_busy = false;
};
