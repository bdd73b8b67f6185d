#pragma once

#include <memory>
#include <optional>

#include "frame/ResidentPage.h"
#include "store/Store.h"

class ClipboardKeeper;
class ClipboardText;
class QComboBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QTreeWidget;
struct AppContext;

// "密码箱", the resident window's vault page. It shows nothing until the access password is typed;
// the key derived from it then serves every operation while the page stays open, and is dropped
// (with everything shown) when the page is left.
class VaultPage : public ResidentPage {
    Q_OBJECT
public:
    explicit VaultPage(AppContext& context, QWidget* parent = nullptr);
    ~VaultPage() override;

    void pageShown() override;  // Enter page: asks for the access password
    void pageLeft() override;   // locks

    void setClipboard(ClipboardText& clipboard);
    ClipboardKeeper& clipboardKeeper() const { return *m_keeper; }
    bool isUnlocked() const { return m_key != nullptr; }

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
    void leaveWithMessage(const QString& text);
    bool fillList();
    std::unique_ptr<Table> openVault();
    std::optional<QList<Record>> readEntries();
    Record inputValues() const;
    // The boxes' values, or nothing once the user was told which one does not fit its field.
    std::optional<Record> fittingInputValues();
    int selectedRow() const;
    void clearInputs(bool withMobile);

    AppContext& m_context;
    ClipboardKeeper* m_keeper;
    std::unique_ptr<TableKey> m_key;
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
