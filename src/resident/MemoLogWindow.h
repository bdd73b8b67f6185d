#pragma once

#include <QStringList>
#include <QWidget>

struct AppContext;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// "过期备忘": the log of reminded and expired memos, read by the program itself. The file is
// GBK with CR LF line ends, which text viewers on other systems show garbled; here it reads the
// same everywhere, newest first, and a search box narrows it down. "打开文件" still hands the file
// itself to the desktop.
class MemoLogWindow : public QWidget {
    Q_OBJECT
public:
    MemoLogWindow(AppContext& ctx, QString logPath, QWidget* parent = nullptr);

    // Reads the log again (after a pass wrote to it), keeping the search.
    void reload();
    // Puts the window over `near` (the resident window), wholly on that screen.
    void placeNear(const QWidget* near);

    // The entries shown now, top to bottom.
    QStringList shownEntries() const;

private:
    void applySearch();
    void copySelected();

    AppContext& m_ctx;
    QString m_path;
    QStringList m_entries;  // newest first
    bool m_cut = false;
    QLineEdit* m_search = nullptr;
    QListWidget* m_list = nullptr;
    QLabel* m_count = nullptr;
    QPushButton* m_openFile = nullptr;
};
