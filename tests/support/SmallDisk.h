#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#ifdef Q_OS_LINUX
#include <sys/mount.h>
#endif

// A tiny file system (tmpfs) mounted on an existing folder, to run a save into a full disk. Needs
// the right to mount (root, or a user namespace); where that is missing, mounted() is false and
// why() says so for QSKIP. Unmounted when it goes out of scope.
class SmallDisk {
public:
    explicit SmallDisk(const QString& folder, int kilobytes = 64) : m_folder(folder) {
#ifdef Q_OS_LINUX
        QDir().mkpath(folder);
        const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k,mode=0700";
        if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0,
                    options.constData()) == 0) {
            m_mounted = true;
        } else {
            m_why = QStringLiteral("cannot mount a small tmpfs here (needs root): ") +
                    QString::fromLocal8Bit(strerror(errno));
        }
#else
        m_why = QStringLiteral("a small tmpfs needs Linux");
#endif
    }
    ~SmallDisk() {
#ifdef Q_OS_LINUX
        if (m_mounted) ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
#endif
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return m_mounted; }
    QByteArray why() const { return m_why.toLocal8Bit(); }

    // Takes every byte that is left, with a file of its own.
    void fill() const {
        QFile filler(m_folder + QStringLiteral("/.filler"));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return;
        const QByteArray block(4096, 'f');
        while (filler.write(block) == block.size()) {
        }
        const QByteArray byte(1, 'f');
        while (filler.write(byte) == 1) {
        }
    }

private:
    QString m_folder;
    bool m_mounted = false;
    QString m_why;
};
