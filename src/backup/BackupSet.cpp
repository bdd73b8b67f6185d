/*
 * Decides which files of the program folder a backup holds, and how they are named for the user.
 * kReasons ties each Reason to an ASCII word, used in folder names and manifests, and to a display
 * text; the three reason functions search it in order. isKnownPath accepts a relative path only if
 * it is one of fixedPaths, matches the per-semester pattern or has the four-part section layout.
 * collect walks the disk with that same test, so a snapshot and an imported archive are judged
 * alike. itemText reuses the semester pattern and the section split to turn a path into a label.
 */
#include "backup/BackupSet.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>
#include <array>

#include "base/FsHelpers.h"
#include "workspace/Workspace.h"

namespace backup {
namespace {

// One row of the reason table: the enum value, the ASCII word written into folder names and
// manifests, and the text the settings page shows.
struct ReasonName {
    Reason reason;
    const char* word;
    const char16_t* text;
};

// The count 12 must match the rows, and each of the 12 Reason values has exactly one row; a new
// Reason needs a row here, or reasonWord gives it an empty word.
constexpr std::array<ReasonName, 12> kReasons{{
    {Reason::Daily, "daily", u"每日备份"},
    {Reason::RosterImport, "import", u"导入花名册前"},
    {Reason::ClearOvertime, "clear-overtime", u"清空加班前"},
    {Reason::DeleteLeave, "delete-leave", u"删除请假记录前"},
    {Reason::VaultPassword, "vault-password", u"修改访问密码前"},
    {Reason::DeleteToolTab, "delete-tool-tab", u"删除工具选项卡前"},
    {Reason::DeleteBook, "delete-book", u"删除书本前"},
    {Reason::DeleteChapter, "delete-chapter", u"删除章前"},
    {Reason::DeleteSection, "delete-section", u"删除节前"},
    {Reason::BeforeRestore, "before-restore", u"恢复数据前"},
    {Reason::Export, "export", u"导出全部数据"},
    {Reason::Imported, "imported", u"导入的数据"},
}};

// The tables and files at fixed places.
const QStringList& fixedPaths() {
    // A function-local static, so it is built once on first use; C++ makes that initialisation
    // thread-safe.
    static const QStringList paths{
        kConfigFile,
        kSettingsConfigFile,
        QStringLiteral("tools/我的工具_子夹.edb"),
        QStringLiteral("tools/我的工具_列表框文件.edb"),
        QStringLiteral("备课管理/备课_书名.edb"),
        QStringLiteral("备课管理/备课_章名.edb"),
        QStringLiteral("备课管理/备课_节名.edb"),
        QStringLiteral("备课管理/备课_文件名.edb"),
        QStringLiteral("个人资源/备忘/备忘数据库.edb"),
        QStringLiteral("个人资源/备忘/过期备忘数据库.txt"),
        QStringLiteral("个人资源/加班/加班数据库.edb"),
        QStringLiteral("个人资源/课表/节假日.edb"),
        QStringLiteral("个人资源/课表/调课.edb"),
        kVaultTable,
        QStringLiteral("系统设置/皮肤.edb"),
    };
    return paths;
}

const QRegularExpression& semesterTable() {
    // The file name must repeat its folder name through \1. For example,
    // class/2024上期/2024上期花名册.edb matches with group 1 "2024上期" and group 2 "花名册", while
    // class/2024上期/2023下期花名册.edb and any deeper path fail.
    static const QRegularExpression re(
        QStringLiteral("^class/(\\d{4}(?:上期|下期))/\\1(花名册|请假管理|值日安排|点名记录)\\.edb$"));
    return re;
}

// 备课管理/<book>/<chapter>/<section>.edb, each name one path component.
bool isSectionTable(const QString& relative) {
    // Exactly four parts under 备课管理 (book, chapter, section file); a shallower or deeper path
    // fails the size test.
    const QStringList parts = relative.split(u'/');
    if (parts.size() != 4 || parts[0] != QStringLiteral("备课管理")) return false;
    if (!parts[3].endsWith(QStringLiteral(".edb"))) return false;
    // chopped(4) drops ".edb" so that the section name itself is tested; the trimmed() tests
    // refuse leading or trailing spaces only in the book and chapter names.
    const QString section = parts[3].chopped(4);
    return fs::isSafeName(parts[1]) && fs::isSafeName(parts[2]) && fs::isSafeName(section) &&
           parts[1].trimmed() == parts[1] && parts[2].trimmed() == parts[2];
}

}  // namespace

// Linear search; a value missing from the table gives an empty string.
QString reasonWord(Reason reason) {
    for (const ReasonName& r : kReasons)
        if (r.reason == reason) return QString::fromLatin1(r.word);
    return {};
}

// reason may be null when only the check is wanted; the match is exact and case-sensitive.
bool reasonFromWord(const QString& word, Reason* reason) {
    for (const ReasonName& r : kReasons) {
        if (word == QLatin1String(r.word)) {
            if (reason) *reason = r.reason;
            return true;
        }
    }
    return false;
}

// An unknown word comes back unchanged, so the page still shows the folder's own word.
QString reasonText(const QString& word) {
    for (const ReasonName& r : kReasons)
        if (word == QLatin1String(r.word)) return QString::fromUtf16(r.text);
    return word;
}

// The configuration files and the .txt memo log are known paths but not tables, so the suffix test
// comes first.
bool isTablePath(const QString& relative) {
    return relative.endsWith(QStringLiteral(".edb")) && isKnownPath(relative);
}

bool isKnownPath(const QString& relative) {
    // Empty paths, backslashes and NUL are refused before any pattern is tried, so every later
    // test sees '/' as the only separator.
    if (relative.isEmpty() || relative.contains(u'\\') || relative.contains(QChar(0))) return false;
    if (fixedPaths().contains(relative)) return true;
    if (semesterTable().match(relative).hasMatch()) return true;
    return isSectionTable(relative);
}

// Fixed paths come first in list order, and only those present as regular files; each item's table
// flag comes from the .edb suffix.
QList<Item> collect(const Workspace& ws) {
    const QString root = ws.programDir();
    QList<Item> items;
    for (const QString& p : fixedPaths())
        if (QFileInfo(ws.program(p)).isFile())
            items.append({p, p.endsWith(QStringLiteral(".edb"))});

    // Per semester and per section: found on the disk, in name order so that two snapshots of the
    // same state list the same way.
    QStringList found;
    // Only these two areas are walked recursively. A .edb file that isKnownPath refuses is logged
    // and left out; it does not make the backup fail.
    for (const QString& area : {QStringLiteral("class"), QStringLiteral("备课管理")}) {
        QDirIterator it(ws.program(area), {QStringLiteral("*.edb")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString relative = QDir(root).relativeFilePath(it.next());
            // The walk also finds fixed tables such as 备课管理/备课_书名.edb; skipping them here keeps
            // each path once in the result.
            if (fixedPaths().contains(relative)) continue;
            if (isKnownPath(relative))
                found.append(relative);
            else
                qWarning("Backup: %s is not a table of the program, left out",
                         qUtf8Printable(QDir::toNativeSeparators(ws.program(relative))));
        }
    }
    found.sort();
    for (const QString& p : found) items.append({p, true});
    return items;
}

// Tried in order: semester pattern, section layout, fixed name. For example,
// class/2024上期/2024上期点名记录.edb gives "点名记录 2024上期", and 备课管理/B/C/S.edb gives "课件 B/C/S".
QString itemText(const QString& relative) {
    const QRegularExpressionMatch m = semesterTable().match(relative);
    if (m.hasMatch()) return m.captured(2) + u' ' + m.captured(1);
    if (isSectionTable(relative)) {
        const QStringList parts = relative.split(u'/');
        return QStringLiteral("课件 %1/%2/%3").arg(parts[1], parts[2], parts[3].chopped(4));
    }
    static const QHash<QString, QString> names{
        {kConfigFile, QStringLiteral("配置（初始化.ini）")},
        {kSettingsConfigFile, QStringLiteral("系统设置配置")},
        {QStringLiteral("tools/我的工具_子夹.edb"), QStringLiteral("工具选项卡")},
        {QStringLiteral("tools/我的工具_列表框文件.edb"), QStringLiteral("工具列表")},
        {QStringLiteral("备课管理/备课_书名.edb"), QStringLiteral("书本")},
        {QStringLiteral("备课管理/备课_章名.edb"), QStringLiteral("章")},
        {QStringLiteral("备课管理/备课_节名.edb"), QStringLiteral("节")},
        {QStringLiteral("备课管理/备课_文件名.edb"), QStringLiteral("备课文件名表")},
        {QStringLiteral("个人资源/备忘/备忘数据库.edb"), QStringLiteral("备忘")},
        {QStringLiteral("个人资源/备忘/过期备忘数据库.txt"), QStringLiteral("过期备忘记录")},
        {QStringLiteral("个人资源/加班/加班数据库.edb"), QStringLiteral("加班")},
        {QStringLiteral("个人资源/课表/节假日.edb"), QStringLiteral("节假日")},
        {QStringLiteral("个人资源/课表/调课.edb"), QStringLiteral("调课")},
        {kVaultTable, QStringLiteral("密码箱")},
        {QStringLiteral("系统设置/皮肤.edb"), QStringLiteral("皮肤")},
    };
    // Any other path is shown as it stands.
    return names.value(relative, relative);
}

}  // namespace backup
