#include "mytools/ToolListModel.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStyle>

#include "workspace/FsHelpers.h"

namespace {

QIcon fixedSize(const QIcon& icon) {
    QIcon out;
    out.addPixmap(icon.pixmap(ToolIcons::kSize, ToolIcons::kSize));
    return out;
}

// The small arrow in the lower left corner that marks a shortcut.
QIcon withShortcutArrow(const QIcon& base) {
    const int s = ToolIcons::kSize;
    QPixmap pm(s, s);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    base.paint(&p, QRect(0, 0, s, s));
    const QRectF box(0.5, s - 13.5, 13, 13);
    p.setPen(QPen(QColor(90, 90, 90), 1));
    p.setBrush(Qt::white);
    p.drawRect(box);
    QPainterPath arrow;
    arrow.moveTo(box.left() + 3, box.bottom() - 2.5);
    arrow.quadTo(box.left() + 3, box.top() + 4, box.right() - 3.5, box.top() + 4);
    p.setPen(QPen(QColor(20, 80, 200), 1.8));
    p.setBrush(Qt::NoBrush);
    p.drawPath(arrow);
    QPolygonF head;
    head << QPointF(box.right() - 2, box.top() + 4) << QPointF(box.right() - 5.5, box.top() + 1)
         << QPointF(box.right() - 5.5, box.top() + 7);
    p.setBrush(QColor(20, 80, 200));
    p.setPen(Qt::NoPen);
    p.drawPolygon(head);
    p.end();
    return QIcon(pm);
}

bool isShortcutPath(const QString& path) {
    return fs::extension(path).compare(QStringLiteral(".lnk"), Qt::CaseInsensitive) == 0;
}

}  // namespace

QString ToolIcons::keyOf(const QString& path, bool* isShortcut, QString* lookupPath) const {
    QString entry = path;
    *isShortcut = false;
    if (isShortcutPath(path)) {
        *isShortcut = true;
        const QString target = fs::shortcutTarget(path);
        if (!target.isEmpty()) entry = target;
    }
    *lookupPath = entry;
    const QFileInfo fi(entry);
    if (fi.isDir()) return QStringLiteral("<folder>");
#ifdef Q_OS_WIN
    // Programs and icon files carry an icon of their own.
    static const QStringList ownIcon{QStringLiteral(".exe"), QStringLiteral(".ico"),
                                     QStringLiteral(".cur"), QStringLiteral(".ani")};
    if (ownIcon.contains(fs::extension(entry).toLower())) return QStringLiteral("<file>") + entry;
#endif
    return QStringLiteral("ext:") + fs::extension(entry).toLower();
}

QIcon ToolIcons::plainIcon(const QString& key, const QString& path) {
    auto it = m_cache.constFind(key);
    if (it != m_cache.constEnd()) return *it;
    QIcon icon;
    if (key == u"<folder>") {
        icon = m_provider.icon(QAbstractFileIconProvider::Folder);
    } else if (QFileInfo::exists(path)) {
        icon = m_provider.icon(QFileInfo(path));
    }
    if (icon.isNull() && qApp) {
        icon = QApplication::style()->standardIcon(key == u"<folder>" ? QStyle::SP_DirIcon
                                                                      : QStyle::SP_FileIcon);
    }
    icon = fixedSize(icon);
    m_cache.insert(key, icon);
    return icon;
}

QIcon ToolIcons::icon(const QString& path) {
    bool shortcut = false;
    QString lookup;
    const QString key = keyOf(path, &shortcut, &lookup);
    if (!shortcut) return plainIcon(key, lookup);
    const QString linkKey = QStringLiteral("lnk|") + key;
    auto it = m_cache.constFind(linkKey);
    if (it != m_cache.constEnd()) return *it;
    const QIcon icon = withShortcutArrow(plainIcon(key, lookup));
    m_cache.insert(linkKey, icon);
    return icon;
}

void ToolListModel::setRows(QList<ToolRow> rows) {
    beginResetModel();
    m_rows = std::move(rows);
    m_rowIcons = QList<QIcon>(m_rows.size());
    endResetModel();
}

int ToolListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ToolListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size()) return {};
    const ToolRow& row = m_rows.at(index.row());
    switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return row.caption;
        case Qt::ToolTipRole:
            return QDir::toNativeSeparators(row.path);
        case Qt::DecorationRole: {
            QIcon& icon = m_rowIcons[index.row()];
            if (icon.isNull()) icon = m_icons.icon(row.path);
            return icon;
        }
        case PathRole:
            return row.path;
        default:
            return {};
    }
}
