/*
 * Turns a program folder and a configuration file into concrete paths. The constructor trims the
 * program folder, and program() appends relative paths to it. The five area folders come either
 * from the configuration (loadAreas) or from a chosen work folder (setAreasFromWorkFolder). Each
 * per-semester table sits in its own semester folder.
 */
#include "workspace/Workspace.h"

#include <QDir>

#include "base/ProfileFile.h"

namespace {
// Drops trailing '/' or '\' repeatedly but never empties the text, so "D:/x//" becomes "D:/x"
// while "/" stays "/".
QString withoutTrailingSeparator(QString path) {
    while (path.size() > 1 && (path.endsWith(u'/') || path.endsWith(u'\\'))) path.chop(1);
    return path;
}
}  // namespace

Workspace::Workspace(QString programDir)
    : m_programDir(withoutTrailingSeparator(std::move(programDir))) {}

QString Workspace::program(const QString& relative) const {
    return m_programDir + u'/' + relative;
}

void Workspace::loadAreas() {
    const QString ini = configFile();
    // The file holds the folders as the user's system writes them ("D:\Zevrin2.1\我的工具").
    const auto area = [&ini](const QString& key) {
        return withoutTrailingSeparator(
            QDir::fromNativeSeparators(profile::read(ini, kSectionFolders, key)));
    };
    m_tools = area(kToolsKey);
    m_class = area(kClassKey);
    m_lessons = area(kLessonsKey);
    m_personal = area(kPersonalKey);
    m_settings = area(kSettingsKey);
}

void Workspace::setAreasFromWorkFolder(const QString& workFolder) {
    const QString base = withoutTrailingSeparator(workFolder) + u'/';
    m_tools = base + QStringLiteral("我的工具");
    m_class = base + QStringLiteral("班级管理");
    m_lessons = base + QStringLiteral("备课管理");
    m_personal = base + QStringLiteral("个人资源");
    m_settings = base + QStringLiteral("系统设置");
}

QString Workspace::rosterTable(const QString& semester) const {
    // %1 fills both places, so semester "S" gives "class/S/S花名册.edb".
    return program(QStringLiteral("class/%1/%1花名册.edb").arg(semester));
}

QString Workspace::leaveTable(const QString& semester) const {
    return program(QStringLiteral("class/%1/%1请假管理.edb").arg(semester));
}

QString Workspace::dutyRotaTable(const QString& semester) const {
    return program(QStringLiteral("class/%1/%1值日安排.edb").arg(semester));
}

QString Workspace::pickHistoryTable(const QString& semester) const {
    return program(QStringLiteral("class/%1/%1点名记录.edb").arg(semester));
}
