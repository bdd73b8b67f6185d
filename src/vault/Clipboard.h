#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

class Clock;
class QTimer;

// The clipboard as the vault pages use it; tests put their own in its place. The selection is
// X11's primary selection, which a line edit fills with whatever is selected in it: the text of
// the selection the program itself made, empty where there is none of ours.
class ClipboardText {
public:
    virtual ~ClipboardText() = default;
    virtual QString text() const = 0;
    virtual void setText(const QString& text) = 0;
    virtual void clear() = 0;
    virtual QString selectionText() const = 0;
    virtual void clearSelection() = 0;
};

// The desktop's clipboard.
class SystemClipboard final : public ClipboardText {
public:
    QString text() const override;
    void setText(const QString& text) override;
    void clear() override;
    QString selectionText() const override;
    void clearSelection() override;
    static SystemClipboard& instance();
};

// Puts a secret on the clipboard and takes it off again once it has been there for
// kClearAfterSeconds, unless the user has copied something else meanwhile (that is theirs).
class ClipboardKeeper : public QObject {
    Q_OBJECT
public:
    static constexpr int kClearAfterSeconds = 20;

    ClipboardKeeper(ClipboardText& clipboard, Clock& clock, QObject* parent = nullptr);

    void setClipboard(ClipboardText& clipboard) { m_clipboard = &clipboard; }
    ClipboardText& clipboard() const { return *m_clipboard; }

    void put(const QString& text);
    // Run every second while a value waits; tests call it after moving their clock.
    void check();
    // The vault locks: a value still waiting leaves the clipboard and the selection now.
    void clearNow();

private:
    ClipboardText* m_clipboard;
    Clock& m_clock;
    QTimer* m_timer;
    QString m_value;
    QDateTime m_putAt;
    bool m_waiting = false;
};
