#pragma once

#include <QString>
#include <functional>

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
// able to open it. A table without protection is protected with the stored password; one that
// cannot be used is kept under another name beside a new vault. Empty text when all is well or
// nothing the user needs to know happened; otherwise a message for the user.
QString ensureVault(const QString& configFile, const QString& vaultPath);

// The way out of a vault that the access password does not open: its file is kept under another
// name beside a new, empty vault protected with the access password. Gives the message for the
// user (where the old file is, or why nothing could be done).
QString renewVault(const QString& configFile, const QString& vaultPath);

}  // namespace vault
