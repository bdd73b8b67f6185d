#include "platform/QtPrompter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

QWidget* QtPrompter::parent() {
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

Prompter::Answer QtPrompter::show(const QString& text, const QString& title, Buttons buttons,
                                  Icon icon, std::optional<Answer> defaultAnswer) {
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
    for (const auto& [which, caption] : captions)
        if (QAbstractButton* button = box.button(which)) button->setText(caption);
    // A warning asks before something that cannot be undone: Enter, pressed out of habit, must
    // not be the answer that goes ahead.
    if (icon == Icon::Warning && buttons != Buttons::Ok)
        box.setDefaultButton(buttons == Buttons::OkCancel ? QMessageBox::Cancel : QMessageBox::No);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    if (defaultAnswer) {
        static const QMessageBox::StandardButton byAnswer[] = {
            QMessageBox::Ok, QMessageBox::Cancel, QMessageBox::Yes, QMessageBox::No};
        const QMessageBox::StandardButton b = byAnswer[int(*defaultAnswer)];
        if (sb.testFlag(b)) box.setDefaultButton(b);
    }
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

std::optional<QString> QtPrompter::input(const QString& title, const QString& prompt,
                                         const QString& initial, bool secret) {
    QInputDialog dialog(parent());
    dialog.setWindowTitle(title);
    dialog.setLabelText(prompt);
    dialog.setTextValue(initial);
    if (secret) {
        // The password dialog's own buttons.
        dialog.setTextEchoMode(QLineEdit::Password);
        dialog.setOkButtonText(QStringLiteral("确认(&O)"));
        dialog.setCancelButtonText(QStringLiteral("取消(&C)"));
    }
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.textValue();
}

QString QtPrompter::openFile(const QString& title, const QString& folder, const QString& filter) {
    return QFileDialog::getOpenFileName(parent(), title, folder, filter);
}

QString QtPrompter::saveFile(const QString& title, const QString& folder, const QString& filter) {
    return QFileDialog::getSaveFileName(parent(), title, folder, filter);
}

QString QtPrompter::pickFolder(const QString& prompt) {
    return QFileDialog::getExistingDirectory(parent(), prompt);
}
