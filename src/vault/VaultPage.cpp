/*
 * Runs the vault page: it asks for the access password, derives a key from it, and while unlocked
 * reopens the vault Table with that key for each read or write. lock() is the one way back to the
 * locked state: it bumps m_visit, drops the key and the core-dump guard, takes a waiting value off
 * the clipboard and overwrites what the boxes and list show. pageShown, relock and the failure
 * paths call lock() before and after a try to open, which goes enter, then openAnotherWay when the
 * key fails, then openContents for a damaged file, then fillList. Each dialog compares m_visit
 * before and after, so an answer that comes after the page was left is dropped.
 */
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
#include "platform/CoreDumps.h"
#include "platform/Prompter.h"
#include "store/FieldFit.h"
#include "vault/BusyCursor.h"
#include "vault/Clipboard.h"
#include "vault/SecretText.h"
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

// One list for both the tree's header and the export: a row number, then the six fields in record
// order. rowTexts must produce texts in this same order.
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

const QString kTitle = QStringLiteral("密码箱");

// What a damaged vault shows for a value that no longer decrypts.
const QString kLost = QStringLiteral("（无法解密）");

// A field is lost only when the record has it and its variant is invalid. A record shorter than f
// has no such field, which shows as empty rather than as kLost.
bool lostValue(const Record& r, int f) {
    return f < r.size() && !r.at(f).isValid();
}

// Seven texts per row: the number from 1, then fields 0 to 5. Fields 2 and 3 are masked unless
// plain is set. A lost value shows kLost even when masking is on, so the marker stays readable.
// Example: login "ab1" with plain false gives "***", and with plain true it gives "ab1".
QStringList rowTexts(int number, const Record& r, bool plain) {
    const auto text = [&](int f) {
        if (lostValue(r, f)) return kLost;
        return f < r.size() ? r.at(f).toString() : QString();
    };
    const auto password = [&](int f) {
        return plain || lostValue(r, f) ? text(f) : VaultPage::masked(text(f));
    };
    return {QString::number(number), text(0), text(1), password(2), password(3), text(4), text(5)};
}

// The typed password is overwritten when it goes out of scope, whichever way the caller leaves.
struct WipeOnExit {
    // Holds a reference, so it wipes whatever the optional holds at scope exit, whichever return
    // is taken. An empty optional, as from a cancelled dialog, is skipped.
    std::optional<QString>& text;
    ~WipeOnExit() {
        if (text) secret::wipe(*text);
    }
};

}  // namespace

// The keeper is a child of the page, so its timer and waiting value last as long as the page. It
// starts on the system clipboard, and setClipboard swaps it out.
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
    // One width per column of columnTitles. The loop bound 7 must match both arrays.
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
    // Each action passes copyValue the field to read. The account is the only one of the three
    // that is not masked in the list.
    m_menu->addAction(QStringLiteral("复制账号"), this, [this] { copyValue(Copy::Account); });
    m_menu->addAction(QStringLiteral("复制登陆密码"), this,
                      [this] { copyValue(Copy::LoginPassword); });
    m_menu->addAction(QStringLiteral("复制支付密码"), this,
                      [this] { copyValue(Copy::PaymentPassword); });
    m_menu->addAction(QStringLiteral("导出所有密码"), this, &VaultPage::exportAll);

    connect(m_add, &QPushButton::clicked, this, &VaultPage::addEntry);
    connect(m_modify, &QPushButton::clicked, this, &VaultPage::modifyEntry);
    connect(m_show, &QPushButton::clicked, this, &VaultPage::toggleShowPasswords);
    // The list holds only top-level items in record order, so the item's index is the record's
    // index from 0.
    connect(m_list, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { loadEntry(m_list->indexOfTopLevelItem(item)); });
    connect(m_list, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { m_menu->popup(m_list->viewport()->mapToGlobal(pos)); });
    // The combo box's own line edit is included, so the mobile number gets the same filter and
    // scrubbing as the other boxes.
    for (QLineEdit* w : {m_site, m_account, m_login, m_payment, m_mobile->lineEdit(), m_remark}) {
        w->installEventFilter(this);
        // A line edit hands its selection to the X11 primary selection, where it would outlive
        // the clipboard clear and the lock: taken back as soon as it is made.
        connect(w, &QLineEdit::selectionChanged, this, &VaultPage::scheduleScrub);
    }
    // Starts locked: the content is disabled and nothing is shown until pageShown succeeds.
    lock();
}

