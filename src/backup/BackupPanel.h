#pragma once

#include <QGroupBox>
#include <QList>
#include <QStringList>
#include <functional>
#include <optional>

#include "backup/Snapshot.h"

class Prompter;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace backup {

class Backups;

// The settings page's group "数据备份": the snapshots (time, reason, size) with what the chosen
// one holds, "恢复全部" and "恢复所选表", "导出全部数据" and "导入全部数据", the total size of the
// backups and the second backup location.
class BackupPanel : public QGroupBox {
    Q_OBJECT
public:
    BackupPanel(Backups& backups, Prompter& prompter, QWidget* parent = nullptr);

    // Replacing the records needs every window out of the way and their settings written first,
    // and every page built afresh afterwards: the main window runs `replace` that way. Without a
    // runner (tests) it runs at once.
    using Runner = std::function<void(const std::function<void()>& replace)>;
    void setRunner(Runner runner) { m_runner = std::move(runner); }
    // Which of the snapshot's tables "恢复所选表" restores: a checklist dialog unless set (tests).
    // Nothing chosen or cancelled: nullopt.
    using Chooser = std::function<std::optional<QStringList>(const Manifest&)>;
    void setChooser(Chooser chooser) { m_chooser = std::move(chooser); }

    // The list read again (on a pool thread); `done` runs once it is shown.
    void refresh(std::function<void()> done = {});
    bool refreshing() const { return m_generation != m_shownGeneration; }
    const QList<SnapshotInfo>& snapshots() const { return m_snapshots; }
    void select(int row);

    void restoreAll();      // "恢复全部"
    void restoreChosen();   // "恢复所选表"
    void exportAll();       // "导出全部数据"
    void importAll();       // "导入全部数据"
    void chooseLocation();  // "选择…" of the second location
    void clearLocation();   // "清除"

protected:
    void showEvent(QShowEvent* event) override;

private:
    const SnapshotInfo* current() const;
    void showCurrent();
    void setRestoreEnabled(bool enabled);
    void restore(const QStringList& paths, const QString& what);
    void run(const std::function<void()>& replace);
    std::optional<QStringList> checklist(const Manifest& manifest);
    QString describe(const SnapshotInfo& s) const;

    Backups& m_backups;
    Prompter& m_prompter;
    Runner m_runner;
    Chooser m_chooser;
    QTreeWidget* m_list;
    QLabel* m_contents;
    QLabel* m_total;
    QPushButton* m_restoreAll;
    QPushButton* m_restoreChosen;
    QPushButton* m_export;
    QPushButton* m_import;
    QLineEdit* m_location;
    QPushButton* m_chooseLocation;
    QPushButton* m_clearLocation;
    QList<SnapshotInfo> m_snapshots;
    QHash<QString, QString> m_damaged;  // folder -> why, as checked
    int m_generation = 0;
    int m_shownGeneration = 0;
};

}  // namespace backup
