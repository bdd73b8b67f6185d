/*
 * A fixed-size modal dialog that collects the work folder and hands it to setup::firstRunSetUp
 * together with the workspace. The box starts from setup's default text, and 浏览 replaces it
 * through the prompter's folder picker. Every message, whether the picker was cancelled, setup
 * failed or setup left a notice, goes through the Prompter rather than a box of the dialog's own.
 */
#include "app/WorkFolderWindow.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/Prompter.h"
#include "workspace/WorkspaceSetup.h"

WorkFolderWindow::WorkFolderWindow(Workspace& workspace, Prompter& prompter, QWidget* parent)
    : QDialog(parent), m_workspace(workspace), m_prompter(prompter) {
    setObjectName(QStringLiteral("工作目录窗口"));
    setModal(true);
    setFixedSize(441, 79);

    auto* label = new QLabel(QStringLiteral("选择目录："), this);
    label->setObjectName(QStringLiteral("透明标签1"));
    m_edit = new QLineEdit(setup::defaultWorkFolderText(), this);
    m_edit->setObjectName(QStringLiteral("工作目录_编辑框"));
    auto* browseButton = new QPushButton(QStringLiteral("浏览"), this);
    browseButton->setObjectName(QStringLiteral("按钮_浏览"));
    auto* saveButton = new QPushButton(QStringLiteral("保存"), this);
    saveButton->setObjectName(QStringLiteral("按钮_保存"));
    // As the default button, 保存 is what Enter in the line edit triggers.
    saveButton->setDefault(true);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(8, 6, 8, 6);
    grid->setVerticalSpacing(4);
    grid->addWidget(label, 0, 0);
    grid->addWidget(m_edit, 0, 1);
    grid->addWidget(browseButton, 0, 2);
    grid->addWidget(saveButton, 1, 2);
    grid->setColumnStretch(1, 1);

    connect(browseButton, &QPushButton::clicked, this, &WorkFolderWindow::browse);
    connect(saveButton, &QPushButton::clicked, this, &WorkFolderWindow::save);
}

void WorkFolderWindow::browse() {
    const QString picked =
        m_prompter.pickFolder(QStringLiteral("请选择你要设置的工作文件保存目录："));
    if (picked.isEmpty()) {
        // The typed or default text stays: a cancelled picker should not cost the user what was
        // there.
        m_prompter.message(QStringLiteral("请选择一个目录"), QStringLiteral("提示："));
        return;
    }
    // The box shows what setup::browseResult makes of the picked path, not the raw path.
    m_edit->setText(setup::browseResult(picked));
}

void WorkFolderWindow::save() {
    const setup::Result result = setup::firstRunSetUp(m_workspace, m_edit->text());
    if (!result.ok) {
        m_prompter.message(result.message, result.title, Prompter::Buttons::Ok,
                           Prompter::Icon::Warning);
        return;
    }
    // The box takes the folder that setup settled on, which may differ from what was typed. The
    // optional notice is shown before the dialog is accepted.
    m_edit->setText(result.workFolder);
    if (!result.notice.isEmpty()) m_prompter.message(result.notice, QStringLiteral("提示"));
    accept();
}