VaultPage::~VaultPage() {
    // Locking here overwrites the shown values and clears a waiting clipboard value while the
    // widgets still exist.
    lock();
}

void VaultPage::setClipboard(ClipboardText& clipboard) {
    m_keeper->setClipboard(clipboard);
}

// The length follows GBK bytes, not characters. A Chinese character (two GBK bytes) gives "**",
// and so does "a1".
QString VaultPage::masked(const QString& password) {
    return QString(gbk::byteLength(password), u'*');
}

// Each box's text is overwritten before clear(), because text() shares the characters the edit
// holds. With withMobile false the number stays for the next entry, as after an add.
void VaultPage::clearInputs(bool withMobile) {
    for (QLineEdit* e : {m_site, m_account, m_login, m_payment, m_remark}) {
        secret::wipe(e->text());
        e->clear();
    }
    // Wiping a number that matches a list entry would zero the characters it shares with that
    // entry, so only typed numbers are overwritten.
    if (withMobile) {
        // A number picked from the box's list is the list's own text.
        if (m_mobile->findText(m_mobile->currentText()) < 0) secret::wipe(m_mobile->currentText());
        m_mobile->setEditText(QString());
    }
}

// Each cell is overwritten before clear() deletes the items. Password cells hold only '*', but the
// other columns hold the plain values.
void VaultPage::wipeList() {
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = m_list->topLevelItem(i);
        for (int c = 0; c < item->columnCount(); ++c) secret::wipe(item->text(c));
    }
    m_list->clear();
}

void VaultPage::wipeShown() {
    clearInputs(true);
    wipeList();
}

// Also makes the password boxes editable again, since showing them set them read-only.
void VaultPage::resetShow() {
    m_show->setText(QStringLiteral("显示密码"));
    for (QLineEdit* e : {m_login, m_payment}) {
        e->setEchoMode(QLineEdit::Password);
        e->setReadOnly(false);
    }
}

// m_visit goes up first, so any dialog still open sees its answer as stale. The selection is
// scrubbed while the boxes still hold their text, because scrubSelection matches the selection
// against that text; wiping first would leave it in place. Then the clipboard value is cleared and
// the shown values are wiped, and the core-dump guard goes last.
void VaultPage::lock() {
    ++m_visit;
    m_key.reset();
    m_readOnly = false;
    scrubSelection();
    m_keeper->clearNow();
    wipeShown();
    m_modify->setEnabled(false);
    m_show->setEnabled(false);
    resetShow();
    m_content->setEnabled(false);
    m_noCoreDumps.reset();
}

void VaultPage::pageLeft() {
    lock();
}

void VaultPage::accessPasswordChanged() {
    // A locked page does nothing: its next entry asks for the password stored by then.
    if (!isUnlocked()) return;
    lock();
    emit selectPageRequested(0);
}

void VaultPage::leaveWithMessage(const QString& text) {
    // Locked before the message, so nothing stays shown behind the dialog.
    lock();
    Prompter::Over over(m_context.prompter, this);
    m_context.prompter.message(text);
    emit selectPageRequested(0);
}

// There are three outcomes. A successful enter leaves the page open. With abandoned set, the page
// was already left during the dialog, so it does not navigate. Otherwise it locks again, undoing a
// partial open such as a key already derived, and asks for page 0.
void VaultPage::pageShown() {
    lock();
    if (m_mobile->count() > 0) m_mobile->setCurrentIndex(0);
    bool abandoned = false;
    if (enter(&abandoned)) return;
    if (abandoned) return;
    lock();
    emit selectPageRequested(0);
}

