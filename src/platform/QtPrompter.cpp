/*
 * Shows the Prompter's dialogs with Qt widgets, each one modal through exec() or a blocking
 * QFileDialog call, and owned by the window that parent() picks. message and ask both go through
 * show, which builds a QMessageBox, puts its own captions on the standard buttons and picks the
 * Enter button with Prompter::defaultAnswer. offer, choose and showCopyable build their own boxes
 * with custom buttons. Every box except the input and file dialogs is kept on top of other
 * windows.
 */
#include "platform/QtPrompter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

// A Prompter::Over in force wins: its widget's top-level window owns the dialog. Otherwise the
// active window does, and with none active the dialog has no parent.
QWidget* QtPrompter::parent() const {
    if (auto* widget = qobject_cast<QWidget*>(over())) return widget->window();
    return QApplication::activeWindow();
}

Prompter::Answer QtPrompter::message(const QString& text, const QString& title, Buttons buttons,
                                     Icon icon) {
    return show(text, title, buttons, icon, std::nullopt);
}

Prompter::Answer QtPrompter::ask(const QString& text, const QString& title, Buttons buttons,
                                 Answer safe) {
    return show(text, title, buttons, Icon::Question, safe);
}

// message passes no safe answer and keeps its icon; ask forces the Question icon and passes the
// caller's safe answer on to defaultAnswer.
Prompter::Answer QtPrompter::show(const QString& text, const QString& title, Buttons buttons,
                                  Icon icon, std::optional<Answer> safe) {
    QMessageBox box(parent());
    box.setWindowTitle(title);
    box.setText(text);
    switch (icon) {
        case Icon::None:
            box.setIcon(QMessageBox::NoIcon);
            break;
        case Icon::Information:
            box.setIcon(QMessageBox::Information);
            break;
        case Icon::Question:
            box.setIcon(QMessageBox::Question);
            break;
        case Icon::Warning:
            box.setIcon(QMessageBox::Warning);
            break;
        case Icon::Error:
            box.setIcon(QMessageBox::Critical);
            break;
    }
    QMessageBox::StandardButtons sb;
    switch (buttons) {
        case Buttons::Ok:
            sb = QMessageBox::Ok;
            break;
        case Buttons::OkCancel:
            sb = QMessageBox::Ok | QMessageBox::Cancel;
            break;
        case Buttons::YesNo:
            sb = QMessageBox::Yes | QMessageBox::No;
            break;
        case Buttons::YesNoCancel:
            sb = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
            break;
    }
    box.setStandardButtons(sb);
    const std::pair<QMessageBox::StandardButton, QString> captions[] = {
        {QMessageBox::Ok, QStringLiteral("确定")},
        {QMessageBox::Cancel, QStringLiteral("取消")},
        {QMessageBox::Yes, QStringLiteral("是")},
        {QMessageBox::No, QStringLiteral("否")}};
    // box.button returns null for a standard button that is not in the set, so only the buttons
    // shown get a caption.
    for (const auto& [which, caption] : captions)
        if (QAbstractButton* button = box.button(which)) button->setText(caption);
    // The one rule every Prompter follows: Enter, pressed out of habit, never goes ahead with
    // what a warning or a caller's safe answer holds back.
    static const QMessageBox::StandardButton byAnswer[] = {QMessageBox::Ok, QMessageBox::Cancel,
                                                           QMessageBox::Yes, QMessageBox::No};
    // The array is indexed by the Answer's value, so its order has to stay Ok, Cancel, Yes, No as
    // in the enum. For example, YesNo with a Warning icon gives No, index 3, so Enter answers No.
    box.setDefaultButton(byAnswer[int(defaultAnswer(buttons, icon, safe))]);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    // Any result other than Ok, Yes or No, such as a Cancel button, is reported as Cancel.
    switch (box.exec()) {
        case QMessageBox::Ok:
            return Answer::Ok;
        case QMessageBox::Yes:
            return Answer::Yes;
        case QMessageBox::No:
            return Answer::No;
        default:
            return Answer::Cancel;
    }
}

// True only when the action button was clicked. Esc goes to the close button, so Esc and the close
// button both give false.
bool QtPrompter::offer(const QString& text, const QString& title, const QString& action) {
    QMessageBox box(parent());
    box.setWindowTitle(title);
    box.setText(text);
    box.setIcon(QMessageBox::Information);
    // A folder named in the text can be selected and copied.
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    QPushButton* take = box.addButton(action, QMessageBox::AcceptRole);
    take->setObjectName(QStringLiteral("消息框_按钮_操作"));
    QPushButton* close = box.addButton(QStringLiteral("关闭"), QMessageBox::RejectRole);
    close->setObjectName(QStringLiteral("消息框_按钮_关闭"));
    box.setDefaultButton(take);
    box.setEscapeButton(close);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.exec();
    return box.clickedButton() == take;
}

