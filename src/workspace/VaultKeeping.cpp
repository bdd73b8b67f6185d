#include "workspace/VaultKeeping.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "base/ProfileFile.h"
#include "store/Store.h"
#include "workspace/AccessPassword.h"

namespace vault {
namespace {

void step(const std::function<void(const char*)>& afterStep, const char* name) {
    if (afterStep) afterStep(name);
}

std::optional<QString> pendingPassword(const QString& configFile) {
    const QString stored = profile::read(configFile, kInitSection, kPendingPasswordKey);
    if (stored.isEmpty()) return std::nullopt;
    return decodeStoredPassword(stored, accessKey(configFile));
}

bool dropPending(const QString& configFile) {
    return profile::remove(configFile, kInitSection, kPendingPasswordKey);
}

bool opensWith(const QString& vaultPath, const QString& password) {
    return Table::deriveKey(vaultPath, password) != nullptr;
}

// A vault that cannot be used keeps its file under a free name beside the new one.
QString setAside(const QString& vaultPath) {
    const QFileInfo info(vaultPath);
    const QString base = info.completeBaseName() + QStringLiteral("_无法打开");
    for (int n = 1; n < 1000; ++n) {
        const QString name =
            base + (n == 1 ? QString() : QString::number(n)) + QStringLiteral(".") + info.suffix();
        const QString target = info.absolutePath() + u'/' + name;
        if (QFileInfo::exists(target)) continue;
        return QFile::rename(vaultPath, target) ? target : QString();
    }
    return {};
}

}  // namespace

ChangeResult changeAccessPassword(const QString& configFile, const QString& vaultPath,
                                  const QString& newPassword,
                                  const std::function<void(const char*)>& afterStep) {
    ChangeResult result;
    if (!storable(newPassword)) {
        result.message = QStringLiteral("新密码含有无法保存的字符，请换用其他字符。");
        return result;
    }
    settlePendingChange(configFile, vaultPath);
    const std::optional<QString> old = readAccessPassword(configFile);
    if (!old) {
        result.message = QStringLiteral("无法读取当前的访问密码，密码没有修改。");
        return result;
    }
    QString error;
    auto table = Table::open(vaultPath, *old, &error);
    if (!table || !table->isProtected()) {
        result.message = QStringLiteral("密码箱无法用原密码打开，密码没有修改。\n%1").arg(error);
        return result;
    }
    if (!table->readAll() || table->isDamaged()) {
        result.message =
            QStringLiteral("密码箱数据库有无法解密的内容（文件已损坏），密码没有修改。");
        return result;
    }
    if (!profile::write(configFile, kInitSection, kPendingPasswordKey,
                        encodeStoredPassword(newPassword, accessKey(configFile)))) {
        result.message = QStringLiteral("无法写入配置文件，密码没有修改。");
        return result;
    }
    step(afterStep, "pending");
    if (!table->setPassword(newPassword)) {
        dropPending(configFile);
        result.message = QStringLiteral("密码箱无法改用新密码，密码没有修改。");
        return result;
    }
    table.reset();
    step(afterStep, "vault");
    if (!writeAccessPassword(configFile, newPassword)) {
        // The pending value stays: the next start completes the change.
        result.message =
            QStringLiteral("新密码已用于密码箱，但无法写入配置文件；下次启动时会补写。");
        return result;
    }
    step(afterStep, "configuration");
    dropPending(configFile);
    result.ok = true;
    return result;
}

void settlePendingChange(const QString& configFile, const QString& vaultPath) {
    if (profile::read(configFile, kInitSection, kPendingPasswordKey).isEmpty()) return;
    const std::optional<QString> current = readAccessPassword(configFile);
    if (current && opensWith(vaultPath, *current)) {
        dropPending(configFile);
        return;
    }
    const std::optional<QString> pending = pendingPassword(configFile);
    if (pending && opensWith(vaultPath, *pending) && writeAccessPassword(configFile, *pending))
        dropPending(configFile);
    // Neither opens it: ensureVault deals with the vault as it is.
}

QString ensureVault(const QString& configFile, const QString& vaultPath) {
    settlePendingChange(configFile, vaultPath);
    const std::optional<QString> stored = readAccessPassword(configFile);
    const QString initial = initialAccessPassword(configFile);
    const auto resetToInitial = [&] { writeAccessPassword(configFile, initial); };

    if (!QFileInfo::exists(vaultPath)) {
        // A vault made anew starts with the initial password, in the table and the configuration.
        QDir().mkpath(QFileInfo(vaultPath).absolutePath());
        if (Table::createProtected(vaultPath, schemas::vault(), initial)) resetToInitial();
        return {};
    }

    switch (Table::protectionOf(vaultPath)) {
        case Table::ProtectionState::Protected:
            // Opening it to prove the stored password would cost a key derivation at every start;
            // the vault page reports a mismatch when it happens.
            if (stored) return {};
            if (opensWith(vaultPath, initial)) {
                resetToInitial();
                return {};
            }
            // The stored password is lost, but the vault may still open with the one the user
            // knows: it stays as it is, and the vault page takes the password typed there.
            return QStringLiteral(
                "配置文件中保存的访问密码已损坏。密码箱没有改动：打开密码箱时请输入你的访问密码，"
                "程序会用它修复配置。");
        case Table::ProtectionState::Plain: {
            if (stored) {
                // The vault was protected with the stored password: a vault without protection is
                // not that one (replaced, or its protection stripped) and is not taken as the
                // user's.
                return replaceVault(
                    configFile, vaultPath,
                    QStringLiteral("密码箱数据库没有密码保护，不是程序建立的密码箱"));
            }
            // Made by an earlier version whose set-up was cut short before it protected the vault:
            // protected now with the password the program will ask for.
            auto table = Table::open(vaultPath);
            const int entries = table ? table->count() : 0;
            if (table && table->setPassword(initial)) {
                table.reset();
                resetToInitial();
                if (entries == 0) return {};
                return QStringLiteral(
                           "密码箱数据库没有密码保护，已用初始访问密码 %1 重新加密。"
                           "请在“系统设置”中修改访问密码。")
                    .arg(initial);
            }
            break;
        }
        case Table::ProtectionState::Unreadable:
            break;
    }

    return renewVault(configFile, vaultPath);
}

QString renewVault(const QString& configFile, const QString& vaultPath) {
    return replaceVault(configFile, vaultPath, QStringLiteral("密码箱数据库无法用访问密码打开"));
}

QString replaceVault(const QString& configFile, const QString& vaultPath, const QString& why) {
    const QString lost = setAside(vaultPath);
    if (lost.isEmpty()) {
        return QStringLiteral("%1（“%2”），也无法另存，请检查该文件。")
            .arg(why, QDir::toNativeSeparators(vaultPath));
    }
    const std::optional<QString> stored = readAccessPassword(configFile);
    const QString initial = initialAccessPassword(configFile);
    if (!Table::createProtected(vaultPath, schemas::vault(), stored.value_or(initial))) {
        return QStringLiteral("%1，已另存为“%2”，但无法建立新的密码箱。")
            .arg(why, QDir::toNativeSeparators(lost));
    }
    if (stored) {
        return QStringLiteral("%1，已另存为“%2”，并建立了新的密码箱。")
            .arg(why, QDir::toNativeSeparators(lost));
    }
    writeAccessPassword(configFile, initial);
    return QStringLiteral("%1，已另存为“%2”，并建立了新的密码箱，访问密码为初始密码 %3。")
        .arg(why, QDir::toNativeSeparators(lost), initial);
}

SalvageResult salvageVault(const QString& vaultPath, const QList<Record>& readable,
                           const QString& password) {
    SalvageResult result;
    QList<Record> kept;
    kept.reserve(readable.size());
    for (Record r : readable) {
        for (QVariant& v : r)
            if (!v.isValid()) v = QString();
        kept.append(std::move(r));
    }
    // Built beside the damaged file first: the damaged one is only set aside once every readable
    // entry is safe in its successor.
    const QString fresh = vaultPath + QStringLiteral(".new");
    QFile::remove(fresh);
    QString error;
    if (!Table::createProtected(fresh, schemas::vault(), password, &error)) {
        result.message = QStringLiteral("无法建立新的密码箱，原文件没有改动。\n%1").arg(error);
        return result;
    }
    {
        auto table = Table::open(fresh, password, &error);
        if (!table || !table->appendMany(kept)) {
            table.reset();
            QFile::remove(fresh);
            result.message = QStringLiteral("无法写入新的密码箱，原文件没有改动。\n%1").arg(error);
            return result;
        }
    }
    const QString aside = setAside(vaultPath);
    if (aside.isEmpty() || !QFile::rename(fresh, vaultPath)) {
        if (!aside.isEmpty()) QFile::rename(aside, vaultPath);
        QFile::remove(fresh);
        result.message = QStringLiteral("无法另存损坏的密码箱数据库，原文件没有改动。");
        return result;
    }
    result.ok = true;
    result.message =
        QStringLiteral("已把能读出的 %1 条帐号密码转存到新的密码箱。损坏的原文件另存为“%2”。")
            .arg(kept.size())
            .arg(QDir::toNativeSeparators(aside));
    return result;
}

bool adoptVaultPassword(const QString& vaultPath, const QString& vaultPassword,
                        const QString& accessPassword) {
    auto table = Table::open(vaultPath, vaultPassword);
    return table && table->isProtected() && table->setPassword(accessPassword);
}

}  // namespace vault
