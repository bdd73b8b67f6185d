#include "appearance/SettingsPage.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "frame/ProgramIcon.h"

namespace {
QLabel* textLabel(const QString& text, const QString& name, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}
}  // namespace

SettingsPage::SettingsPage(AppContext& context, MainState& state, QWidget* parent)
    : MainPage(parent), m_context(context), m_state(state) {
    auto* columns = new QHBoxLayout(this);
    columns->setContentsMargins(12, 12, 12, 12);
    columns->setSpacing(16);

    // Left: what the user changes.
    auto* left = new QVBoxLayout;
    left->setSpacing(12);
    m_passwordGroup = new QGroupBox(QStringLiteral("修改密码："), this);
    m_passwordGroup->setObjectName(QStringLiteral("分组框_密码"));
    m_passwordGroup->setMinimumHeight(120);
    new QGridLayout(m_passwordGroup);
    left->addWidget(m_passwordGroup);

    m_skinRow = new QHBoxLayout;
    left->addLayout(m_skinRow);

    m_optionsRow = new QHBoxLayout;
    m_optionsRow->addStretch(1);
    m_showResident = new QPushButton(QStringLiteral("显示课表"), this);
    m_showResident->setObjectName(QStringLiteral("系统设置_超级按钮_打开常驻窗口"));
    m_showResident->setToolTip(QStringLiteral("重新打开已关闭的课表窗口"));
    m_optionsRow->addWidget(m_showResident);
    m_exit = new QPushButton(QStringLiteral("退出程序"), this);
    m_exit->setObjectName(QStringLiteral("系统设置_按钮_退出程序"));
    m_exit->setVisible(false);
    m_optionsRow->addWidget(m_exit);
    left->addLayout(m_optionsRow);
    left->addStretch(1);

    // Right: the fixed texts and pictures.
    auto* right = new QVBoxLayout;
    right->setSpacing(10);
    auto* pictures = new QHBoxLayout;
    for (int i = 0; i < 2; ++i) {
        auto* picture = new QLabel(this);
        picture->setObjectName(QStringLiteral("系统设置_图片%1").arg(i + 1));
        picture->setPixmap(programIcon().pixmap(i == 0 ? 64 : 32));
        pictures->addWidget(picture, 0, Qt::AlignLeft | Qt::AlignBottom);
    }
    pictures->addStretch(1);
    right->addLayout(pictures);
    right->addWidget(textLabel(
        QStringLiteral(
            "使用说明：\n"
            "· 关闭主窗口时程序并不退出，而是隐藏到托盘；双击托盘图标或按 Ctrl+Q 可重新显示。\n"
            "· 右击托盘图标：显示程序、关闭课表窗口、退出程序。\n"
            "· 课表窗口被关闭后，点击本页的“显示课表”可重新打开。"),
        QStringLiteral("系统设置_标签_使用说明"), this));
    right->addWidget(textLabel(
        QStringLiteral("Zevrin2.1 是为班主任准备的工具箱：常用文件、学生花名册、请假登记、"
                       "备课课件、课表与作息、备忘提醒、加班记录和密码箱。"
                       "所有数据都保存在本机。"),
        QStringLiteral("系统设置_标签_程序说明"), this));
    right->addWidget(textLabel(QStringLiteral("愿每一位班主任都能少些琐碎，多些从容。"),
                               QStringLiteral("系统设置_标签_作者"), this));
    right->addStretch(1);

    columns->addLayout(left, 3);
    columns->addLayout(right, 2);

    connect(m_showResident, &QPushButton::clicked, this,
            &SettingsPage::reopenResidentWindowRequested);
    connect(m_exit, &QPushButton::clicked, this, &SettingsPage::exitRequested);
}

void SettingsPage::setExitButtonVisible(bool visible) {
    m_exit->setVisible(visible);
}
