#pragma once

#include <QList>
#include <QQueue>
#include <QStringList>
#include <optional>

#include "platform/Prompter.h"

// Records every message and dialog and answers from queues. An empty queue answers Ok (for
// messages, or the default answer with pressEnter), Cancel (for input boxes) and empty text (for file and folder dialogs).
class TestPrompter final : public Prompter {
public:
    struct Shown {
        QString text;
        QString title;
        Buttons buttons;
        // The answer Enter gives (Prompter::defaultAnswer, as the real boxes have it); none for
        // showCopyable().
        std::optional<Answer> defaultAnswer = std::nullopt;
        QString action;           // offer(): the caption of the action offered
        QString copyable;         // showCopyable(): the text offered for copying
        QObject* over = nullptr;  // the window it was shown over, when the caller named one
    };
    QList<Shown> messages;
    QStringList inputTitles;
    QList<QObject*> inputsOver;  // the window each input box was shown over
    QStringList saveProposals;   // the folder or file each save dialog started with

    QQueue<Answer> answers;
    // With no answer queued a message is answered Ok; with this set, as Enter would answer it
    // (its default button).
    bool pressEnter = false;
    QQueue<std::optional<QString>> inputs;
    QQueue<QString> openFiles, saveFiles, folders;

    Answer message(const QString& text, const QString& title, Buttons buttons, Icon icon) override;
    Answer ask(const QString& text, const QString& title, Buttons buttons, Answer safe) override;
    // Taken when the next answer is Ok or Yes (also when the queue is empty).
    bool offer(const QString& text, const QString& title, const QString& action) override;
    void showCopyable(const QString& text, const QString& title, const QString& copyable) override;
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
        inputsOver.clear();
    }

private:
    Answer next(const Shown& shown);
};
