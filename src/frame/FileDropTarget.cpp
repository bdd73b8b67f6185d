/*
 * Watches a list's viewport for drags: an event that carries at least one local file or folder is
 * accepted as a copy, or as a link when Ctrl is held and the source allows linking, and anything
 * else is refused. Only the drop itself reaches the page's callback, and only after the event has
 * returned.
 */
#include "frame/FileDropTarget.h"

#include <QAbstractItemView>
#include <QDropEvent>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

FileDropTarget::FileDropTarget(const QString& name, QAbstractItemView* list, DropFn onDrop,
                               QObject* parent)
    : QObject(parent), m_onDrop(std::move(onDrop)) {
    setObjectName(name);
    list->viewport()->setAcceptDrops(true);
    list->viewport()->installEventFilter(this);
}

bool FileDropTarget::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop: {
            auto* de = static_cast<QDropEvent*>(event);
            QStringList paths;
            if (const QMimeData* mime = de->mimeData(); mime && mime->hasUrls()) {
                for (const QUrl& url : mime->urls())
                    if (url.isLocalFile()) paths << url.toLocalFile();
            }
            // Remote URLs are skipped. With no local path left the drag is refused, and returning
            // true keeps the view from handling it.
            if (paths.isEmpty()) {
                de->ignore();
                return true;
            }
            // The Ctrl key at the moment of the drop decides between copies and shortcuts.
            const bool ctrl = de->modifiers().testFlag(Qt::ControlModifier);
            de->setDropAction(ctrl && de->possibleActions().testFlag(Qt::LinkAction)
                                  ? Qt::LinkAction
                                  : Qt::CopyAction);
            de->accept();
            // The zero-delay timer runs the callback from the event loop once the drop has
            // returned. The lambda holds its own copies of the paths and the Ctrl state.
            if (event->type() == QEvent::Drop)
                QTimer::singleShot(0, this, [this, paths, ctrl] { m_onDrop(paths, ctrl); });
            return true;
        }
        default:
            return QObject::eventFilter(watched, event);
    }
}
