#pragma once

#include <QWidget>

class ClipboardKeeper;
class ClipboardText;
class QLineEdit;
class QPushButton;
struct AppContext;

// The controls of the settings page's group "修改密码：": check the access password (or have it put
// on the clipboard with the recovery code), then set a new one. Locked until a check succeeds;
// every showing of the page locks it again and empties both boxes.
class AccessPasswordPanel : public QWidget {
    Q_OBJECT
public:
    explicit AccessPasswordPanel(AppContext& context, QWidget* parent = nullptr);

    void setClipboard(ClipboardText& clipboard);
    ClipboardKeeper& clipboardKeeper() const { return *m_keeper; }

    // The page was shown: both boxes empty, the change locked.
    void reset();
    void checkPassword();   // "核对密码"
    void changePassword();  // "立即生效"

signals:
    // The access password (and the vault's) is a new one now.
    void passwordChanged();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void setChangeEnabled(bool enabled);

    AppContext& m_context;
    ClipboardKeeper* m_keeper;
    QLineEdit* m_old;
    QLineEdit* m_new;
    QPushButton* m_check;
    QPushButton* m_showOld;
    QPushButton* m_apply;
    QPushButton* m_showNew;
};
