#include "vault/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTimer>

#include "platform/Clock.h"

QString SystemClipboard::text() const {
    return QGuiApplication::clipboard()->text();
}

void SystemClipboard::setText(const QString& text) {
    QGuiApplication::clipboard()->setText(text);
}

void SystemClipboard::clear() {
    QGuiApplication::clipboard()->clear();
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
    m_clipboard->setText(text);
    m_value = text;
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
    if (m_clipboard->text() == m_value) m_clipboard->clear();
    m_value.fill(QChar(0));
    m_value.clear();
    m_waiting = false;
    m_timer->stop();
}
