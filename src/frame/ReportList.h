#pragma once

#include <QHeaderView>
#include <QTreeView>

#include "frame/PlainHeader.h"

// The program's lists of records (roster, leave, memos, overtime): one row per record, whole rows
// selected one at a time, nothing edited in place, columns fixed where the page puts them, titles
// measured in the font they are drawn in (PlainHeader).
inline void setUpReportList(QTreeView* list) {
    list->setHeader(new PlainHeader(list));
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setAllColumnsShowFocus(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setAlternatingRowColors(true);
    list->header()->setSectionsMovable(false);
}
