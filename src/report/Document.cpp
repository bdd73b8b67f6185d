/*
 * Helpers for printed documents: counting table rows across a document's blocks, building the
 * header line, keeping the class name in the workspace's config file, and turning a title into a
 * file name. className and setClassName share one section and key, so what one writes the other
 * reads.
 */
#include "report/Document.h"

#include "base/ProfileFile.h"
#include "workspace/Workspace.h"

namespace report {
namespace {
const QString kSection = QStringLiteral("打印");
const QString kClassKey = QStringLiteral("班级");
}  // namespace

int Document::rowCount() const {
    int rows = 0;
    // Only Table blocks count; other block kinds add nothing.
    for (const Block& block : blocks)
        if (const auto* table = std::get_if<Table>(&block)) rows += int(table->rows.size());
    return rows;
}

QString titleLine(const QString& className, const QString& semester, const QString& printedOn) {
    // Empty parts are left out, so no stray separators appear; all empty gives an empty line. Only
    // the class name is trimmed.
    QStringList parts;
    if (!className.trimmed().isEmpty()) parts << QStringLiteral("班级：") + className.trimmed();
    if (!semester.isEmpty()) parts << QStringLiteral("学期：") + semester;
    if (!printedOn.isEmpty()) parts << QStringLiteral("打印日期：") + printedOn;
    return parts.join(QStringLiteral("    "));
}

QString className(const Workspace& workspace) {
    return profile::read(workspace.configFile(), kSection, kClassKey);
}

void setClassName(const Workspace& workspace, const QString& name) {
    // Writes only when the trimmed name differs from what is stored.
    if (className(workspace) != name.trimmed())
        profile::write(workspace.configFile(), kSection, kClassKey, name.trimmed());
}

QString safeFileName(const QString& title) {
    QString name = title.trimmed();
    // " .a/b " becomes ".a_b" after trimming and replacing, then "a_b" once leading dots go; a
    // title left empty falls back to the section's own text.
    for (QChar& c : name)
        if (c < u' ' || QStringLiteral("\\/:*?\"<>|").contains(c)) c = u'_';
    while (name.startsWith(u'.')) name.remove(0, 1);
    return name.isEmpty() ? QStringLiteral("打印") : name;
}

}  // namespace report