// The stored password is read before the dialog. A wrong typed password returns false just like a
// cancel. With no stored password, the typed text is tried on the vault itself and, when it opens
// the vault, is written back as the access password.
bool VaultPage::enter(bool* abandoned) {
    Prompter::Over over(m_context.prompter, this);
    const quint64 visit = m_visit;
    const Workspace& ws = m_context.workspace;
    const std::optional<QString> access = vault::readAccessPassword(ws.configFile());
    std::optional<QString> typed =
        m_context.prompter.input(kDialogTitle, kDialogPrompt, QString(), /*secret=*/true);
    WipeOnExit wipeTyped{typed};
    // The page was left (idle return) while the dialog was open.
    if (visit != m_visit) {
        *abandoned = true;
        return false;
    }
    // A wrong password is not told apart from a cancel. Without a stored password (lost or
    // damaged) the vault itself decides below.
    if (!typed || (access && !vault::samePassword(*typed, *access))) return false;
    // The guard is in place before the key is derived; lock() releases it, and so do the failure
    // paths through their lock().
    m_noCoreDumps = std::make_unique<CoreDumpGuard>();
    QString error;
    {
        // The busy cursor covers only the derivation, not the dialogs that may follow.
        BusyCursor busy;
        m_key = Table::deriveKey(ws.vaultTable(), *typed, &error);
    }
    if (m_key && !access) {
        // The typed text opens the vault: it is the user's password, and the lost stored value
        // is made again from it.
        vault::writeAccessPassword(ws.configFile(), *typed);
    }
    // openAnotherWay may still set m_key by adopting the vault's old password; otherwise enter
    // returns false.
    if (!m_key && !openAnotherWay(*typed, access, error, abandoned)) return false;
    // Even with a key, an unreadable file keeps the page locked, with the content disabled.
    if (!openContents(*typed)) return false;
    m_content->setEnabled(true);
    return true;
}

// Cases are checked in order. A file that is not in the Protected state is not a password problem,
// so renewal is offered with the derivation error. With no stored password, renewal is offered
// with No as the default. Otherwise the vault's old password is asked for. Returns true only when
// m_key was derived from typed after adoption.
bool VaultPage::openAnotherWay(const QString& typed, const std::optional<QString>& access,
                               const QString& error, bool* abandoned) {
    const Workspace& ws = m_context.workspace;
    if (Table::protectionOf(ws.vaultTable()) != Table::ProtectionState::Protected) {
        offerRenewal(QStringLiteral("密码箱数据库无法用访问密码打开：\n%1").arg(error));
        return false;
    }
    if (!access) {
        // The stored password is lost and the typed one is not the vault's: the vault may still
        // open with another password the user remembers, so the safe answer keeps it.
        offerRenewal(
            QStringLiteral("配置文件中保存的访问密码已损坏，输入的密码也打不开密码箱。"
                           "如果记得原来的访问密码，请选“否”，再次进入密码箱时输入它。"));
        return false;
    }
    // The vault keeps another password than the access password (a change cut short, a
    // configuration from a copy): the one that opens it is asked for, and the vault takes the
    // access password.
    const quint64 visit = m_visit;
    std::optional<QString> old = m_context.prompter.input(
        kDialogTitle,
        QStringLiteral("密码箱不能用当前的访问密码打开（可能是上次修改密码时中断）。\n"
                       "请输入密码箱原来的密码："),
        QString(), /*secret=*/true);
    WipeOnExit wipeOld{old};
    if (visit != m_visit) {
        *abandoned = true;
        return false;
    }
    if (old) {
        BusyCursor busy;
        // The old password unlocks the file so it can take typed. The key is then derived again
        // from typed, not from old, so m_key matches the access password.
        if (vault::adoptVaultPassword(ws.vaultTable(), *old, typed)) {
            m_key = Table::deriveKey(ws.vaultTable(), typed);
            if (m_key) return true;
        }
    }
    // A cancel, a wrong old password or a failed adoption all end here, with the first derivation
    // error.
    offerRenewal(QStringLiteral("密码箱数据库无法用访问密码打开：\n%1").arg(error));
    return false;
}

