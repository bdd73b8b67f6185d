/*
 * A group box that lists the backup snapshots, shows what the chosen one holds, and starts
 * restore, export, import and the choice of a second backup location through Backups and Prompter.
 * Reading the snapshot list and checking a snapshot's files run on pool threads; a generation
 * counter drops list readings overtaken by a later one, and a per-folder cache keeps each check's
 * result. The restore buttons stay disabled until the selected snapshot has a readable manifest
 * and its check found nothing wrong. Replacing data goes through an optional runner, and that work
 * captures only Backups and Prompter.
 */
#include "backup/BackupPanel.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFutureWatcher>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QStandardPaths>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QtConcurrent>

#include "backup/Backups.h"
#include "platform/Prompter.h"

namespace backup {
namespace {

const QString kTitle = QStringLiteral("数据备份");

QString sizeText(qint64 bytes) {
    // One decimal in 1024-based units: 1536 bytes gives 1.5 KB, with the locale's decimal sign.
    return QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

QPushButton* button(const QString& caption, const QString& name, QWidget* parent) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    // Not auto-default, so pressing Enter inside the panel presses none of these buttons.
    b->setAutoDefault(false);
    return b;
}

// What one pool-thread reading of the backup folder gives back: the snapshots and the folder's
// total size.
struct Listing {
    QList<SnapshotInfo> snapshots;
    qint64 total = 0;
};

}  // namespace

BackupPanel::BackupPanel(Backups& backups, Prompter& prompter, QWidget* parent)
    : QGroupBox(kTitle, parent), m_backups(backups), m_prompter(prompter) {
    setObjectName(QStringLiteral("系统设置_分组框_数据备份"));
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(4);

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("系统设置_列表框_备份"));
    m_list->setHeaderLabels(
        {QStringLiteral("时间"), QStringLiteral("原因"), QStringLiteral("大小")});
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->header()->setStretchLastSection(false);
    m_list->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_list->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_list->header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    // Four snapshots in view; the list scrolls through the rest.
    m_list->setFixedHeight(m_list->header()->sizeHint().height() +
                           4 * (fontMetrics().height() + 4) + 2 * m_list->frameWidth());
    layout->addWidget(m_list);

    m_contents = new QLabel(this);
    m_contents->setObjectName(QStringLiteral("系统设置_标签_备份内容"));
    m_contents->setWordWrap(true);
    m_contents->setMinimumHeight(3 * fontMetrics().lineSpacing());
    m_contents->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(m_contents);

    auto* buttons = new QGridLayout;
    buttons->setSpacing(4);
    m_restoreAll =
        button(QStringLiteral("恢复全部"), QStringLiteral("系统设置_按钮_恢复全部"), this);
    m_restoreChosen =
        button(QStringLiteral("恢复所选表"), QStringLiteral("系统设置_按钮_恢复所选表"), this);
    m_export =
        button(QStringLiteral("导出全部数据"), QStringLiteral("系统设置_按钮_导出全部数据"), this);
    m_import =
        button(QStringLiteral("导入全部数据"), QStringLiteral("系统设置_按钮_导入全部数据"), this);
    buttons->addWidget(m_restoreAll, 0, 0);
    buttons->addWidget(m_restoreChosen, 0, 1);
    buttons->addWidget(m_export, 1, 0);
    buttons->addWidget(m_import, 1, 1);
    layout->addLayout(buttons);

    m_total = new QLabel(this);
    m_total->setObjectName(QStringLiteral("系统设置_标签_备份大小"));
    m_total->setWordWrap(true);
    layout->addWidget(m_total);

    auto* locationRow = new QHBoxLayout;
    auto* locationLabel = new QLabel(QStringLiteral("第二位置："), this);
    locationLabel->setObjectName(QStringLiteral("系统设置_标签_第二备份位置"));
    m_location = new QLineEdit(this);
    m_location->setObjectName(QStringLiteral("系统设置_编辑框_第二备份位置"));
    m_location->setReadOnly(true);
    m_location->setPlaceholderText(QStringLiteral("U盘或同步文件夹（可不设）"));
    m_chooseLocation =
        button(QStringLiteral("选择"), QStringLiteral("系统设置_按钮_选择第二备份位置"), this);
    m_clearLocation =
        button(QStringLiteral("清除"), QStringLiteral("系统设置_按钮_清除第二备份位置"), this);
    locationRow->addWidget(locationLabel);
    locationRow->addWidget(m_location, 1);
    locationRow->addWidget(m_chooseLocation);
    locationRow->addWidget(m_clearLocation);
    layout->addLayout(locationRow);

