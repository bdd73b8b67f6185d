#pragma once

#include <memory>
#include <optional>

#include "frame/ResidentPage.h"
#include "store/Store.h"

class ClipboardKeeper;
class ClipboardText;
class CoreDumpGuard;
class QComboBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QTreeWidget;
struct AppContext;

// "密码箱", the resident window's vault page. It shows nothing until the access password is typed;
// the key derived from it then serves every operation while the page stays open, and is dropped
// (with everything shown, overwritten where Qt lets us reach it) when the page is left. While it
// is open the process leaves no core dump, and the fields never leave a value in the X11
// selection.
//
// A vault that does not simply open offers a way out that loses nothing: a stored access password
// that was lost is replaced by the typed one that opens the vault; a vault keyed to another
// password asks for it; a vault with values that no longer decrypt shows what it can (read-only,
// exportable) or moves it into a new vault, keeping the damaged file.
class VaultPage : public ResidentPage {
    Q_OBJECT
public:
    explicit VaultPage(AppContext& context, QWidget* parent = nullptr);
    ~VaultPage() override;

    void pageShown() override;  // Enter page: asks for the access password
    void pageLeft() override;   // locks
    // The access password was changed (on the settings page): an open vault locks at once, wipes
    // what it showed and the typed values, and goes back to "课表"; entering it again asks for the
    // new password.
    void accessPasswordChanged();

    void setClipboard(ClipboardText& clipboard);
    ClipboardKeeper& clipboardKeeper() const { return *m_keeper; }
    bool isUnlocked() const { return m_key != nullptr; }
    // Opened on a damaged vault without moving it: only what could be read, nothing written.
    bool isReadOnly() const { return m_readOnly; }

    static inline const QString kDialogTitle = QStringLiteral("密码输入");
    static inline const QString kDialogPrompt = QStringLiteral("请输入数据库访问密码：");

    // The operations, as the controls run them (row: list row from 0).
    void loadEntry(int row);
    void addEntry();
    void modifyEntry();
    void deleteEntry();
    enum class Copy { Account, LoginPassword, PaymentPassword };
    void copyValue(Copy which);
    void toggleShowPasswords();
    void exportAll();

    // One "*" per GBK byte.
    static QString masked(const QString& password);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void lock();
    void resetShow();
    // Asks for the access password and opens the vault; false when it stays locked. The page is
    // left when it returns false, except when it was left already (`*abandoned`).
    bool enter(bool* abandoned);
    bool openAnotherWay(const QString& typed, const std::optional<QString>& access,
                        const QString& error, bool* abandoned);
    bool openContents(const QString& typed);
    void offerRenewal(const QString& why);
    // The access password changed while the page was open: locked, and asked for the new one.
    void relock();
    void leaveWithMessage(const QString& text);
    bool refuseWhenReadOnly();
    void scheduleScrub();
    void scrubSelection();
    void wipeShown();
    void wipeList();
    bool fillList();
    std::unique_ptr<Table> openVault();
    // For a write: fields the vault's schema widened since the file was made are widened first.
    std::unique_ptr<Table> openVaultForWriting();
    std::optional<QList<Record>> readEntries();
    Record inputValues() const;
    // The boxes' values, or nothing once the user was told which one does not fit its field.
    std::optional<Record> fittingInputValues();
    int selectedRow() const;
    void clearInputs(bool withMobile);

    AppContext& m_context;
    ClipboardKeeper* m_keeper;
    std::unique_ptr<TableKey> m_key;
    std::unique_ptr<CoreDumpGuard> m_noCoreDumps;
    bool m_readOnly = false;
    bool m_scrubPending = false;
    quint64 m_visit =
        0;  // counts enterings and leavings: a late answer to an old dialog is ignored

    QWidget* m_content;
    QLineEdit* m_site;
    QLineEdit* m_account;
    QLineEdit* m_login;
    QLineEdit* m_payment;
    QComboBox* m_mobile;
    QLineEdit* m_remark;
    QPushButton* m_add;
    QPushButton* m_modify;
    QPushButton* m_show;
    QTreeWidget* m_list;
    QMenu* m_menu;
};