// The default is No, so confirming without choosing keeps the existing file. Only Yes calls
// renewVault and shows the text it returns.
void VaultPage::offerRenewal(const QString& why) {
    const Workspace& ws = m_context.workspace;
    const auto answer = m_context.prompter.ask(
        why + QStringLiteral("\n\n是否把它另存为备份，并建立一个新的空密码箱？"), kTitle,
        Prompter::Buttons::YesNo, Prompter::Answer::No);
    if (answer == Prompter::Answer::Yes)
        m_context.prompter.message(vault::renewVault(ws.configFile(), ws.vaultTable()));
}

// A full read goes straight to fillList. Otherwise only a damaged table is read in part;
// readReadable counts the values it could not decrypt. The Table is released before any dialog and
// before salvageVault works on the same path.
bool VaultPage::openContents(const QString& typed) {
    const QString path = m_context.workspace.vaultTable();
    auto table = openVault();
    if (!table) return false;
    if (table->readAll()) {
        table.reset();
        return fillList();
    }
    int lost = 0;
    const auto readable = table->isDamaged() ? table->readReadable(&lost) : std::nullopt;
    table.reset();
    // A table that failed readAll but is not marked damaged gets nullopt here, and with it the
    // unreadable message.
    if (!readable) {
        m_context.prompter.message(Table::unreadableMessage(path));
        return false;
    }
    // Damaged values must not keep the rest out of reach. The safe answer only shows what can be
    // read; moving it into a new vault keeps the damaged file beside it.
    const auto answer = m_context.prompter.ask(
        QStringLiteral("密码箱数据库已损坏：有 %1 项内容无法解密，其余内容完好。\n\n"
                       "是否把能读出的 %2 条帐号密码转存到一个新的密码箱？"
                       "损坏的原文件会另存为备份，不会删除。\n"
                       "选“否”则只显示能读出的内容，不能修改，但可以导出。")
            .arg(lost)
            .arg(readable->size()),
        kTitle, Prompter::Buttons::YesNo, Prompter::Answer::No);
    // Example: 3 lost values and 40 readable entries ask whether to move the 40 into a new vault.
    // On success the key is derived again for the new file at the same path. If the salvage fails,
    // the code falls through to read-only. If it succeeds but the key fails, it returns false.
    if (answer == Prompter::Answer::Yes) {
        vault::SalvageResult result;
        {
            BusyCursor busy;
            result = vault::salvageVault(path, *readable, typed);
            if (result.ok) m_key = Table::deriveKey(path, typed);
        }
        m_context.prompter.message(result.message);
        if (result.ok) return m_key && fillList();
    }
    // Reached on No or after a failed salvage. readEntries then uses readReadable, and the write
    // operations refuse.
    m_readOnly = true;
    return fillList();
}

// The boxes' texts are copied with secret::copy because lock() zeroes the edits' characters, which
// a shared copy would show as zeros. The copies go back only if enter succeeds; otherwise they are
// wiped.
void VaultPage::relock() {
    // What the user was typing into the boxes comes back once the new password opened the page.
    QStringList typed;
    for (const QString& text : {m_site->text(), m_account->text(), m_login->text(),
                                m_payment->text(), m_mobile->currentText(), m_remark->text()})
        typed << secret::copy(text);
    lock();
    {
        Prompter::Over over(m_context.prompter, this);
        m_context.prompter.message(QStringLiteral("访问密码已经修改，请输入新的访问密码。"),
                                   kTitle);
    }
    bool abandoned = false;
    if (enter(&abandoned)) {
        m_site->setText(typed.at(0));
        m_account->setText(typed.at(1));
        m_login->setText(typed.at(2));
        m_payment->setText(typed.at(3));
        m_mobile->setEditText(typed.at(4));
        m_remark->setText(typed.at(5));
        return;
    }
    for (const QString& text : typed) secret::wipe(text);
    if (abandoned) return;
    lock();
    emit selectPageRequested(0);
}