void QtPrompter::showCopyable(const QString& text, const QString& title, const QString& copyable) {
    QDialog dialog(parent());
    dialog.setWindowTitle(title);
    dialog.setWindowFlag(Qt::WindowStaysOnTopHint);
    auto* layout = new QVBoxLayout(&dialog);
    auto* label = new QLabel(text, &dialog);
    label->setObjectName(QStringLiteral("复制框_标签_说明"));
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(label);
    auto* edit = new QLineEdit(copyable, &dialog);
    edit->setObjectName(QStringLiteral("复制框_编辑框_内容"));
    edit->setReadOnly(true);
    // Wide enough for an ordinary path, never wider than a small screen allows.
    const QScreen* screen = dialog.screen();
    // A box with no screen falls back to 600. The cap never drops below 320. For example, on a
    // 1920-wide screen the cap is 1280, so a path 400 wide gets a 424 minimum width.
    const int widest = screen ? screen->availableGeometry().width() * 2 / 3 : 600;
    edit->setMinimumWidth(
        std::min(edit->fontMetrics().horizontalAdvance(copyable) + 24, std::max(widest, 320)));
    edit->selectAll();
    layout->addWidget(edit);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* copy = new QPushButton(QStringLiteral("复制"), &dialog);
    copy->setObjectName(QStringLiteral("复制框_按钮_复制"));
    auto* close = new QPushButton(QStringLiteral("关闭"), &dialog);
    close->setObjectName(QStringLiteral("复制框_按钮_关闭"));
    buttons->addWidget(copy);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    // Copy puts the full text on the clipboard and then closes the dialog. Because copy is the
    // default button, Enter does the same.
    QObject::connect(copy, &QPushButton::clicked, &dialog, [&dialog, copyable] {
        if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(copyable);
        dialog.accept();
    });
    QObject::connect(close, &QPushButton::clicked, &dialog, &QDialog::reject);
    copy->setDefault(true);
    edit->setFocus();
    dialog.exec();
}

// Returns the index in `buttons` of the button that was clicked. For example, with two buttons and
// safe 1, Enter, Esc and the close box all return 1.
int QtPrompter::choose(const QString& text, const QString& title, const QStringList& buttons,
                       int safe) {
    QMessageBox box(parent());
    box.setWindowTitle(title);
    box.setText(text);
    box.setIcon(QMessageBox::Question);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    QList<QAbstractButton*> made;
    for (int i = 0; i < buttons.size(); ++i) {
        // The safe answer also takes Esc and the close box.
        const auto role = i == safe ? QMessageBox::RejectRole : QMessageBox::AcceptRole;
        made.append(box.addButton(buttons[i], role));
    }
    // When `safe` is outside the list, no button is set as the default or the Esc button.
    if (safe >= 0 && safe < made.size()) {
        box.setDefaultButton(static_cast<QPushButton*>(made[safe]));
        box.setEscapeButton(made[safe]);
    }
    box.exec();
    const int chosen = int(made.indexOf(box.clickedButton()));
    // When no listed button was clicked, the answer is `safe`.
    return chosen < 0 ? safe : chosen;
}

// Accepting the dialog with an empty field returns an empty string, not nullopt. Only rejecting it
// gives nullopt.
std::optional<QString> QtPrompter::input(const QString& title, const QString& prompt,
                                         const QString& initial, bool secret) {
    QInputDialog dialog(parent());
    dialog.setWindowTitle(title);
    dialog.setLabelText(prompt);
    dialog.setTextValue(initial);
    if (secret) {
        // The password dialog's own buttons.
        dialog.setTextEchoMode(QLineEdit::Password);
        // The & in a caption makes the following letter the button's Alt shortcut.
        dialog.setOkButtonText(QStringLiteral("确认(&O)"));
        dialog.setCancelButtonText(QStringLiteral("取消(&C)"));
    }
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.textValue();
}

// Returns an empty string when the dialog is cancelled. The dialog is owned by the same window
// that parent() picks for the boxes.
QString QtPrompter::openFile(const QString& title, const QString& folder, const QString& filter) {
    return QFileDialog::getOpenFileName(parent(), title, folder, filter);
}

QString QtPrompter::saveFile(const QString& title, const QString& folder, const QString& filter) {
    return QFileDialog::getSaveFileName(parent(), title, folder, filter);
}

QString QtPrompter::pickFolder(const QString& prompt) {
    return QFileDialog::getExistingDirectory(parent(), prompt);
}
