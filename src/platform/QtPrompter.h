/*
 * Implements the Prompter interface with Qt dialogs, declaring one override for each kind of
 * prompt: messages, questions, offers, copyable text, button choices, text input, and file and
 * folder pickers. Each returns the user's reply in the interface's own types: an Answer, a bool, a
 * button index, an optional string or a path.
 */
#pragma once

#include "platform/Prompter.h"

// A forward declaration is enough here because parent() only returns a pointer.
class QWidget;

// Real dialogs, parented to the active window so they stay in front of it.
class QtPrompter final : public Prompter {
public:
    Answer message(const QString& text, const QString& title, Buttons buttons, Icon icon) override;
    Answer ask(const QString& text, const QString& title, Buttons buttons, Answer safe) override;
    bool offer(const QString& text, const QString& title, const QString& action) override;
    void showCopyable(const QString& text, const QString& title, const QString& copyable) override;
    int choose(const QString& text, const QString& title, const QStringList& buttons,
               int safe) override;
    std::optional<QString> input(const QString& title, const QString& prompt,
                                 const QString& initial, bool secret) override;
    QString openFile(const QString& title, const QString& folder, const QString& filter) override;
    QString saveFile(const QString& title, const QString& folder, const QString& filter) override;
    QString pickFolder(const QString& prompt) override;

private:
    QWidget* parent() const;
    // The safe answer is optional, so one helper can serve callers that pass one and callers that
    // do not.
    Answer show(const QString& text, const QString& title, Buttons buttons, Icon icon,
                std::optional<Answer> safe);
};
