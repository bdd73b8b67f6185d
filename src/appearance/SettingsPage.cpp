#include "appearance/SettingsPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "appearance/HotKeySetting.h"
#include "appearance/SettingsPictures.h"
#include "appearance/SkinEngine.h"
#include "appearance/Skins.h"
#include "appearance/StartAtLogin.h"
#include "frame/AppContext.h"
#include "platform/Prompter.h"
#include "platform/Shell.h"
#include "workspace/AccessPassword.h"
#include "workspace/Workspace.h"

namespace {

constexpr int kPictureSize = 120;
const QString kNoKey = QStringLiteral("无");

// The three notes. They are set when the page is first shown: laying out a few hundred distinct
// Chinese characters loads their glyphs, which a start that never opens the page need not pay for.
// The usage note says how this desktop reaches the program: with or without a tray, with which
// global key or none, and the initial password this installation really uses.
QString noteText(int note, bool tray, const QString& hotKeyLine, const QString& initialPassword) {
    switch (note) {
        case 0:
            return QStringLiteral("使用说明：\n") +
                   (hotKeyLine.isEmpty() ? QString() : hotKeyLine + u'\n') +
                   (tray ? QStringLiteral("· 关闭窗口只是把它藏到托盘：双击托盘图标显示主窗口，"
                                          "右击托盘图标可以退出程序。\n")
                         : QStringLiteral("· 这个桌面没有托盘：再次启动程序就会显示主窗口；"
                                          "关闭最后一个窗口时会问是否退出程序，"
                                          "也可以点右下角的“退出程序”。\n")) +
                   QStringLiteral(
                       "· 把文件、文件夹或快捷方式拖到“我的工具”的列表上，就会复制到当前选项卡中；"
                       "拖到“备课管理”的课件列表上，就会放进当前选中的节。\n"
                       "· 拖动时按住 Ctrl 键，只建立快捷方式，不复制文件。\n"
                       "· 导入花名册前，请先点“下载模板”，按模板填好学生信息再导入。\n"
                       "· 密码箱的初始访问密码是 %1，请尽快在右边修改。")
                       .arg(initialPassword);
        case 1:
            return QStringLiteral(
                "关于 Zevrin2.1：\n"
                "为班主任准备的工具箱：常用文件、学生花名册与请假登记、备课课件，"
                "以及常驻桌面的课表作息、备忘提醒、加班记录和密码箱。"
                "配置和记录表保存在程序目录（便携版在程序旁边，安装版在你的用户数据目录），"
                "你的文件保存在工作目录，"
                "所有数据都只在这台电脑上。");
        default:
            return QStringLiteral("写给每一位班主任：愿这个小工具帮你少些琐碎，多些从容。");
    }
}

QLabel* textLabel(const QString& name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

QPushButton* button(const QString& caption, const QString& name, QWidget* parent) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

QGroupBox* pictureGroup(const QString& title, const QString& name, QLabel** picture,
                        const QString& pictureName, QWidget* parent) {
    auto* group = new QGroupBox(title, parent);
    group->setObjectName(name);
    auto* layout = new QVBoxLayout(group);
    *picture = new QLabel(group);
    (*picture)->setObjectName(pictureName);
    (*picture)->setFixedSize(kPictureSize, kPictureSize);
    layout->addWidget(*picture, 0, Qt::AlignCenter);
    return group;
}

void showConfigWriteFailure(Prompter& prompter, const QString& file) {
    prompter.message(
        QStringLiteral("无法写入配置文件“%1”，这次的设置没有保存。请检查磁盘空间和文件权限。")
            .arg(file),
        QStringLiteral("提示"), Prompter::Buttons::Ok, Prompter::Icon::Warning);
}

}  // namespace

SettingsPage::SettingsPage(AppContext& context, MainState& state, QWidget* parent)
    : MainPage(parent),
      m_context(context),
      m_state(state),
      m_programFileFolder(QCoreApplication::applicationDirPath()) {
    auto* columns = new QHBoxLayout(this);
    columns->setContentsMargins(6, 6, 6, 6);
    columns->setSpacing(8);

    // Left: the look, and what to know about the program.
    auto* left = new QGroupBox(QStringLiteral("设置"), this);
    left->setObjectName(QStringLiteral("设置_分组框"));
    left->setMinimumSize(300, 420);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setSpacing(10);

    auto* look = new QGroupBox(QStringLiteral("外观"), left);
    look->setObjectName(QStringLiteral("外观_分组框"));
    auto* lookRow = new QHBoxLayout(look);
    m_skinBox = new QComboBox(look);
    m_skinBox->setObjectName(QStringLiteral("系统设置_组合框_皮肤"));
    // The box's text is what "选择皮肤" takes, typed or picked; typing adds nothing to the list.
    m_skinBox->setEditable(true);
    m_skinBox->setInsertPolicy(QComboBox::NoInsert);
    m_skinBox->setMaxVisibleItems(16);
    // Sized by a length rather than by its 52 entries, which would otherwise all be laid out (and
    // their glyphs loaded) at start-up.
    m_skinBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_skinBox->setMinimumContentsLength(12);
    m_skinBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_chooseSkin =
        button(QStringLiteral("选择皮肤"), QStringLiteral("系统设置_超级按钮_确认外观设置"), look);
    lookRow->addWidget(m_skinBox, 1);
    lookRow->addWidget(m_chooseSkin);
    leftLayout->addWidget(look);

    // The global key, where it is the user's to choose (on Windows it is Ctrl+Q).
    auto* hotKey = new QGroupBox(QStringLiteral("全局热键"), left);
    hotKey->setObjectName(QStringLiteral("热键_分组框"));
    auto* hotKeyLayout = new QVBoxLayout(hotKey);
    auto* hotKeyRow = new QHBoxLayout;
    m_hotKeyEdit = new QKeySequenceEdit(hotKey);
    m_hotKeyEdit->setObjectName(QStringLiteral("系统设置_热键框_全局热键"));
    m_hotKeyEdit->setToolTip(QStringLiteral("点这里，再按下想用的组合键"));
    m_setHotKey =
        button(QStringLiteral("设置热键"), QStringLiteral("系统设置_超级按钮_设置热键"), hotKey);
    m_noHotKey = button(kNoKey, QStringLiteral("系统设置_超级按钮_不用热键"), hotKey);
    m_noHotKey->setToolTip(QStringLiteral("不用全局热键"));
    hotKeyRow->addWidget(m_hotKeyEdit, 1);
    hotKeyRow->addWidget(m_setHotKey);
    hotKeyRow->addWidget(m_noHotKey);
    hotKeyLayout->addLayout(hotKeyRow);
    m_hotKeyState = textLabel(QStringLiteral("系统设置_标签_热键状态"), hotKey);
    hotKeyLayout->addWidget(m_hotKeyState);
    hotKey->setVisible(hotkeysetting::isSetting());
    leftLayout->addWidget(hotKey);

    m_notes[0] = textLabel(QStringLiteral("系统设置_标签_使用说明"), left);
    m_notes[1] = textLabel(QStringLiteral("系统设置_标签_程序说明"), left);
    leftLayout->addWidget(m_notes[0]);
    leftLayout->addWidget(m_notes[1]);
    leftLayout->addStretch(1);

    // Right: the password, the author's corner, and the switches.
    auto* right = new QGroupBox(this);
    right->setObjectName(QStringLiteral("分组框4"));
    right->setMinimumSize(300, 420);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setSpacing(8);

    m_passwordGroup = new QGroupBox(QStringLiteral("修改密码："), right);
    m_passwordGroup->setObjectName(QStringLiteral("分组框_密码"));
    m_passwordGroup->setMinimumHeight(110);
    new QGridLayout(m_passwordGroup);
    rightLayout->addWidget(m_passwordGroup);

    m_notes[2] = textLabel(QStringLiteral("系统设置_标签_作者"), right);
    rightLayout->addWidget(m_notes[2]);

    auto* pictures = new QHBoxLayout;
    pictures->addWidget(pictureGroup(QStringLiteral("联系作者："),
                                     QStringLiteral("系统设置_分组框_联系作者"), &m_contactPicture,
                                     QStringLiteral("系统设置_图片_联系作者"), right));
    pictures->addWidget(pictureGroup(QStringLiteral("赞助："),
                                     QStringLiteral("系统设置_分组框_赞助"), &m_sponsorPicture,
                                     QStringLiteral("系统设置_图片_赞助"), right));
    rightLayout->addLayout(pictures);
    rightLayout->addStretch(1);

    m_startAtLogin = new QCheckBox(QStringLiteral("开机启动"), right);
    m_startAtLogin->setObjectName(QStringLiteral("系统设置_选择框_开机启动"));
    rightLayout->addWidget(m_startAtLogin);

    m_optionsRow = new QHBoxLayout;
    m_optionsRow->addStretch(1);
    m_showResident =
        button(QStringLiteral("显示课表"), QStringLiteral("系统设置_超级按钮_打开常驻窗口"), right);
    m_showResident->setToolTip(QStringLiteral("重新打开从托盘关闭的课表窗口"));
    m_optionsRow->addWidget(m_showResident);
    m_save = button(QStringLiteral("保存"), QStringLiteral("系统设置_超级按钮_确定"), right);
    m_optionsRow->addWidget(m_save);
    m_exit = button(QStringLiteral("退出程序"), QStringLiteral("系统设置_按钮_退出程序"), right);
    m_exit->setVisible(false);
    m_optionsRow->addWidget(m_exit);
    rightLayout->addLayout(m_optionsRow);

    columns->addWidget(left, 1);
    columns->addWidget(right, 1);

    connect(m_chooseSkin, &QPushButton::clicked, this, &SettingsPage::chooseSkin);
    connect(m_save, &QPushButton::clicked, this, &SettingsPage::saveStartAtLogin);
    connect(m_showResident, &QPushButton::clicked, this,
            &SettingsPage::reopenResidentWindowRequested);
    connect(m_exit, &QPushButton::clicked, this, &SettingsPage::exitRequested);
    connect(m_setHotKey, &QPushButton::clicked, this, [this] {
        // Only the first key of what was typed: a global key is one combination.
        const QKeySequence typed = m_hotKeyEdit->keySequence();
        emit hotKeyChosen(typed.isEmpty() ? QKeySequence() : QKeySequence(typed[0]));
    });
    connect(m_noHotKey, &QPushButton::clicked, this, [this] {
        m_hotKeyEdit->clear();
        emit hotKeyChosen(QKeySequence());
    });
}

void SettingsPage::setDesktopHelp(bool tray, const QString& hotKeyLine) {
    m_trayHelp = tray;
    m_hotKeyLine = hotKeyLine;
    // Already shown: the note follows at once; otherwise it is written when the page is shown.
    if (!m_notes[0]->text().isEmpty()) {
        const QString initial = vault::initialAccessPassword(m_context.workspace.configFile());
        m_notes[0]->setText(noteText(0, tray, hotKeyLine, initial));
    }
}

void SettingsPage::showHotKey(const QKeySequence& key, const QString& state, bool available) {
    m_hotKeyEdit->setKeySequence(key);
    m_hotKeyState->setText(state);
    for (QWidget* w : {static_cast<QWidget*>(m_hotKeyEdit), static_cast<QWidget*>(m_setHotKey),
                       static_cast<QWidget*>(m_noHotKey)})
        w->setEnabled(available);
}

void SettingsPage::setExitButtonVisible(bool visible) {
    m_exit->setVisible(visible);
}

void SettingsPage::startUp() {
    const Workspace& ws = m_context.workspace;
    skins::seed(ws);
    const QString saved = skins::chosenName(ws);
    const skins::Listing listing = skins::list(ws, saved);
    m_skinBox->clear();
    m_skinBox->addItems(listing.names);

    skinengine::attach(listing.data, 0, 0, 0);
    skinengine::adjustHsv(0, 0, 0);
    m_skinBox->setCurrentIndex(
        m_skinBox->findText(saved, Qt::MatchExactly | Qt::MatchCaseSensitive));
    m_skinBox->setEditText(saved);
}

void SettingsPage::readStartAtLogin() {
    m_startAtLogin->setChecked(startatlogin::isOn(m_context.workspace));
}

void SettingsPage::chooseSkin() {
    const Workspace& ws = m_context.workspace;
    const QString name = m_skinBox->currentText();
    if (!skins::saveChosenName(ws, name))
        showConfigWriteFailure(m_context.prompter, ws.configFile());
    // Attaching replaces the skin drawn so far, so there is no separate detach and no repaint in
    // the normal look in between.
    skinengine::attach(skins::data(ws, name), 0, 0, 0);
    skinengine::adjustHsv(0, 0, 0);
}

void SettingsPage::saveStartAtLogin() {
    const Workspace& ws = m_context.workspace;
    if (!startatlogin::save(ws, m_context.shell.startupFolder(), m_programFileFolder,
                            m_startAtLogin->isChecked()))
        showConfigWriteFailure(m_context.prompter, ws.settingsConfigFile());
}

void SettingsPage::showEvent(QShowEvent* event) {
    // The notes and pictures are made the first time anyone looks at the page, not at every start.
    if (m_contactPicture->pixmap().isNull()) {
        const QString initial = vault::initialAccessPassword(m_context.workspace.configFile());
        for (int i = 0; i < 3; ++i)
            m_notes[i]->setText(noteText(i, m_trayHelp, m_hotKeyLine, initial));
        m_contactPicture->setPixmap(settingspictures::contact(kPictureSize));
        m_sponsorPicture->setPixmap(settingspictures::sponsor(kPictureSize));
        // Laid out at once rather than on the next turn of the event loop, so that the very
        // first paint already shows them whole.
        if (layout()) layout()->activate();
        for (QLabel* note : m_notes)
            if (QLayout* l = note->parentWidget()->layout()) l->activate();
    }
    MainPage::showEvent(event);
}
