#pragma once

#include <QAbstractListModel>
#include <QFileIconProvider>
#include <QHash>
#include <QIcon>
#include <QList>

#include "mytools/ToolItems.h"

// Icons for tool entries, made once per kind of entry (folders, each extension, shortcuts to each
// kind) at 32 x 32, so a tab of thousands of files asks the desktop for a handful of icons.
class ToolIcons {
public:
    static constexpr int kSize = 32;
    QIcon icon(const QString& path);
    int cachedKinds() const { return int(m_cache.size()); }

private:
    QString keyOf(const QString& path, bool* isShortcut, QString* lookupPath) const;
    QIcon plainIcon(const QString& key, const QString& path);

    QFileIconProvider m_provider;
    QHash<QString, QIcon> m_cache;
};

// The rows of "我的工具_超级列表框": caption under a 32 x 32 icon; icons are looked up only for
// rows that are painted.
class ToolListModel : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int PathRole = Qt::UserRole + 1;

    using QAbstractListModel::QAbstractListModel;

    void setRows(QList<ToolRow> rows);
    const QList<ToolRow>& rows() const { return m_rows; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    QList<ToolRow> m_rows;
    mutable QList<QIcon> m_rowIcons;
    mutable ToolIcons m_icons;
};