// Each operation reopens the vault with the stored key. On failure, a Protected vault that refuses
// the key calls relock(), and anything else leaves the page. Either way the caller gets nullptr
// and stops.
std::unique_ptr<Table> VaultPage::openVault() {
    if (!m_key) return nullptr;
    const QString path = m_context.workspace.vaultTable();
    QString error;
    auto table = Table::open(path, *m_key, &error);
    if (!table) {
        if (Table::protectionOf(path) == Table::ProtectionState::Protected) {
            // A protected vault that no longer takes our key was given a new password (on the
            // settings page) since the page was opened.
            relock();
        } else {
            leaveWithMessage(
                QStringLiteral("密码箱数据库无法打开，请重新进入密码箱。\n%1").arg(error));
        }
    }
    return table;
}

// When widening fails, the user is told and the Table is released on return, so nothing is
// written.
std::unique_ptr<Table> VaultPage::openVaultForWriting() {
    auto table = openVault();
    if (table && !fieldfit::widenTo(*table, schemas::vault())) {
        Prompter::Over over(m_context.prompter, this);
        m_context.prompter.message(QStringLiteral("无法写入密码箱数据库，帐号密码没有保存。"));
        return nullptr;
    }
    return table;
}

// In normal mode a failed readAll on an undamaged table leaves the page. Damage found now switches
// to read-only until the next lock, and the user is told only once, because m_readOnly then skips
// this branch. In read-only mode readReadable is used, and its failure also leaves.
std::optional<QList<Record>> VaultPage::readEntries() {
    auto table = openVault();
    if (!table) return std::nullopt;
    if (!m_readOnly) {
        if (auto records = table->readAll()) return records;
        if (!table->isDamaged()) {
            table.reset();
            leaveWithMessage(Table::unreadableMessage(m_context.workspace.vaultTable()));
            return std::nullopt;
        }
        // Damaged since the page was opened: from now on only what can be read is shown.
        m_readOnly = true;
        Prompter::Over over(m_context.prompter, this);
        m_context.prompter.message(
            QStringLiteral("密码箱数据库已损坏：有内容无法解密。为免丢失数据，密码箱只显示能读出的"
                           "内容，不再改动该文件；重新进入密码箱时可以把它们转存到新的密码箱。"),
            kTitle);
    }
    auto records = table->readReadable();
    if (!records) {
        table.reset();
        leaveWithMessage(Table::unreadableMessage(m_context.workspace.vaultTable()));
    }
    return records;
}

// Old rows are wiped even when reading failed, so a failed refresh leaves no stale values on
// screen. The last row is scrolled into view, which is where an added entry appears.
bool VaultPage::fillList() {
    const auto records = readEntries();
    wipeList();
    if (!records) return false;
    QList<QTreeWidgetItem*> items;
    items.reserve(records->size());
    for (int i = 0; i < records->size(); ++i)
        items.append(new QTreeWidgetItem(rowTexts(i + 1, records->at(i), false)));
    m_list->addTopLevelItems(items);
    if (!items.isEmpty()) m_list->scrollToItem(items.last());
    return true;
}

// Field order is the vault's record order, the same indices 0 to 5 that rowTexts and loadEntry
// use.
Record VaultPage::inputValues() const {
    return {m_site->text(),    m_account->text(),       m_login->text(),
            m_payment->text(), m_mobile->currentText(), m_remark->text()};
}

// Returns -1 when nothing is selected. Callers pass row + 1 to the Table, whose record numbers
// start at 1.
int VaultPage::selectedRow() const {
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    return selected.isEmpty() ? -1 : m_list->indexOfTopLevelItem(selected.first());
}

// Returns true after telling the user. Every write operation returns at once on true.
bool VaultPage::refuseWhenReadOnly() {
    if (!m_readOnly) return false;
    Prompter::Over over(m_context.prompter, this);
    m_context.prompter.message(
        QStringLiteral("密码箱数据库已损坏，只能查看和导出能读出的内容。\n"
                       "要继续使用，请重新进入密码箱，把能读出的内容转存到新的密码箱。"),
        kTitle);
    return true;
}

