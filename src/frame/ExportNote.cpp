#include "frame/ExportNote.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>

#include "frame/ShellOpen.h"

namespace exportnote {
namespace {

const QString kOpenButton = QStringLiteral("导出提示_按钮_打开所在文件夹");

// The path shortened in its middle to `width` pixels, so the file name stays readable.
QString fitted(const QFontMetrics& metrics, const QString& text, int width) {
    return width > 0 ? metrics.elidedText(text, Qt::ElideMiddle, width) : text;
}

// In a main window: the status bar's message, with the button beside it for as long as it shows.
void showInStatusBar(AppContext& ctx, QStatusBar* bar, const QString& path) {
    auto* button = bar->findChild<QPushButton*>(kOpenButton, Qt::FindDirectChildrenOnly);
    if (!button) {
        button = new QPushButton(shellopen::kOpenFolder, bar);
        button->setObjectName(kOpenButton);
        button->hide();
        bar->addPermanentWidget(button);
        // Any other message (or the end of this one) takes the button away with it.
        QObject::connect(bar, &QStatusBar::messageChanged, button,
                         [button](const QString& message) {
                             if (message != button->property("message").toString()) button->hide();
                         });
        QObject::connect(button, &QPushButton::clicked, bar, [&ctx, bar, button] {
            const QString folder = button->property("folder").toString();
            bar->clearMessage();
            shellopen::explore(ctx, folder);
        });
    }
    const QString full = text(path);
    const int room = bar->isVisible() ? bar->width() - button->sizeHint().width() -
                                            3 * bar->fontMetrics().height()
                                      : 0;
    const QString message = fitted(bar->fontMetrics(), full, room);
    button->setProperty("folder", QFileInfo(path).absolutePath());
    button->setProperty("message", message);
    button->setToolTip(QDir::toNativeSeparators(QFileInfo(path).absolutePath()));
    bar->showMessage(message, kShownMs);
    button->show();
}

// In any other window: a note over its bottom edge, kept there when the window is resized.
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
        m_open->setObjectName(kOpenButton);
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
        const int margin = 6;
        const int width = std::max(window->width() - 2 * margin, 0);
        // The label gets what the buttons leave.
        const int room = width - m_open->sizeHint().width() - 4 * fontMetrics().height();
        m_label->setText(fitted(m_label->fontMetrics(), m_full, room));
        const int height = sizeHint().height();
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
    if (auto* main = qobject_cast<QMainWindow*>(window)) {
        if (auto* bar = main->findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly)) {
            showInStatusBar(ctx, bar, path);
            return;
        }
    }
    auto* note = dynamic_cast<Note*>(
        window->findChild<QFrame*>(QStringLiteral("导出提示"), Qt::FindDirectChildrenOnly));
    if (!note) note = new Note(ctx, window);
    note->showFor(path);
}

}  // namespace exportnote
