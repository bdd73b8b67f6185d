/*
 * Builds the modal, fixed-size "添加选项卡" window with a label, an edit box and two buttons. "添加"
 * calls tryAdd, which hands the typed text to the add function given at construction. Only a true
 * answer from that function closes the window as accepted. "取消" rejects the window without ever
 * calling the function.
 */
#include "mytools/AddTabDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

AddTabDialog::AddTabDialog(AddFn add, QWidget* parent)
    : QDialog(parent), m_add(std::move(add)), m_edit(new QLineEdit(this)) {
    setObjectName(QStringLiteral("添加选项卡"));
    setWindowTitle(QStringLiteral("添加选项卡"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setModal(true);
    setFixedSize(292, 122);

    auto* label = new QLabel(QStringLiteral("请输入新建选项卡的名称：（最大长度14个字符）"), this);
    label->setObjectName(QStringLiteral("添加子夹名称_标签"));
    m_edit->setObjectName(QStringLiteral("编辑框1"));
    // The limit is kMaxNameLength (14), the same length the label states, so a longer name cannot
    // be typed at all.
    m_edit->setMaxLength(kMaxNameLength);

    auto* addButton = new QPushButton(QStringLiteral("添加"), this);
    addButton->setObjectName(QStringLiteral("添加子夹_按钮"));
    // As the default button, 添加 is also pressed by Enter in the edit box.
    addButton->setDefault(true);
    auto* cancelButton = new QPushButton(QStringLiteral("取消"), this);
    cancelButton->setObjectName(QStringLiteral("取消添加子夹_按钮"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(addButton);
    buttons->addWidget(cancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_edit);
    layout->addLayout(buttons);

    connect(addButton, &QPushButton::clicked, this, &AddTabDialog::tryAdd);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

void AddTabDialog::tryAdd() {
    if (m_add && m_add(m_edit->text())) {
        accept();
    } else {
        m_edit->setFocus();
        m_edit->selectAll();
    }
}
