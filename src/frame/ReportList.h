#pragma once

#include <QHeaderView>
#include <QTreeView>

// The program's lists of records (roster, leave, memos, overtime): one row per record, whole rows
// selected one at a time, nothing edited in place, columns fixed where the page puts them.
inline void setUpReportList(QTreeView* list) {
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setAllColumnsShowFocus(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setAlternatingRowColors(true);
    list->header()->setSectionsMovable(false);
}
