#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class QObject;

// Everything the program asks of the user goes through a Prompter: message boxes, input boxes and
// the file and folder dialogs. The Qt one shows real dialogs; tests record and answer from a queue.
class Prompter {
public:
    enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };
    enum class Answer { Ok, Cancel, Yes, No };
    enum class Icon { None, Information, Question, Warning, Error };

    static inline const QString kDefaultTitle = QStringLiteral("信息：");

    virtual ~Prompter() = default;

    // The answer a box gives to Enter, its default button: `safe` when the caller named one of
    // its buttons; for a warning (it asks before something that cannot be undone) the answer
    // that holds back; otherwise the first button. Every Prompter follows this one rule.
    static Answer defaultAnswer(Buttons buttons, Icon icon,
                                std::optional<Answer> safe = std::nullopt) {
        const bool hasCancel = buttons != Buttons::Ok && buttons != Buttons::YesNo;
        const bool hasYesNo = buttons == Buttons::YesNo || buttons == Buttons::YesNoCancel;
        if (safe) {
            switch (*safe) {
                case Answer::Ok:
                    if (!hasYesNo) return Answer::Ok;
                    break;
                case Answer::Cancel:
                    if (hasCancel) return Answer::Cancel;
                    break;
                case Answer::Yes:
                case Answer::No:
                    if (hasYesNo) return *safe;
                    break;
            }
        }
        if (buttons == Buttons::Ok) return Answer::Ok;
        if (icon == Icon::Warning)
            return buttons == Buttons::OkCancel ? Answer::Cancel : Answer::No;
        return hasYesNo ? Answer::Yes : Answer::Ok;
    }

    virtual Answer message(const QString& text, const QString& title = kDefaultTitle,
                           Buttons buttons = Buttons::Ok, Icon icon = Icon::Information) = 0;

    // A question whose default button (Enter, a hasty click) is the safe answer `safe`: for
    // questions whose other answer cannot be undone. Without an override it is a plain message.
    virtual Answer ask(const QString& text, const QString& title, Buttons buttons, Answer safe) {
        (void)safe;
        return message(text, title, buttons, Icon::Question);
    }

    // A message that offers one harmless action besides closing it: a button captioned `action`,
    // which is also the default. True when the user took it.
    virtual bool offer(const QString& text, const QString& title, const QString& action) = 0;

    // A message with `copyable` (a full path, say) in a read-only box from which it can be
    // selected and copied.
    virtual void showCopyable(const QString& text, const QString& title,
                              const QString& copyable) = 0;

    // A question answered with buttons of its own captions ("退出程序", "取消"); `safe` is the
    // index of the default button, which is also the answer when the box is closed. Returns the
    // index of the button chosen. Without an override: OK for the first button, Cancel for the
    // second.
    virtual int choose(const QString& text, const QString& title, const QStringList& buttons,
                       int safe) {
        const Answer a =
            ask(text, title, Buttons::OkCancel, safe == 0 ? Answer::Ok : Answer::Cancel);
        return a == Answer::Ok ? 0 : 1;
    }

    // Input box: nullopt when cancelled.
    virtual std::optional<QString> input(const QString& title, const QString& prompt,
                                         const QString& initial = {}, bool secret = false) = 0;

    // File dialogs: empty text when cancelled.
    virtual QString openFile(const QString& title, const QString& folder,
                             const QString& filter) = 0;
    virtual QString saveFile(const QString& title, const QString& folder,
                             const QString& filter) = 0;
    virtual QString pickFolder(const QString& prompt) = 0;

    // Dialogs shown while an Over lives belong to `window` (a widget: its window) rather than to
    // whichever window is active: a page of the resident window asks over the resident window
    // even while the main window has the focus.
    class Over {
    public:
        Over(Prompter& prompter, QObject* window)
            : m_prompter(prompter), m_previous(prompter.m_over) {
            prompter.m_over = window;
        }
        ~Over() { m_prompter.m_over = m_previous; }
        Over(const Over&) = delete;
        Over& operator=(const Over&) = delete;

    private:
        Prompter& m_prompter;
        QObject* m_previous;
    };
    QObject* over() const { return m_over; }

    // Convenience: true only for OK or Yes, the answers that let an operation proceed.
    bool confirm(const QString& text, const QString& title = kDefaultTitle,
                 Buttons buttons = Buttons::OkCancel) {
        const Answer a = message(text, title, buttons, Icon::Question);
        return a == Answer::Ok || a == Answer::Yes;
    }

private:
    QObject* m_over = nullptr;
};