// Reads the vault again rather than the list, because the list holds masked passwords. Lost values
// load as empty, and rows out of range are ignored. Modify stays disabled in read-only mode, while
// Show is always enabled.
void VaultPage::loadEntry(int row) {
    const auto records = readEntries();
    if (!records || row < 0 || row >= records->size()) return;
    const Record& r = records->at(row);
    const auto text = [&](int f) { return lostValue(r, f) ? QString() : r.value(f).toString(); };
    m_site->setText(text(0));
    m_account->setText(text(1));
    m_login->setText(text(2));
    m_payment->setText(text(3));
    m_mobile->setEditText(text(4));
    m_remark->setText(text(5));
    m_show->setEnabled(true);
    m_modify->setEnabled(!m_readOnly);
}

std::optional<Record> VaultPage::fittingInputValues() {
    const Record values = inputValues();
    QString why;
    // A result of 0 or more is the index of the first field over its schema limit, with why filled
    // in for the message.
    if (fieldfit::firstOverLimit(schemas::vault(), values, &why) >= 0) {
        Prompter::Over over(m_context.prompter, this);
        m_context.prompter.message(why);
        return std::nullopt;
    }
    return values;
}

void VaultPage::addEntry() {
    if (refuseWhenReadOnly()) return;
    const std::optional<Record> values = fittingInputValues();
    if (!values) return;
    auto table = openVaultForWriting();
    if (!table) return;
    // Shown inputs stay in the boxes when the append fails, so nothing typed is lost.
    if (!table->append(*values)) {
        Prompter::Over over(m_context.prompter, this);
        m_context.prompter.message(QStringLiteral("无法写入密码箱数据库，帐号密码没有添加。"));
        return;
    }
    table.reset();
    fillList();
    resetShow();
    // The mobile number is kept for the next entry, while the other boxes are wiped and the
    // passwords hidden again.
    clearInputs(false);
}

void VaultPage::modifyEntry() {
    if (refuseWhenReadOnly()) return;
    Prompter::Over over(m_context.prompter, this);
    const int row = selectedRow();
    if (row < 0) {
        m_context.prompter.message(QStringLiteral("请先选中要修改的帐号密码！"));
        return;
    }
    const std::optional<Record> values = fittingInputValues();
    if (!values) return;
    auto table = openVaultForWriting();
    if (!table) return;
    // List row i holds record i + 1, since fillList numbers rows in read order. Example: the third
    // row gives row 2 and then writeRecord(3).
    if (!table->writeRecord(row + 1, *values)) {
        m_context.prompter.message(QStringLiteral("无法写入密码箱数据库，帐号密码没有修改。"));
        return;
    }
    table.reset();
    fillList();
    m_modify->setEnabled(false);
    // The boxes are emptied for the next entry: typed into, not shown read-only.
    resetShow();
    clearInputs(true);
}

// The selection is checked before the read-only refusal, so "select first" comes first. The
// confirmation quotes columns 1 and 2 of the list, which are never masked, and defaults to No.
void VaultPage::deleteEntry() {
    Prompter::Over over(m_context.prompter, this);
    const int row = selectedRow();
    if (row < 0) {
        m_context.prompter.message(QStringLiteral("请先选中要删除的帐号密码！"));
        return;
    }
    if (refuseWhenReadOnly()) return;
    const QTreeWidgetItem* item = m_list->topLevelItem(row);
    const auto answer = m_context.prompter.ask(
        QStringLiteral("确定要删除第 %1 条帐号密码（网站应用“%2”，账号“%3”）吗？\n删除后无法恢复。")
            .arg(row + 1)
            .arg(item->text(1), item->text(2)),
        QStringLiteral("删除帐号密码"), Prompter::Buttons::YesNo, Prompter::Answer::No);
    if (answer != Prompter::Answer::Yes) return;
    auto table = openVault();
    if (!table) return;
    // The Table is opened without widening, since removing a record writes no field values.
    if (!table->remove(row + 1)) {
        m_context.prompter.message(QStringLiteral("无法写入密码箱数据库，帐号密码没有删除。"));
        return;
    }
    table.reset();
    fillList();
}