    // Nothing is selected yet, so restoring starts disabled.
    setRestoreEnabled(false);
    connect(m_list, &QTreeWidget::currentItemChanged, this, [this] { showCurrent(); });
    connect(m_restoreAll, &QPushButton::clicked, this, &BackupPanel::restoreAll);
    connect(m_restoreChosen, &QPushButton::clicked, this, &BackupPanel::restoreChosen);
    connect(m_export, &QPushButton::clicked, this, &BackupPanel::exportAll);
    connect(m_import, &QPushButton::clicked, this, &BackupPanel::importAll);
    connect(m_chooseLocation, &QPushButton::clicked, this, &BackupPanel::chooseLocation);
    connect(m_clearLocation, &QPushButton::clicked, this, &BackupPanel::clearLocation);
    // A change while hidden is not read now; showEvent reads the list when the panel is next
    // shown.
    connect(&m_backups, &Backups::changed, this, [this] {
        if (isVisible()) refresh();
    });
}

void BackupPanel::showEvent(QShowEvent* event) {
    QGroupBox::showEvent(event);
    refresh();
}

void BackupPanel::refresh(std::function<void()> done) {
    // Each call takes a new generation number; only the reading that finishes with the latest
    // number updates the list or calls done.
    const int generation = ++m_generation;
    // The folder is read here on the GUI thread and passed by value to the pool thread.
    const QString folder = m_backups.folder();
    m_location->setText(QDir::toNativeSeparators(m_backups.secondLocation()));
    auto* watcher = new QFutureWatcher<Listing>(this);
    connect(watcher, &QFutureWatcher<Listing>::finished, this, [this, watcher, generation, done] {
        watcher->deleteLater();
        if (generation != m_generation) return;  // a later reading is on its way
        const Listing listing = watcher->result();
        // The selected snapshot is remembered by its folder so the same snapshot stays selected
        // after the list is rebuilt; when it is gone, the first row is chosen.
        const QString selected = current() ? current()->folder : QString();
        m_snapshots = listing.snapshots;
        m_list->clear();
        int select = 0;
        for (int i = 0; i < m_snapshots.size(); ++i) {
            const SnapshotInfo& s = m_snapshots[i];
            // A snapshot with an unreadable manifest shows the time taken from its name and 已损坏 as
            // its reason.
            const QDateTime time = s.manifestOk ? s.manifest.time : timeOfName(s.name);
            auto* item = new QTreeWidgetItem(
                m_list, {time.toString(QStringLiteral("yyyy-MM-dd HH:mm")),
                         s.manifestOk ? reasonText(s.manifest.reason) : QStringLiteral("已损坏"),
                         sizeText(s.size)});
            item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
            if (s.folder == selected) select = i;
        }
        m_total->setText(m_snapshots.isEmpty()
                             ? QStringLiteral("还没有备份。每天第一次启动时自动备份。")
                             : QStringLiteral("共 %1 个备份，占用 %2，位于“%3”。")
                                   .arg(m_snapshots.size())
                                   .arg(sizeText(listing.total))
                                   .arg(QDir::toNativeSeparators(m_backups.folder())));
        m_total->setToolTip(QDir::toNativeSeparators(m_backups.folder()));
        m_shownGeneration = generation;
        // Selecting a row triggers showCurrent through currentItemChanged; with no rows it is
        // called directly so the contents label is cleared.
        if (!m_snapshots.isEmpty())
            m_list->setCurrentItem(m_list->topLevelItem(select));
        else
            showCurrent();
        if (done) done();
    });
    watcher->setFuture(QtConcurrent::run([folder] {
        Listing l;
        l.snapshots = listSnapshots(folder);
        l.total = folderSize(folder);
        return l;
    }));
}

void BackupPanel::select(int row) {
    m_list->setCurrentItem(m_list->topLevelItem(row));
}

const SnapshotInfo* BackupPanel::current() const {
    const int row = m_list->indexOfTopLevelItem(m_list->currentItem());
    // The row must lie inside m_snapshots; with no current item the index is -1 and null is
    // returned.
    return row >= 0 && row < m_snapshots.size() ? &m_snapshots[row] : nullptr;
}

QString BackupPanel::describe(const SnapshotInfo& s) const {
    return QStringLiteral("%1（%2）")
        .arg(s.manifest.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
             reasonText(s.manifest.reason));
}

