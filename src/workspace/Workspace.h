#pragma once

#include <QString>

// Where things live: the program folder (configuration, tables, templates) and the five area
// folders of the work folder. Paths use '/' and have no trailing separator.
class Workspace {
public:
    explicit Workspace(QString programDir);

    const QString& programDir() const { return m_programDir; }
    // programDir + "/" + relative, e.g. program("tools/我的工具_子夹.edb").
    QString program(const QString& relative) const;
    QString configFile() const { return program(QStringLiteral("初始化.ini")); }
    QString settingsConfigFile() const { return program(QStringLiteral("系统设置/初始化.ini")); }

    // Section "目录" keys.
    static inline const QString kSectionFolders = QStringLiteral("目录");
    static inline const QString kToolsKey = QStringLiteral("我的工具_目录");
    static inline const QString kClassKey = QStringLiteral("班级管理_目录");
    static inline const QString kLessonsKey = QStringLiteral("备课管理_目录");
    static inline const QString kPersonalKey = QStringLiteral("个人资源_目录");
    static inline const QString kSettingsKey = QStringLiteral("系统设置_目录");

    const QString& toolsArea() const { return m_tools; }
    const QString& classArea() const { return m_class; }
    const QString& lessonsArea() const { return m_lessons; }
    const QString& personalArea() const { return m_personal; }
    const QString& settingsArea() const { return m_settings; }

    // Reads the five area paths from the configuration file.
    void loadAreas();
    // Sets them from a work folder: workFolder + "/" + area name.
    void setAreasFromWorkFolder(const QString& workFolder);

    // Often used tables.
    QString toolTabsTable() const { return program(QStringLiteral("tools/我的工具_子夹.edb")); }
    QString toolItemsTable() const {
        return program(QStringLiteral("tools/我的工具_列表框文件.edb"));
    }
    QString rosterTable(const QString& semester) const;
    QString leaveTable(const QString& semester) const;
    QString dutyRotaTable(const QString& semester) const;
    QString pickHistoryTable(const QString& semester) const;
    QString memoTable() const { return program(QStringLiteral("个人资源/备忘/备忘数据库.edb")); }
    QString overtimeTable() const {
        return program(QStringLiteral("个人资源/加班/加班数据库.edb"));
    }
    // The school calendar beside the timetable workbooks: holidays and the swaps entered ahead.
    QString holidayTable() const { return program(QStringLiteral("个人资源/课表/节假日.edb")); }
    QString swapTable() const { return program(QStringLiteral("个人资源/课表/调课.edb")); }
    QString vaultTable() const {
        return program(QStringLiteral("个人资源/密码箱/密码箱数据库.edb"));
    }
    QString skinTable() const { return program(QStringLiteral("系统设置/皮肤.edb")); }

private:
    QString m_programDir;
    QString m_tools, m_class, m_lessons, m_personal, m_settings;
};
