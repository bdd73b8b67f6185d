/*
 * Provides a settings panel for changing the access password. Text typed in the old-password field
 * is checked first, and only a match with the access password enables the new-password field and
 * its buttons. If the text is the recovery code, the stored access password is handed to a
 * ClipboardKeeper instead. Applying takes a backup snapshot and then calls changeAccessPassword.
 * Success disables the change row again and emits passwordChanged.
 */
#include "vault/AccessPasswordPanel.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "backup/Backups.h"
#include "frame/AppContext.h"
#include "platform/Prompter.h"
#include "vault/BusyCursor.h"
#include "vault/Clipboard.h"
#include "vault/SecretText.h"
#include "workspace/AccessPassword.h"
#include "workspace/VaultKeeping.h"
#include "workspace/Workspace.h"

namespace {

QPushButton* button(const QString& text, const char* name, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    // Object names are converted from UTF-8 because they are not plain ASCII.
    b->setObjectName(QString::fromUtf8(name));
    return b;
}

// Switches between Password and Normal; any other echo mode becomes Password.
void flipEcho(QLineEdit* edit) {
    edit->setEchoMode(edit->echoMode() == QLineEdit::Password ? QLineEdit::Normal
                                                              : QLineEdit::Password);
}

}  // namespace

AccessPasswordPanel::AccessPasswordPanel(AppContext& context, QWidget* parent)
    : QWidget(parent),
      m_context(context),
      m_keeper(new ClipboardKeeper(SystemClipboard::instance(), context.clock, this)) {
    setObjectName(QStringLiteral("系统设置_密码"));
    m_old = new QLineEdit(this);
    m_old->setObjectName(QStringLiteral("系统设置_编辑框_原密码"));
    m_new = new QLineEdit(this);
    m_new->setObjectName(QStringLiteral("系统设置_编辑框_设置新密码"));
    for (QLineEdit* edit : {m_old, m_new}) edit->setEchoMode(QLineEdit::Password);
    m_check = button(QStringLiteral("核对密码"), "系统设置_超级按钮_原密码", this);
    m_showOld = button(QStringLiteral("显示密码"), "系统设置_超级按钮_显示原密码", this);
    m_apply = button(QStringLiteral("立即生效"), "系统设置_超级按钮_密码生效", this);
    m_showNew = button(QStringLiteral("显示密码"), "系统设置_超级按钮_显示新密码", this);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("原密码："), this), 0, 0);
    grid->addWidget(m_old, 0, 1);
    grid->addWidget(m_check, 0, 2);
    grid->addWidget(m_showOld, 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("新密码："), this), 1, 0);
    grid->addWidget(m_new, 1, 1);
    grid->addWidget(m_apply, 1, 2);
    grid->addWidget(m_showNew, 1, 3);
    grid->setColumnStretch(1, 1);

    connect(m_check, &QPushButton::clicked, this, &AccessPasswordPanel::checkPassword);
    // Pressing Enter in the old-password field runs the same check as the button.
    connect(m_old, &QLineEdit::returnPressed, this, &AccessPasswordPanel::checkPassword);
    connect(m_apply, &QPushButton::clicked, this, &AccessPasswordPanel::changePassword);
    connect(m_showOld, &QPushButton::clicked, this, [this] { flipEcho(m_old); });
    connect(m_showNew, &QPushButton::clicked, this, [this] { flipEcho(m_new); });
    // Called last, so the panel starts with both fields empty and the change row disabled.
    reset();
}

void AccessPasswordPanel::setClipboard(ClipboardText& clipboard) {
    m_keeper->setClipboard(clipboard);
}

void AccessPasswordPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Showing the panel again discards anything typed earlier.
    reset();
}

void AccessPasswordPanel::setChangeEnabled(bool enabled) {
    m_new->setEnabled(enabled);
    m_apply->setEnabled(enabled);
    m_showNew->setEnabled(enabled);
}

void AccessPasswordPanel::reset() {
    for (QLineEdit* edit : {m_old, m_new}) {
        secret::wipe(edit->text());
        edit->clear();
    }
    // Only the new field is hidden again; the old field keeps whatever echo mode the user last
    // chose.
    m_new->setEchoMode(QLineEdit::Password);
    setChangeEnabled(false);
}

void AccessPasswordPanel::checkPassword() {
    const QString configFile = m_context.workspace.configFile();
    switch (vault::checkTyped(configFile, m_old->text())) {
        case vault::Check::AccessPassword:
            setChangeEnabled(true);
            m_new->setFocus();
            break;
        case vault::Check::RecoveryCode:
            // A recovery code puts the access password on the clipboard if it can be read, and
            // leaves the change row disabled.
            if (const auto password = vault::readAccessPassword(configFile))
                m_keeper->put(*password);
            break;
        case vault::Check::Neither:
            break;
    }
}

void AccessPasswordPanel::changePassword() {
    // Does nothing unless a check has enabled the change row.
    if (!m_apply->isEnabled()) return;
    const Workspace& ws = m_context.workspace;
    vault::ChangeResult result;
    {
        // BusyCursor is scoped, so the normal cursor is back before any message box appears.
        BusyCursor busy;
        // The snapshot is taken before the vault is touched.
        backup::snapshotBefore(m_context.backups, backup::Reason::VaultPassword);
        result = vault::changeAccessPassword(ws.configFile(), ws.vaultTable(), m_new->text());
    }
    if (!result.ok) {
        // The page stays open for change: the user may pick another password or try again.
        m_context.prompter.message(result.message, QStringLiteral("修改密码"),
                                   Prompter::Buttons::Ok, Prompter::Icon::Warning);
        return;
    }
    // After a change, the old password has to be checked again before another change; the new
    // password's text stays in the field.
    setChangeEnabled(false);
    m_new->setEchoMode(QLineEdit::Password);
    emit passwordChanged();
}