void BackupPanel::showCurrent() {
    const SnapshotInfo* s = current();
    // Restoring is disabled first and enabled again only once the check for this snapshot is known
    // to have passed.
    setRestoreEnabled(false);
    if (!s) {
        m_contents->setText(QString());
        return;
    }
    if (!s->manifestOk) {
        m_contents->setText(QStringLiteral("这个备份已损坏（%1），不能恢复。").arg(s->problem));
        return;
    }
    m_contents->setText(contentsLines(s->manifest).join(u'\n'));
    // Whether every file is there as the manifest says: read on a pool thread, once per snapshot.
    const QString folder = s->folder;
    // The cache holds an empty string for a snapshot that passed and the reason for one that
    // failed.
    if (m_damaged.contains(folder)) {
        const QString why = m_damaged.value(folder);
        if (why.isEmpty())
            setRestoreEnabled(true);
        else
            m_contents->setText(QStringLiteral("这个备份已损坏（%1），不能恢复。").arg(why));
        return;
    }
    auto* watcher = new QFutureWatcher<QString>(this);
    connect(watcher, &QFutureWatcher<QString>::finished, this, [this, watcher, folder] {
        watcher->deleteLater();
        m_damaged.insert(folder, watcher->result());
        // The result is shown only if that snapshot is still the selected one; the repeated
        // showCurrent then finds it in the cache.
        if (current() && current()->folder == folder) showCurrent();
    });
    watcher->setFuture(QtConcurrent::run([folder] {
        QString why;
        // An empty string means the check passed, matching the cache's rule.
        return verify(folder, &why) ? QString() : why;
    }));
}

void BackupPanel::setRestoreEnabled(bool enabled) {
    m_restoreAll->setEnabled(enabled);
    m_restoreChosen->setEnabled(enabled);
}

void BackupPanel::run(const std::function<void()>& replace) {
    // A runner, when set, is handed the replacing work to run; without one it runs here at once.
    if (m_runner)
        m_runner(replace);
    else
        replace();
}

void BackupPanel::restore(const QStringList& paths, const QString& what) {
    const SnapshotInfo* s = current();
    if (!s) return;
    const QString text = QStringLiteral(
                             "用备份 %1 中的%2替换现在的数据。\n\n"
                             "恢复前会先把现在的数据另存为一个备份（恢复数据前），"
                             "恢复时程序的窗口会关闭并重新打开。\n\n确定要恢复吗？")
                             .arg(describe(*s), what);
    // No is the default answer, so a plain Enter does not start the restore.
    if (m_prompter.ask(text, kTitle, Prompter::Buttons::YesNo, Prompter::Answer::No) !=
        Prompter::Answer::Yes)
        return;
    const QString folder = s->folder;
    Backups& backups = m_backups;
    Prompter& prompter = m_prompter;
    // The panel may be gone once the windows are made afresh: the work holds no reference to it.
    run([&backups, &prompter, folder, paths] {
        const RestoreResult r = backups.restore(folder, paths);
        prompter.message(r.message, kTitle, Prompter::Buttons::Ok,
                         r.ok ? Prompter::Icon::Information : Prompter::Icon::Warning);
    });
}

void BackupPanel::restoreAll() {
    const SnapshotInfo* s = current();
    if (!s || !s->manifestOk) return;
    QStringList names;
    for (const ManifestEntry& e : s->manifest.entries) names.append(itemText(e.path));
    // An empty path list is passed, while the question names every table of the manifest and their
    // count.
    restore({}, QStringLiteral("全部 %1 个表（%2）")
                    .arg(s->manifest.entries.size())
                    .arg(names.join(QStringLiteral("、"))));
}

void BackupPanel::restoreChosen() {
    const SnapshotInfo* s = current();
    if (!s || !s->manifestOk) return;
    const std::optional<QStringList> chosen =
        m_chooser ? m_chooser(s->manifest) : checklist(s->manifest);
    // A cancelled dialog or a dialog with nothing ticked restores nothing.
    if (!chosen || chosen->isEmpty()) return;
    QStringList names;
    for (const QString& p : *chosen) names.append(itemText(p));
    // When the vault table is chosen without the configuration file, the question adds a line
    // saying the access password comes with it.
    if (chosen->contains(kVaultTable) && !chosen->contains(kConfigFile))
        names.append(QStringLiteral("访问密码（随密码箱一起）"));
    restore(*chosen, QStringLiteral("这些表：%1").arg(names.join(QStringLiteral("、"))));
}

