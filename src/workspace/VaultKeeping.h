#pragma once

#include <QString>
#include <functional>

#include "store/Store.h"

// The access password and the vault table change together. The two live in different files, so a
// change goes through a pending value in the configuration file: whichever step a crash cuts, the
// next start (or the next change) finds a state the vault opens from and completes or undoes it.
namespace vault {

struct ChangeResult {
    bool ok = false;
    QString message;  // why nothing changed (shown to the user)
};

// "立即生效": re-keys the vault table at `vaultPath` from the current access password to
// `newPassword` and writes the configuration value. When the vault does not open with the current
// password (or holds damaged values), nothing changes. `afterStep` runs after each write
// ("pending", "vault", "configuration"); it exists for tests that cut the change short.
ChangeResult changeAccessPassword(const QString& configFile, const QString& vaultPath,
                                  const QString& newPassword,
                                  const std::function<void(const char* step)>& afterStep = {});

// A change cut short: completed when the vault already has the new password, else undone.
void settlePendingChange(const QString& configFile, const QString& vaultPath);

// What the personal tree needs of the vault: the table, protected, with the stored access password
// able to open it. A table without protection is set aside when the stored password says it was
// protected; one that cannot be used is kept under another name beside a new vault. A vault is
// never replaced while it may still open with a password the user knows (a lost stored value):
// the vault page then takes the password typed there. Empty text when all is well or nothing the
// user needs to know happened; otherwise a message for the user.
QString ensureVault(const QString& configFile, const QString& vaultPath);

// The way out of a vault that the access password does not open: its file is kept under another
// name beside a new, empty vault protected with the access password. Gives the message for the
// user (where the old file is, or why nothing could be done).
QString renewVault(const QString& configFile, const QString& vaultPath);
// The same, with `why` (the reason, a clause) at the head of the message.
QString replaceVault(const QString& configFile, const QString& vaultPath, const QString& why);

struct SalvageResult {
    bool ok = false;
    QString message;  // for the user: where the damaged file went, or why nothing changed
};
// The way out of a vault with values that do not decrypt: `readable` (from Table::readReadable,
// values that were lost given as invalid) goes into a new vault protected with `password`, and
// the damaged file is kept under another name. Nothing changes when any step fails.
SalvageResult salvageVault(const QString& vaultPath, const QList<Record>& readable,
                           const QString& password);

// A vault keyed to another password than the access password (a change cut short by an older
// version, a configuration restored from a copy): re-keyed to `accessPassword` when
// `vaultPassword` opens it.
bool adoptVaultPassword(const QString& vaultPath, const QString& vaultPassword,
                        const QString& accessPassword);

}  // namespace vault
