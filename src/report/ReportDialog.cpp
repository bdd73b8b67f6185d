/*
 * Builds the common print window around a page's own controls and forwards its three commands to a
 * ReportRunner. The page fills body() and installs a builder with setDocument. Each button press
 * calls document(), which first saves the typed class name to the workspace and then calls the
 * builder. The runner then does the layout, the dialogs and the progress, using the bar and status
 * label created here.
 */
#include "report/ReportDialog.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

#include "frame/AppContext.h"
#include "report/ReportRunner.h"

ReportDialog::ReportDialog(AppContext& ctx, const QString& name, QWidget* parent)
    : QDialog(parent), m_ctx(ctx) {
    setObjectName(name);
    setWindowTitle(name);
    // Object names follow window_kind_purpose. For a window named 打印花名册, the class box becomes
    // "打印花名册_编辑框_班级".
    auto named = [&name](QWidget* w, const QString& kind, const QString& purpose) {
        w->setObjectName(name + u'_' + kind + u'_' + purpose);
    };

    auto* classLabel = new QLabel(QStringLiteral("班级："), this);
    m_class = new QLineEdit(report::className(ctx.workspace), this);
    named(m_class, QStringLiteral("编辑框"), QStringLiteral("班级"));
    m_class->setPlaceholderText(QStringLiteral("如：高一(3)班，打印在标题下"));
    m_class->setMaxLength(40);
    classLabel->setBuddy(m_class);
    auto* top = new QHBoxLayout;
    top->addWidget(classLabel);
    top->addWidget(m_class, 1);

    m_body = new QVBoxLayout;

    m_bar = new QProgressBar(this);
    named(m_bar, QStringLiteral("进度条"), QStringLiteral("排版"));
    m_bar->setMaximumWidth(160);
    m_status = new QLabel(this);
    named(m_status, QStringLiteral("标签"), QStringLiteral("状态"));
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_status->setMinimumWidth(120);
    // With the Ignored horizontal policy, a long outcome message cannot widen the window; it is
    // cut to the room the layout gives it.
    m_status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    auto button = [&](const QString& caption) {
        auto* b = new QPushButton(caption, this);
        named(b, QStringLiteral("超级按钮"), caption);
        // With auto-default off, no button becomes the dialog's default when it gets focus.
        b->setAutoDefault(false);
        return b;
    };
    m_preview = button(QStringLiteral("打印预览"));
    m_print = button(QStringLiteral("打印"));
    m_pdf = button(QStringLiteral("导出PDF"));
    m_close = button(QStringLiteral("关闭"));
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_bar);
    bottom->addWidget(m_status, 1);
    for (QPushButton* b : {m_preview, m_print, m_pdf, m_close}) bottom->addWidget(b);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(m_body, 1);
    layout->addLayout(bottom);

    m_runner = new ReportRunner(ctx, this, m_bar, m_status);
    // While a command runs, the three commands are greyed out but 关闭 stays usable; the runner also
    // ignores calls made while it is busy.
    connect(m_runner, &ReportRunner::busyChanged, this, [this](bool busy) {
        for (QPushButton* b : {m_preview, m_print, m_pdf}) b->setEnabled(!busy);
    });
    connect(m_preview, &QPushButton::clicked, this, [this] { m_runner->preview(document()); });
    connect(m_print, &QPushButton::clicked, this, [this] { m_runner->print(document()); });
    connect(m_pdf, &QPushButton::clicked, this, [this] { m_runner->exportPdf(document()); });
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);

    // Wholly on a 1366x768 screen whatever the skin's margins.
    const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    const QRect room = screen ? screen->availableGeometry() : QRect(0, 0, 1366, 768);
    // With the 1366x768 fallback this gives 860x600. A 1024x600 screen gives 860x520.
    resize(std::min(860, room.width() - 40), std::min(600, room.height() - 80));
}

QString ReportDialog::className() const {
    return m_class->text().trimmed();
}

report::Document ReportDialog::document() {
    // The trimmed class name is written back before the builder runs. With no builder installed,
    // an empty default Document is returned.
    report::setClassName(m_ctx.workspace, className());
    return m_build ? m_build() : report::Document{};
}
