/*
 * Message-style calls append a Shown to messages and answer through next(); input and file dialogs
 * pop their own queues, falling back to Cancel (nullopt) or empty text when the queue is empty.
 */
#include "TestPrompter.h"

// A queued answer always wins; with none, pressEnter uses the recorded default button if there is
// one, and everything else answers Ok.
Prompter::Answer TestPrompter::next(const Shown& shown) {
    if (!answers.isEmpty()) return answers.dequeue();
    return pressEnter && shown.defaultAnswer ? *shown.defaultAnswer : Answer::Ok;
}

Prompter::Answer TestPrompter::message(const QString& text, const QString& title, Buttons buttons,
                                       Icon icon) {
    messages.append({text, title, buttons, defaultAnswer(buttons, icon), {}, {}, over()});
    return next(messages.last());
}

Prompter::Answer TestPrompter::ask(const QString& text, const QString& title, Buttons buttons,
                                   Answer safe) {
    messages.append(
        {text, title, buttons, defaultAnswer(buttons, Icon::Question, safe), {}, {}, over()});
    return next(messages.last());
}

bool TestPrompter::offer(const QString& text, const QString& title, const QString& action) {
    // Skips next(), so pressEnter has no effect here, and records no over window.
    messages.append({text, title, Buttons::OkCancel, Answer::Ok, action, {}});
    const Answer a = answers.isEmpty() ? Answer::Ok : answers.dequeue();
    return a == Answer::Ok || a == Answer::Yes;
}

void TestPrompter::showCopyable(const QString& text, const QString& title,
                                const QString& copyable) {
    messages.append({text, title, Buttons::Ok, std::nullopt, {}, copyable});
}

std::optional<QString> TestPrompter::input(const QString& title, const QString&, const QString&,
                                           bool) {
    inputTitles << title;
    inputsOver << over();
    // Enqueuing std::nullopt lets a test cancel one box before later queued inputs are answered.
    return inputs.isEmpty() ? std::nullopt : inputs.dequeue();
}

QString TestPrompter::openFile(const QString&, const QString&, const QString&) {
    return openFiles.isEmpty() ? QString() : openFiles.dequeue();
}

QString TestPrompter::saveFile(const QString&, const QString& folder, const QString&) {
    // Records the starting folder even when no file is queued.
    saveProposals << folder;
    return saveFiles.isEmpty() ? QString() : saveFiles.dequeue();
}

QString TestPrompter::pickFolder(const QString&) {
    return folders.isEmpty() ? QString() : folders.dequeue();
}