std::optional<QStringList> BackupPanel::checklist(const Manifest& manifest) {
    QDialog dialog(window());
    dialog.setObjectName(QStringLiteral("恢复所选表"));
    dialog.setWindowTitle(QStringLiteral("恢复所选表"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* hint = new QLabel(QStringLiteral("勾选要从备份恢复的表："), &dialog);
    layout->addWidget(hint);
    auto* list = new QListWidget(&dialog);
    list->setObjectName(QStringLiteral("恢复所选表_列表框_表"));
    for (const ManifestEntry& e : manifest.entries) {
        QString text = itemText(e.path);
        // A negative record count is shown without the count in brackets.
        if (e.records >= 0) text += QStringLiteral("（%1 条）").arg(e.records);
        auto* item = new QListWidgetItem(text, list);
        // Each row keeps the entry's path, which is what the returned list holds, not the shown
        // text.
        item->setData(Qt::UserRole, e.path);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    layout->addWidget(list);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    box->button(QDialogButtonBox::Ok)->setText(QStringLiteral("恢复"));
    box->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    // Cancel is the default button, so Enter closes the dialog without restoring.
    box->button(QDialogButtonBox::Cancel)->setDefault(true);
    layout->addWidget(box);
    connect(box, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    dialog.resize(360, 420);
    // A cancelled dialog gives nullopt; an accepted one gives the ticked paths in manifest order,
    // possibly none.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    QStringList chosen;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked)
            chosen.append(list->item(i)->data(Qt::UserRole).toString());
    return chosen;
}

void BackupPanel::exportAll() {
    // The proposal is a file on the desktop named with today's date as yyyyMMdd.
    const QString proposal = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation) +
                             QStringLiteral("/Zevrin2.1数据-%1.zip")
                                 .arg(QDate::currentDate().toString(QStringLiteral("yyyyMMdd")));
    QString path = m_prompter.saveFile(QStringLiteral("导出全部数据"), proposal,
                                       QStringLiteral("数据文件 (*.zip)"));
    if (path.isEmpty()) return;
    // The check ignores case, so a name ending in .ZIP is kept as it is.
    if (!path.endsWith(QStringLiteral(".zip"), Qt::CaseInsensitive)) path += QStringLiteral(".zip");
    const ArchiveResult r = m_backups.exportAll(path);
    if (r.ok)
        m_prompter.message(
            QStringLiteral("全部数据已导出到“%1”。在另一台电脑上用“导入全部数据”读入。")
                .arg(QDir::toNativeSeparators(path)),
            kTitle);
    else
        m_prompter.message(r.message, kTitle, Prompter::Buttons::Ok, Prompter::Icon::Warning);
}

void BackupPanel::importAll() {
    const QString path = m_prompter.openFile(QStringLiteral("导入全部数据"), QString(),
                                             QStringLiteral("数据文件 (*.zip)"));
    if (path.isEmpty()) return;
    const QString text = QStringLiteral(
                             "用“%1”中的全部数据替换现在的数据。\n\n"
                             "导入前会先把现在的数据另存为一个备份（恢复数据前），"
                             "导入时程序的窗口会关闭并重新打开。\n\n确定要导入吗？")
                             .arg(QDir::toNativeSeparators(path));
    // As with a restore, No is the default answer.
    if (m_prompter.ask(text, kTitle, Prompter::Buttons::YesNo, Prompter::Answer::No) !=
        Prompter::Answer::Yes)
        return;
    Backups& backups = m_backups;
    Prompter& prompter = m_prompter;
    run([&backups, &prompter, path] {
        const RestoreResult r = backups.importAll(path);
        prompter.message(r.message, kTitle, Prompter::Buttons::Ok,
                         r.ok ? Prompter::Icon::Information : Prompter::Icon::Warning);
    });
}

void BackupPanel::chooseLocation() {
    const QString folder =
        m_prompter.pickFolder(QStringLiteral("请选择第二备份位置（U盘、同步文件夹等）："));
    if (folder.isEmpty()) return;
    // The folder is stored with forward slashes; when it cannot be saved, a warning is shown and
    // the field keeps its old text.
    if (!m_backups.setSecondLocation(QDir::fromNativeSeparators(folder))) {
        m_prompter.message(QStringLiteral("无法写入配置文件，第二备份位置没有保存。"), kTitle,
                           Prompter::Buttons::Ok, Prompter::Icon::Warning);
        return;
    }
    m_location->setText(QDir::toNativeSeparators(folder));
}

void BackupPanel::clearLocation() {
    // The field is cleared only when the empty location was saved.
    if (m_backups.setSecondLocation(QString())) m_location->clear();
}

}  // namespace backup
