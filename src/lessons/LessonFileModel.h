#pragma once

#include <QAbstractListModel>
#include <QIcon>
#include <QList>
#include <QSize>

#include "lessons/SectionFiles.h"
#include "platform/ShellIcons.h"

// The rows of "备课管理_超级列表框_课件": the name under its 32 x 32 shell icon. Icons are looked
// up only for rows that are painted, so a section of thousands of files fills at once.
class LessonFileModel : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int PathRole = Qt::UserRole + 1;
    static constexpr int kIconSize = 32;
    // Every row takes one whole cell of the icon grid: the icon and up to two lines of its name.
    static constexpr QSize kCellSize{100, 76};

    using QAbstractListModel::QAbstractListModel;

    void setRows(QList<lessons::SectionRow> rows);
    const QList<lessons::SectionRow>& rows() const { return m_rows; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    QList<lessons::SectionRow> m_rows;
    mutable QList<QIcon> m_rowIcons;
    mutable ShellIcons m_icons;
};
