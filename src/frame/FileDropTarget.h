#pragma once

#include <QObject>
#include <QStringList>
#include <functional>

class QAbstractItemView;

// A list's drop target: takes local files and folders dropped on the list's viewport. The drop is
// handed on after the drag has ended, so the questions it may ask never hold the file manager's
// drag. With the Ctrl key held at the drop the page makes shortcuts; never a move: the source
// keeps its files.
class FileDropTarget : public QObject {
public:
    using DropFn = std::function<void(const QStringList& paths, bool ctrl)>;

    // Installs itself on `list`'s viewport under the name `name`.
    FileDropTarget(const QString& name, QAbstractItemView* list, DropFn onDrop, QObject* parent);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    DropFn m_onDrop;
};
