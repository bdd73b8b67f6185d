#include "frame/ExportNote.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>

#include "frame/ShellOpen.h"

namespace exportnote {
namespace {

// The path shortened in its middle to `width` pixels, so the file name stays readable.
QString fitted(const QFontMetrics& metrics, const QString& text, int width) {
    return width > 0 ? metrics.elidedText(text, Qt::ElideMiddle, width) : text;
}

// A note over the bottom edge of the window, kept there when the window is resized. In a main
// window it lies over the status bar, whose texts are the page's own and come back when the note
// goes. (The status bar's own temporary message is no help here: a window whose flags change, as
// the main window's do when it goes on top, shows the texts again under such a message.)
class Note final : public QFrame {
public:
    Note(AppContext& ctx, QWidget* window) : QFrame(window), m_ctx(ctx) {
        setObjectName(QStringLiteral("导出提示"));
        setFrameShape(QFrame::StyledPanel);
        setAutoFillBackground(true);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(8, 4, 4, 4);
        m_label = new QLabel(this);
        m_label->setObjectName(QStringLiteral("导出提示_标签_位置"));
        m_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(m_label, 1);
        m_open = new QPushButton(shellopen::kOpenFolder, this);
        m_open->setObjectName(QStringLiteral("导出提示_按钮_打开所在文件夹"));
        layout->addWidget(m_open);
        auto* close = new QToolButton(this);
        close->setObjectName(QStringLiteral("导出提示_按钮_关闭"));
        close->setText(QStringLiteral("×"));
        close->setToolTip(QStringLiteral("关闭"));
        close->setAutoRaise(true);
        layout->addWidget(close);
        m_timer.setSingleShot(true);
        m_timer.setInterval(kShownMs);
        connect(&m_timer, &QTimer::timeout, this, &QWidget::hide);
        connect(close, &QToolButton::clicked, this, &QWidget::hide);
        connect(m_open, &QPushButton::clicked, this, [this] {
            hide();
            shellopen::explore(m_ctx, m_folder);
        });
        window->installEventFilter(this);
        hide();
    }

    void showFor(const QString& path) {
        m_folder = QFileInfo(path).absolutePath();
        m_full = text(path);
        m_label->setToolTip(QDir::toNativeSeparators(path));
        place();
        show();
        raise();
        m_timer.start();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parent() && event->type() == QEvent::Resize && isVisible()) place();
        return QFrame::eventFilter(watched, event);
    }

private:
    void place() {
        const QWidget* window = parentWidget();
        const auto* main = qobject_cast<const QMainWindow*>(window);
        const QStatusBar* bar =
            main ? main->findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
        const int margin = bar && bar->isVisible() ? 0 : 6;
        const int width = std::max(window->width() - 2 * margin, 0);
        // The label gets what the buttons leave.
        const int room = width - m_open->sizeHint().width() - 4 * fontMetrics().height();
        m_label->setText(fitted(m_label->fontMetrics(), m_full, room));
        int height = sizeHint().height();
        if (margin == 0) height = std::max(height, bar->height());
        setGeometry(margin, std::max(window->height() - height - margin, 0), width, height);
    }

    AppContext& m_ctx;
    QLabel* m_label = nullptr;
    QPushButton* m_open = nullptr;
    QTimer m_timer;
    QString m_folder;
    QString m_full;
};

}  // namespace

QString text(const QString& path) {
    return QStringLiteral("已导出到 %1").arg(QDir::toNativeSeparators(path));
}

void show(AppContext& ctx, QWidget* window, const QString& path) {
    if (!window) return;
    auto* note = dynamic_cast<Note*>(
        window->findChild<QFrame*>(QStringLiteral("导出提示"), Qt::FindDirectChildrenOnly));
    if (!note) note = new Note(ctx, window);
    note->showFor(path);
}

}  // namespace exportnote
