#pragma once

#include <QList>
#include <QQueue>
#include <QStringList>
#include <optional>

#include "platform/Prompter.h"

// Records every message and dialog and answers from queues. An empty queue answers Ok (for
// messages), Cancel (for input boxes) and empty text (for file and folder dialogs).
class TestPrompter final : public Prompter {
public:
    struct Shown {
        QString text;
        QString title;
        Buttons buttons;
        std::optional<Answer> defaultAnswer = std::nullopt;  // the default button, when one is set
    };
    QList<Shown> messages;
    QStringList inputTitles;
    QStringList saveProposals;  // the folder or file each save dialog started with

    QQueue<Answer> answers;
    QQueue<std::optional<QString>> inputs;
    QQueue<QString> openFiles, saveFiles, folders;

    Answer message(const QString& text, const QString& title, Buttons buttons, Icon icon) override;
    Answer ask(const QString& text, const QString& title, Buttons buttons, Answer safe) override;
    std::optional<QString> input(const QString& title, const QString& prompt,
                                 const QString& initial, bool secret) override;
    QString openFile(const QString& title, const QString& folder, const QString& filter) override;
    QString saveFile(const QString& title, const QString& folder, const QString& filter) override;
    QString pickFolder(const QString& prompt) override;

    QString lastText() const { return messages.isEmpty() ? QString() : messages.last().text; }
    QString lastTitle() const { return messages.isEmpty() ? QString() : messages.last().title; }
    void reset() {
        messages.clear();
        inputTitles.clear();
    }
};
