#include "vault/VaultPage.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "base/GbkText.h"
#include "frame/AppContext.h"
#include "frame/ListExport.h"
#include "frame/PlainHeader.h"
#include "platform/Prompter.h"
#include "store/FieldFit.h"
#include "vault/BusyCursor.h"
#include "vault/Clipboard.h"
#include "workspace/AccessPassword.h"
#include "workspace/VaultKeeping.h"
#include "workspace/Workspace.h"

namespace {

// Vault fields in schema order.
const QString kSite = QStringLiteral("网站应用");
const QString kAccount = QStringLiteral("帐号");
const QString kLogin = QStringLiteral("登陆密码");
const QString kPayment = QStringLiteral("支付密码");
const QString kMobile = QStringLiteral("绑定手机号");
const QString kRemark = QStringLiteral("备注");

const QStringList& columnTitles() {
    static const QStringList titles = {QStringLiteral("序号"),     QStringLiteral("网站应用"),
                                       QStringLiteral("账号"),     QStringLiteral("登陆密码"),
                                       QStringLiteral("支付密码"), QStringLiteral("绑定手机"),
                                       QStringLiteral("备注")};
    return titles;
}

QLineEdit* lineEdit(const char* name, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromUtf8(name));
    return edit;
}

QPushButton* button(const QString& text, const char* name, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromUtf8(name));
    return b;
}

QStringList rowTexts(int number, const Record& r, bool plain) {
    const auto text = [&](int f) { return f < r.size() ? r.at(f).toString() : QString(); };
    return {QString::number(number),
            text(0),
            text(1),
            plain ? text(2) : VaultPage::masked(text(2)),
            plain ? text(3) : VaultPage::masked(text(3)),
            text(4),
            text(5)};
}

}  // namespace

VaultPage::VaultPage(AppContext& context, QWidget* parent)
    : ResidentPage(parent),
      m_context(context),
      m_keeper(new ClipboardKeeper(SystemClipboard::instance(), context.clock, this)) {
    setObjectName(QStringLiteral("常驻窗口_密码箱"));
    m_content = new QWidget(this);
    m_site = lineEdit("常驻窗口_密码箱_编辑框_网站应用", m_content);
    m_account = lineEdit("常驻窗口_密码箱_编辑框_账号", m_content);
    m_login = lineEdit("常驻窗口_密码箱_编辑框_登陆密码", m_content);
    m_payment = lineEdit("常驻窗口_密码箱_编辑框_支付密码", m_content);
    m_mobile = new QComboBox(m_content);
    m_mobile->setObjectName(QStringLiteral("常驻窗口_密码箱_组合框_绑定手机号"));
    m_mobile->setEditable(true);
    m_remark = lineEdit("常驻窗口_密码箱_编辑框_密码备注", m_content);
    m_add = button(QStringLiteral("添加"), "常驻窗口_密码箱_超级按钮_添加帐号密码", m_content);
    m_modify = button(QStringLiteral("修改"), "常驻窗口_密码箱_超级按钮_修改账号密码", m_content);
    m_show = button(QStringLiteral("显示密码"), "常驻窗口_密码箱_超级按钮_显示密码", m_content);
    m_list = new QTreeWidget(m_content);
    m_list->setHeader(new PlainHeader(m_list));
    m_list->setObjectName(QStringLiteral("常驻窗口_密码箱_超级列表框_账号密码"));
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setAlternatingRowColors(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setHeaderLabels(columnTitles());
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    const int widths[] = {40, 110, 100, 70, 70, 90, 110};
    for (int c = 0; c < 7; ++c) m_list->setColumnWidth(c, widths[c]);

    auto* form = new QGridLayout;
    const auto label = [this](const char* text) {
        return new QLabel(QString::fromUtf8(text), m_content);
    };
    form->addWidget(label("网站、应用："), 0, 0);
    form->addWidget(m_site, 0, 1);
    form->addWidget(label("账号："), 0, 2);
    form->addWidget(m_account, 0, 3);
    form->addWidget(label("登陆密码："), 1, 0);
    form->addWidget(m_login, 1, 1);
    form->addWidget(label("支付密码："), 1, 2);
    form->addWidget(m_payment, 1, 3);
    form->addWidget(label("绑定手机号："), 2, 0);
    form->addWidget(m_mobile, 2, 1);
    form->addWidget(label("备注："), 2, 2);
    form->addWidget(m_remark, 2, 3);
    form->setColumnStretch(1, 1);
    form->setColumnStretch(3, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton* b : {m_add, m_modify, m_show}) buttons->addWidget(b);
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->addLayout(form);
    column->addLayout(buttons);
    column->addWidget(m_list, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_content);

    m_menu = new QMenu(QStringLiteral("账号密码"), this);
    m_menu->setObjectName(QStringLiteral("账号密码"));
    m_menu->addAction(QStringLiteral("删除"), this, &VaultPage::deleteEntry);
    m_menu->addAction(QStringLiteral("复制账号"), this, [this] { copyValue(Copy::Account); });
    m_menu->addAction(QStringLiteral("复制登陆密码"), this,
                      [this] { copyValue(Copy::LoginPassword); });
    m_menu->addAction(QStringLiteral("复制支付密码"), this,
                      [this] { copyValue(Copy::PaymentPassword); });
    m_menu->addAction(QStringLiteral("导出所有密码"), this, &VaultPage::exportAll);

    connect(m_add, &QPushButton::clicked, this, &VaultPage::addEntry);
    connect(m_modify, &QPushButton::clicked, this, &VaultPage::modifyEntry);
    connect(m_show, &QPushButton::clicked, this, &VaultPage::toggleShowPasswords);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { loadEntry(m_list->indexOfTopLevelItem(item)); });
    connect(m_list, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { m_menu->popup(m_list->viewport()->mapToGlobal(pos)); });
    for (QWidget* w :
         {static_cast<QWidget*>(m_site), static_cast<QWidget*>(m_account),
          static_cast<QWidget*>(m_login), static_cast<QWidget*>(m_payment),
          static_cast<QWidget*>(m_mobile->lineEdit()), static_cast<QWidget*>(m_remark)})
        w->installEventFilter(this);
    lock();
}

