#pragma once

#include <QDialog>
#include <functional>

class QLineEdit;

// The window "添加选项卡": one edit box for the new tab's name. "添加" hands the text to the add
// operation, which answers whether the window may close; "取消" closes it without change.
class AddTabDialog : public QDialog {
    Q_OBJECT
public:
    using AddFn = std::function<bool(const QString& name)>;
    explicit AddTabDialog(AddFn add, QWidget* parent = nullptr);

    static constexpr int kMaxNameLength = 14;

private:
    void tryAdd();

    AddFn m_add;
    QLineEdit* m_edit;
};