void VaultPage::copyValue(Copy which) {
    const int row = selectedRow();
    if (row < 0) {
        Prompter::Over over(m_context.prompter, this);
        m_context.prompter.message(QStringLiteral("请先选中帐号密码！"));
        return;
    }
    const auto records = readEntries();
    if (!records || row >= records->size()) return;
    // Account, login and payment map to record fields 1, 2 and 3; field 0 is the site.
    const int field = which == Copy::Account ? 1 : which == Copy::LoginPassword ? 2 : 3;
    const Record& r = records->at(row);
    if (lostValue(r, field)) {
        Prompter::Over over(m_context.prompter, this);
        m_context.prompter.message(QStringLiteral("这一项无法解密，没有复制。"), kTitle);
        return;
    }
    // The keeper takes its own copy and clears it after kClearAfterSeconds unless the clipboard
    // changed in the meantime.
    m_keeper->put(r.value(field).toString());
}

void VaultPage::toggleShowPasswords() {
    // The button's text holds the state: "显示密码" means the passwords are hidden now.
    const bool show = m_show->text() == QStringLiteral("显示密码");
    if (!show) {
        resetShow();
        return;
    }
    for (QLineEdit* e : {m_login, m_payment}) {
        e->setEchoMode(QLineEdit::Normal);
        // Shown passwords are read-only; resetShow makes them editable again when they are hidden.
        e->setReadOnly(true);
    }
    m_show->setText(QStringLiteral("隐藏密码"));
}

// The password is asked for again, and the export is refused when no stored password exists, even
// while the page is unlocked. A stale answer returns without a message.
void VaultPage::exportAll() {
    if (!m_key) return;
    Prompter::Over over(m_context.prompter, this);
    const quint64 visit = m_visit;
    const std::optional<QString> access =
        vault::readAccessPassword(m_context.workspace.configFile());
    // Asked anew, and kept apart from the password that unlocked the page: a wrong answer here
    // only refuses the export.
    std::optional<QString> typed =
        m_context.prompter.input(kDialogTitle, kDialogPrompt, QString(), /*secret=*/true);
    WipeOnExit wipeTyped{typed};
    if (!typed || visit != m_visit) return;
    if (!access || !vault::samePassword(*typed, *access)) {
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
    // An empty path means the user cancelled the choice of file.
    if (path.isEmpty()) return;
    listexport::write(m_context, this, path, std::move(list));
}

// m_scrubPending merges several events into one queued call; scrubSelection resets it.
void VaultPage::scheduleScrub() {
    if (m_scrubPending) return;
    m_scrubPending = true;
    // After the event: the line edit fills the selection once it has handled it.
    QMetaObject::invokeMethod(this, &VaultPage::scrubSelection, Qt::QueuedConnection);
}

// The selection is cleared only when it is text from one of the boxes, that is, a substring of any
// box. An empty selection returns early, as when the platform has no selection or it is not ours.
// lock() also calls this directly, without a queued call.
void VaultPage::scrubSelection() {
    m_scrubPending = false;
    ClipboardText& clipboard = m_keeper->clipboard();
    const QString selected = clipboard.selectionText();
    if (selected.isEmpty()) return;
    for (QLineEdit* e : {m_site, m_account, m_login, m_payment, m_mobile->lineEdit(), m_remark}) {
        if (e->text().contains(selected)) {
            clipboard.clearSelection();
            return;
        }
    }
}

bool VaultPage::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonDblClick:
            // A double-click copies the box's whole text through the keeper, so it is cleared
            // after the delay like the menu copies.
            if (auto* edit = qobject_cast<QLineEdit*>(watched)) {
                // Copy field.
                if (!edit->text().isEmpty()) m_keeper->put(edit->text());
            }
            scheduleScrub();
            break;
        // Mouse releases and key presses are where a selection can be made or extended in a box.
        case QEvent::MouseButtonRelease:
        case QEvent::KeyPress:
            scheduleScrub();
            break;
        default:
            break;
    }
    // Events always pass on to ResidentPage, so the boxes still handle every event themselves.
    return ResidentPage::eventFilter(watched, event);
}