VaultPage::~VaultPage() {
    lock();
}

void VaultPage::setClipboard(ClipboardText& clipboard) {
    m_keeper->setClipboard(clipboard);
}

QString VaultPage::masked(const QString& password) {
    return QString(gbk::byteLength(password), u'*');
}

void VaultPage::clearInputs(bool withMobile) {
    for (QLineEdit* e : {m_site, m_account, m_login, m_payment, m_remark}) e->clear();
    if (withMobile) m_mobile->setEditText(QString());
}

void VaultPage::lock() {
    ++m_visit;
    m_key.reset();
    m_list->clear();
    clearInputs(true);
    m_modify->setEnabled(false);
    m_show->setEnabled(false);
    m_show->setText(QStringLiteral("显示密码"));
    for (QLineEdit* e : {m_login, m_payment}) {
        e->setEchoMode(QLineEdit::Password);
        e->setReadOnly(false);
    }
    m_content->setEnabled(false);
}

void VaultPage::pageLeft() {
    lock();
}

void VaultPage::leaveWithMessage(const QString& text) {
    lock();
    m_context.prompter.message(text);
    emit selectPageRequested(0);
}

void VaultPage::pageShown() {
    lock();
    if (m_mobile->count() > 0) m_mobile->setCurrentIndex(0);
    const quint64 visit = m_visit;
    const Workspace& ws = m_context.workspace;
    const std::optional<QString> access = vault::readAccessPassword(ws.configFile());
    std::optional<QString> typed =
        m_context.prompter.input(kDialogTitle, kDialogPrompt, QString(), /*secret=*/true);
    // The page was left (idle return) while the dialog was open.
    if (visit != m_visit) return;
    if (!typed || !access || !vault::samePassword(*typed, *access)) {
        emit selectPageRequested(0);
        return;
    }
    QString error;
    {
        BusyCursor busy;
        m_key = Table::deriveKey(ws.vaultTable(), *typed, &error);
    }
    typed->fill(QChar(0));
    if (!m_key) {
        // The configuration and the vault disagree (or the file is damaged): without a way out the
        // vault would stay closed for good.
        lock();
        const bool renew = m_context.prompter.confirm(
            QStringLiteral("密码箱数据库无法用访问密码打开：\n%1\n\n是否把它另存为备份，"
                           "并建立一个新的空密码箱？")
                .arg(error),
            QStringLiteral("密码箱"), Prompter::Buttons::YesNo);
        if (renew) m_context.prompter.message(vault::renewVault(ws.configFile(), ws.vaultTable()));
        emit selectPageRequested(0);
        return;
    }
    m_content->setEnabled(true);
    fillList();
}

std::unique_ptr<Table> VaultPage::openVault() {
    if (!m_key) return nullptr;
    QString error;
    auto table = Table::open(m_context.workspace.vaultTable(), *m_key, &error);
    if (!table) {
        // The password changed on the settings page, or the file went away.
        leaveWithMessage(QStringLiteral("密码箱数据库无法打开，请重新进入密码箱。\n%1").arg(error));
    }
    return table;
}

std::optional<QList<Record>> VaultPage::readEntries() {
    auto table = openVault();
    if (!table) return std::nullopt;
    const auto records = table->readAll();
    if (table->isDamaged()) {
        leaveWithMessage(QStringLiteral(
            "密码箱数据库已损坏：有内容无法解密。为免丢失数据，密码箱不会改动该文件。"));
        return std::nullopt;
    }
    if (!records) leaveWithMessage(Table::unreadableMessage(m_context.workspace.vaultTable()));
    return records;
}

bool VaultPage::fillList() {
    const auto records = readEntries();
    m_list->clear();
    if (!records) return false;
    QList<QTreeWidgetItem*> items;
    items.reserve(records->size());
    for (int i = 0; i < records->size(); ++i)
        items.append(new QTreeWidgetItem(rowTexts(i + 1, records->at(i), false)));
    m_list->addTopLevelItems(items);
    if (!items.isEmpty()) m_list->scrollToItem(items.last());
    return true;
}

