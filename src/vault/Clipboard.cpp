#include "vault/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTimer>

#include "platform/Clock.h"
#include "vault/SecretText.h"

QString SystemClipboard::text() const {
    return QGuiApplication::clipboard()->text();
}

void SystemClipboard::setText(const QString& text) {
    QGuiApplication::clipboard()->setText(text);
}

void SystemClipboard::clear() {
    QGuiApplication::clipboard()->clear();
}

QString SystemClipboard::selectionText() const {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard->supportsSelection() || !clipboard->ownsSelection()) return {};
    return clipboard->text(QClipboard::Selection);
}

void SystemClipboard::clearSelection() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard->supportsSelection() && clipboard->ownsSelection())
        clipboard->clear(QClipboard::Selection);
}

SystemClipboard& SystemClipboard::instance() {
    static SystemClipboard clipboard;
    return clipboard;
}

ClipboardKeeper::ClipboardKeeper(ClipboardText& clipboard, Clock& clock, QObject* parent)
    : QObject(parent), m_clipboard(&clipboard), m_clock(clock), m_timer(new QTimer(this)) {
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &ClipboardKeeper::check);
}

void ClipboardKeeper::put(const QString& text) {
    clearNow();
    // A copy of our own: it is overwritten when it leaves, and the caller's text (often shared
    // with a line edit on screen) must not be.
    m_value = QString(text.constData(), text.size());
    m_clipboard->setText(m_value);
    m_putAt = m_clock.now();
    m_waiting = true;
    m_timer->start();
}

void ClipboardKeeper::check() {
    if (!m_waiting) return;
    const QDateTime now = m_clock.now();
    // A clock set back leaves the value no longer than the delay from now.
    if (now < m_putAt) m_putAt = now;
    if (m_putAt.secsTo(now) < kClearAfterSeconds) return;
    clearNow();
}

void ClipboardKeeper::clearNow() {
    if (!m_waiting) return;
    if (m_clipboard->text() == m_value) m_clipboard->clear();
    // A paste target may have selected what was pasted into a field of ours.
    if (m_clipboard->selectionText() == m_value) m_clipboard->clearSelection();
    secret::wipe(m_value);
    m_value.clear();
    m_waiting = false;
    m_timer->stop();
}