Record VaultPage::inputValues() const {
    return {m_site->text(),    m_account->text(),       m_login->text(),
            m_payment->text(), m_mobile->currentText(), m_remark->text()};
}

int VaultPage::selectedRow() const {
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    return selected.isEmpty() ? -1 : m_list->indexOfTopLevelItem(selected.first());
}

void VaultPage::loadEntry(int row) {
    auto table = openVault();
    if (!table || row < 0 || row >= table->count()) return;
    const Record r = table->record(row + 1);
    m_site->setText(r.value(0).toString());
    m_account->setText(r.value(1).toString());
    m_login->setText(r.value(2).toString());
    m_payment->setText(r.value(3).toString());
    m_mobile->setEditText(r.value(4).toString());
    m_remark->setText(r.value(5).toString());
    m_show->setEnabled(true);
    m_modify->setEnabled(true);
}

std::optional<Record> VaultPage::fittingInputValues() {
    const Record values = inputValues();
    QString why;
    if (fieldfit::firstOverLimit(schemas::vault(), values, &why) >= 0) {
        m_context.prompter.message(why);
        return std::nullopt;
    }
    return values;
}

void VaultPage::addEntry() {
    const std::optional<Record> values = fittingInputValues();
    if (!values) return;
    auto table = openVault();
    if (!table) return;
    if (!table->append(*values)) {
        m_context.prompter.message(QStringLiteral("无法写入密码箱数据库，帐号密码没有添加。"));
        return;
    }
    table.reset();
    fillList();
    clearInputs(false);
}

void VaultPage::modifyEntry() {
    const int row = selectedRow();
    if (row < 0) {
        m_context.prompter.message(QStringLiteral("请先选中要修改的帐号密码！"));
        return;
    }
    const std::optional<Record> values = fittingInputValues();
    if (!values) return;
    auto table = openVault();
    if (!table) return;
    if (!table->writeRecord(row + 1, *values)) {
        m_context.prompter.message(QStringLiteral("无法写入密码箱数据库，帐号密码没有修改。"));
        return;
    }
    table.reset();
    fillList();
    m_modify->setEnabled(false);
    clearInputs(true);
}

void VaultPage::deleteEntry() {
    const int row = selectedRow();
    if (row < 0) {
        m_context.prompter.message(QStringLiteral("请先选中要删除的帐号密码！"));
        return;
    }
    auto table = openVault();
    if (!table) return;
    table->remove(row + 1);
    table.reset();
    fillList();
}

void VaultPage::copyValue(Copy which) {
    const int row = selectedRow();
    if (row < 0) {
        m_context.prompter.message(QStringLiteral("请先选中帐号密码！"));
        return;
    }
    auto table = openVault();
    if (!table) return;
    const QString field = which == Copy::Account         ? kAccount
                          : which == Copy::LoginPassword ? kLogin
                                                         : kPayment;
    m_keeper->put(table->text(row + 1, field));
}

void VaultPage::toggleShowPasswords() {
    const bool show = m_show->text() == QStringLiteral("显示密码");
    for (QLineEdit* e : {m_login, m_payment}) {
        e->setEchoMode(show ? QLineEdit::Normal : QLineEdit::Password);
        e->setReadOnly(show);
    }
    m_show->setText(show ? QStringLiteral("隐藏密码") : QStringLiteral("显示密码"));
}

void VaultPage::exportAll() {
    if (!m_key) return;
    const quint64 visit = m_visit;
    const std::optional<QString> access =
        vault::readAccessPassword(m_context.workspace.configFile());
    // Asked anew, and kept apart from the password that unlocked the page: a wrong answer here
    // only refuses the export.
    std::optional<QString> typed =
        m_context.prompter.input(kDialogTitle, kDialogPrompt, QString(), /*secret=*/true);
    if (!typed || visit != m_visit) return;
    const bool allowed = access && vault::samePassword(*typed, *access);
    typed->fill(QChar(0));
    if (!allowed) {
        m_context.prompter.message(QStringLiteral("你无权导出密码！"));
        return;
    }
    const auto records = readEntries();
    if (!records) return;
    workbook::ListExport list;
    list.title = QStringLiteral("帐号密码");
    list.columns = columnTitles();
    for (int i = 0; i < records->size(); ++i)
        list.rows.append(rowTexts(i + 1, records->at(i), true));
    const QString path = listexport::chooseTarget(m_context, QStringLiteral("导出所有密码"),
                                                  QStringLiteral("帐号密码"));
    if (path.isEmpty()) return;
    listexport::write(m_context, this, path, std::move(list));
}

bool VaultPage::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (auto* edit = qobject_cast<QLineEdit*>(watched)) {
            // Copy field.
            if (!edit->text().isEmpty()) m_keeper->put(edit->text());
        }
    }
    return ResidentPage::eventFilter(watched, event);
}
