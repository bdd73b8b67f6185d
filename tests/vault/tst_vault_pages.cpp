// The vault page and the settings page's access password controls, with the test seams.
#include <sqlite3.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include "base/GbkText.h"
#include "base/ProfileFile.h"
#include "frame/MainState.h"
#include "platform/CoreDumps.h"
#include "resident/ResidentWindow.h"
#include "store/Store.h"
#include "support/TestContext.h"
#include "vault/AccessPasswordPanel.h"
#include "vault/Clipboard.h"
#include "vault/VaultPage.h"
#include "workbook/Workbook.h"
#include "workspace/AccessPassword.h"
#include "workspace/VaultKeeping.h"
#include "workspace/WorkspaceSetup.h"

namespace {

QString u(const char* text) {
    return QString::fromUtf8(text);
}

// The primary selection is what a line edit would put there on X11 (the offscreen platform has
// none): tests fill it as the line edit would.
class TestClipboard final : public ClipboardText {
public:
    QString value;
    QString selection;
    QString text() const override { return value; }
    void setText(const QString& text) override { value = text; }
    void clear() override { value.clear(); }
    QString selectionText() const override { return selection; }
    void clearSelection() override { selection.clear(); }
};

// Typed by hand: characters of its own, as a line edit would hold them.
QString typed(const QString& text) {
    return QString(text.constData(), text.size());
}

bool allZero(const QString& text) {
    return !text.isEmpty() && text == QString(text.size(), QChar(0));
}

struct Env : TestContext {
    MainState state;
    TestClipboard clipboard;
    Env() { setup::firstRunSetUp(workspace, tw.workDir()); }
};

template <typename T>
T* child(QWidget& w, const char* name) {
    T* found = w.findChild<T*>(QString::fromUtf8(name));
    if (!found) qFatal("no control %s", name);
    return found;
}

struct Vault {
    Env& env;
    VaultPage page;
    explicit Vault(Env& e) : env(e), page(e.context) { page.setClipboard(e.clipboard); }

    bool unlock(const QString& password = u("246813")) {
        env.prompter.inputs.enqueue(password);
        page.pageShown();
        return page.isUnlocked();
    }
    QLineEdit* edit(const char* name) { return child<QLineEdit>(page, name); }
    QTreeWidget* list() { return child<QTreeWidget>(page, "常驻窗口_密码箱_超级列表框_账号密码"); }
    QPushButton* button(const char* name) { return child<QPushButton>(page, name); }
    void type(const QString& site, const QString& account, const QString& login,
              const QString& payment, const QString& mobile = {}, const QString& remark = {}) {
        edit("常驻窗口_密码箱_编辑框_网站应用")->setText(typed(site));
        edit("常驻窗口_密码箱_编辑框_账号")->setText(typed(account));
        edit("常驻窗口_密码箱_编辑框_登陆密码")->setText(typed(login));
        edit("常驻窗口_密码箱_编辑框_支付密码")->setText(typed(payment));
        child<QComboBox>(page, "常驻窗口_密码箱_组合框_绑定手机号")->setEditText(typed(mobile));
        edit("常驻窗口_密码箱_编辑框_密码备注")->setText(typed(remark));
    }
    void add(const QString& site, const QString& account, const QString& login,
             const QString& payment, const QString& mobile = {}, const QString& remark = {}) {
        type(site, account, login, payment, mobile, remark);
        page.addEntry();
    }
    void select(int row) { list()->setCurrentItem(list()->topLevelItem(row)); }
    QStringList row(int r) {
        QStringList texts;
        for (int c = 0; c < list()->columnCount(); ++c) texts << list()->topLevelItem(r)->text(c);
        return texts;
    }
};

bool forgeSql(const QString& path, const char* sql) {
    sqlite3* db = nullptr;
    const bool ok = sqlite3_open(path.toUtf8().constData(), &db) == SQLITE_OK &&
                    sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

class VaultPagesTest : public QObject {
    Q_OBJECT

private slots:
    // Enter page: only the access password opens it; anything else goes back to "课表" silently.
    void enterPage_data() {
        QTest::addColumn<std::optional<QString>>("typed");
        QTest::addColumn<bool>("opens");
        QTest::newRow("access password") << std::optional<QString>(u("246813")) << true;
        QTest::newRow("wrong") << std::optional<QString>(u("246814")) << false;
        QTest::newRow("recovery code") << std::optional<QString>(u("19283746501")) << false;
        QTest::newRow("cancel") << std::optional<QString>() << false;
    }
    void enterPage() {
        QFETCH(std::optional<QString>, typed);
        QFETCH(bool, opens);
        Env env;
        Vault v(env);
        QSignalSpy back(&v.page, &ResidentPage::selectPageRequested);
        env.prompter.inputs.enqueue(typed);
        v.page.pageShown();
        QCOMPARE(env.prompter.inputTitles, QStringList{u("密码输入")});
        QCOMPARE(v.page.isUnlocked(), opens);
        QCOMPARE(back.size(), opens ? 0 : 1);
        if (!opens) QCOMPARE(back.first().first().toInt(), 0);
        QVERIFY(env.prompter.messages.isEmpty());
        QCOMPARE(v.list()->topLevelItemCount(), 0);
        QCOMPARE(v.list()->headerItem()->text(6), u("备注"));
    }

    // One "*" per GBK byte of each password.
    void maskedColumns_data() {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("shown");
        QTest::newRow("six characters") << "abc123"
                                        << "******";
        QTest::newRow("two Chinese characters") << "密码"
                                                << "****";
        QTest::newRow("empty") << ""
                               << "";
    }
    void maskedColumns() {
        QFETCH(QString, login);
        QFETCH(QString, shown);
        Env env;
        Vault v(env);
        QVERIFY(v.unlock());
        v.add(u("网站"), u("zhang"), login, u("支付1"), u("13800000000"), u("备注"));
        QCOMPARE(v.row(0), (QStringList{u("1"), u("网站"), u("zhang"), shown, u("*****"),
                                        u("13800000000"), u("备注")}));
        // The five boxes are emptied, the mobile number stays.
        QVERIFY(v.edit("常驻窗口_密码箱_编辑框_网站应用")->text().isEmpty());
        QCOMPARE(child<QComboBox>(v.page, "常驻窗口_密码箱_组合框_绑定手机号")->currentText(),
                 u("13800000000"));
    }

    void loadModifyDeleteAndShow() {
        Env env;
        Vault v(env);
        QVERIFY(v.unlock());
        v.add(u("甲"), u("a"), u("p1"), u("q1"));
        v.add(u("乙"), u("b"), u("p2"), u("q2"));
        QPushButton* modify = v.button("常驻窗口_密码箱_超级按钮_修改账号密码");
        QPushButton* show = v.button("常驻窗口_密码箱_超级按钮_显示密码");
        QVERIFY(!modify->isEnabled() && !show->isEnabled());

        v.page.loadEntry(1);
        QCOMPARE(v.edit("常驻窗口_密码箱_编辑框_登陆密码")->text(), u("p2"));
        // Copy field: a double-click copies the box's text, masked or not.
        QTest::mouseDClick(v.edit("常驻窗口_密码箱_编辑框_支付密码"), Qt::LeftButton);
        QCOMPARE(env.clipboard.value, u("q2"));
        QVERIFY(modify->isEnabled() && show->isEnabled());
        // Show makes both password boxes plain and read-only; hide undoes it.
        QLineEdit* login = v.edit("常驻窗口_密码箱_编辑框_登陆密码");
        QCOMPARE(login->echoMode(), QLineEdit::Password);
        show->click();
        QCOMPARE(show->text(), u("隐藏密码"));
        QVERIFY(login->isReadOnly() && login->echoMode() == QLineEdit::Normal);
        show->click();
        QCOMPARE(show->text(), u("显示密码"));
        QVERIFY(!login->isReadOnly() && login->echoMode() == QLineEdit::Password);

        // Shown, then modified: the boxes are emptied for typing again, masked and editable.
        show->click();
        v.select(1);
        modify->click();
        QVERIFY(!modify->isEnabled());
        QCOMPARE(show->text(), u("显示密码"));
        QVERIFY(!login->isReadOnly() && login->echoMode() == QLineEdit::Password);
        QVERIFY(login->text().isEmpty());
        v.page.loadEntry(1);
        login->setText(u("新密码"));
        v.select(1);
        modify->click();
        QCOMPARE(v.row(1).at(3), u("******"));

        // Without a selected row: a message each, nothing else.
        v.list()->clearSelection();
        v.page.deleteEntry();
        QCOMPARE(env.prompter.lastText(), u("请先选中要删除的帐号密码！"));
        v.page.copyValue(VaultPage::Copy::Account);
        QCOMPARE(env.prompter.lastText(), u("请先选中帐号密码！"));
        QCOMPARE(env.prompter.lastTitle(), u("信息："));
        QCOMPARE(env.clipboard.value, u("q2"));  // unchanged

        // Deleting asks first, naming the entry, with 否 as the default; only 是 deletes.
        env.prompter.reset();
        v.select(0);
        env.prompter.answers.enqueue(Prompter::Answer::No);
        v.page.deleteEntry();
        QCOMPARE(v.list()->topLevelItemCount(), 2);
        QCOMPARE(env.prompter.messages.size(), 1);
        QVERIFY(env.prompter.lastText().contains(u("甲")));
        QCOMPARE(env.prompter.messages.last().defaultAnswer, std::optional(Prompter::Answer::No));
        // Over the page's own (resident) window, whichever window is active.
        QCOMPARE(env.prompter.messages.last().over, &v.page);
        v.select(0);
        env.prompter.answers.enqueue(Prompter::Answer::Yes);
        v.page.deleteEntry();
        QCOMPARE(v.list()->topLevelItemCount(), 1);
        QCOMPARE(v.row(0).at(1), u("乙"));
        v.select(0);
        env.prompter.answers.enqueue(Prompter::Answer::Yes);
        v.page.deleteEntry();
        QCOMPARE(v.list()->topLevelItemCount(), 0);
    }

    // Typed text over a field's limit is refused with the field named, never cut.
    void overlongTextIsRefused() {
        Env env;
        Vault v(env);
        QVERIFY(v.unlock());
        v.add(u("站"), u("一个二十五字节的帐号名称abc"), u("p"), u("q"));
        QVERIFY(env.prompter.lastText().contains(u("帐号")));
        QVERIFY(env.prompter.lastText().contains(u("24")));
        QCOMPARE(v.list()->topLevelItemCount(), 0);
        QCOMPARE(v.edit("常驻窗口_密码箱_编辑框_账号")->text(), u("一个二十五字节的帐号名称abc"));
    }

    // 绑定手机号 takes a landline with its area code and extension (20 bytes), also in a vault made
    // when it held 11: widened at the first write, the earlier entries read as before.
    void phoneNumberTakesTwentyBytes() {
        Env env;
        const QString path = env.workspace.vaultTable();
        Schema earlier = schemas::vault();
        earlier[4].maxLength = 11;
        QVERIFY(QFile::remove(path));
        QVERIFY(Table::createProtected(path, earlier, u("246813")));
        QVERIFY(Table::open(path, u("246813"))
                    ->append({u("旧站"), u("old"), u("p"), u("q"), u("13812345678"), u("备注")}));
        Vault v(env);
        QVERIFY(v.unlock());
        QCOMPARE(v.row(0).at(5), u("13812345678"));
        v.add(u("新站"), u("new"), u("p2"), u("q2"), u("028-12345678-1234"));
        QVERIFY2(env.prompter.messages.isEmpty(), qPrintable(env.prompter.lastText()));
        QCOMPARE(v.list()->topLevelItemCount(), 2);
        const auto records = Table::open(path, u("246813"))->readAll();
        QVERIFY(records);
        QCOMPARE(records->at(0).at(4).toString(), u("13812345678"));
        QCOMPARE(records->at(0).at(5).toString(), u("备注"));
        QCOMPARE(records->at(1).at(4).toString(), u("028-12345678-1234"));
        QCOMPARE(Table::open(path, u("246813"))->schema().at(4).maxLength, 20);
        // 21 bytes are refused with the field named, nothing cut.
        v.add(u("站3"), u("x"), u("p"), u("q"), u("028-12345678-12345678"));
        QVERIFY(env.prompter.lastText().contains(u("绑定手机号")));
        QCOMPARE(v.list()->topLevelItemCount(), 2);
    }

    // Nothing typed into the vault reaches its file in a readable form.
    void vaultFileHoldsNoPlainValue() {
        Env env;
        Vault v(env);
        QVERIFY(v.unlock());
        const QStringList values = {u("LoginMarker7"), u("支付标记"), u("AccountMarker"),
                                    u("备注标记内容")};
        v.add(u("网站"), values.at(2), values.at(0), values.at(1), u("139"), values.at(3));
        QCOMPARE(v.list()->topLevelItemCount(), 1);
        const QByteArray bytes = fileBytes(env.workspace.vaultTable());
        QVERIFY(!bytes.isEmpty());
        for (const QString& value : values) {
            QVERIFY2(!bytes.contains(value.toUtf8()) && !bytes.contains(gbk::encode(value)),
                     qPrintable(value));
        }
    }

    // Copies go to the clipboard and leave it 20 seconds later, unless the user copied since.
    void clipboardIsClearedAfterTheDelay_data() {
        QTest::addColumn<bool>("userCopiedMeanwhile");
        QTest::newRow("still ours") << false;
        QTest::newRow("user copied something else") << true;
    }
    void clipboardIsClearedAfterTheDelay() {
        QFETCH(bool, userCopiedMeanwhile);
        Env env;
        Vault v(env);
        QVERIFY(v.unlock());
        v.add(u("站"), u("acc"), u("登陆pw"), u("支付pw"));
        v.select(0);
        v.page.copyValue(VaultPage::Copy::LoginPassword);
        QCOMPARE(env.clipboard.value, u("登陆pw"));
        v.page.copyValue(VaultPage::Copy::PaymentPassword);
        QCOMPARE(env.clipboard.value, u("支付pw"));
        if (userCopiedMeanwhile) env.clipboard.value = u("用户自己的文字");
        env.clock.advance(19);
        v.page.clipboardKeeper().check();
        QVERIFY(!env.clipboard.value.isEmpty());
        env.clock.advance(1);
        v.page.clipboardKeeper().check();
        QCOMPARE(env.clipboard.value, userCopiedMeanwhile ? u("用户自己的文字") : QString());
    }

    // The export asks again; a wrong answer refuses it and does not lock the open page.
    void exportNeedsThePasswordAgain() {
        Env env;
        Vault v(env);
        QVERIFY(v.unlock());
        v.add(u("网站1"), u("acc1"), u("密码甲"), u("pay1"), u("13800000001"), u("r1"));
        v.add(u("网站2"), u("acc2"), u("pw2"), u("支付乙"));

        const QString target = env.tw.file(u("导出/密码.xlsx"));
        env.prompter.inputs.enqueue(u("wrong"));
        env.prompter.saveFiles.enqueue(target);
        v.page.exportAll();
        QCOMPARE(env.prompter.lastText(), u("你无权导出密码！"));
        QVERIFY(!QFile::exists(target));
        // The page still works with the password that unlocked it.
        v.add(u("网站3"), u("acc3"), u("pw3"), u("pay3"));
        QCOMPARE(v.list()->topLevelItemCount(), 3);

        env.prompter.inputs.enqueue(u("246813"));
        v.page.exportAll();
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(target), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(workbook::readFirstSheet(target).grid.cell(u("A3")) == u("1"),
                                 10000);
        const auto sheet = workbook::readFirstSheet(target).grid;
        QCOMPARE(sheet.cell(u("A1")), u("帐号密码"));
        const QStringList titles = {u("序号"),     u("网站应用"), u("账号"), u("登陆密码"),
                                    u("支付密码"), u("绑定手机"), u("备注")};
        for (int c = 0; c < 7; ++c) QCOMPARE(sheet.cell(2, c + 1), titles.at(c));
        QCOMPARE(sheet.cell(u("D3")), u("密码甲"));
        QCOMPARE(sheet.cell(u("F3")), u("13800000001"));
        QCOMPARE(sheet.cell(u("E4")), u("支付乙"));
        QCOMPARE(sheet.cell(u("B5")), u("网站3"));
        // The list on screen stays masked.
        QCOMPARE(v.row(0).at(3), u("******"));
    }

    // A vault the access password does not open offers a way out that keeps the old file.
    void vaultThatDoesNotOpen_data() {
        QTest::addColumn<bool>("renew");
        QTest::newRow("renewed") << true;
        QTest::newRow("left as it is") << false;
    }
    void vaultThatDoesNotOpen() {
        QFETCH(bool, renew);
        Env env;
        const QString path = env.workspace.vaultTable();
        {
            auto t = Table::open(path, u("246813"));
            QVERIFY(t->append({u("站"), u("acc")}));
            QVERIFY(t->setPassword(u("别的")));
        }
        Vault v(env);
        QSignalSpy back(&v.page, &ResidentPage::selectPageRequested);
        // The vault keeps another password: asked for first (cancelled here), then the way out,
        // whose safe answer keeps the file.
        env.prompter.inputs.enqueue(u("246813"));
        env.prompter.inputs.enqueue(std::nullopt);
        env.prompter.answers.enqueue(renew ? Prompter::Answer::Yes : Prompter::Answer::No);
        v.page.pageShown();
        QVERIFY(!v.page.isUnlocked());
        QCOMPARE(env.prompter.inputTitles.size(), 2);
        QVERIFY(env.prompter.messages.first().text.contains(
            u("是否把它另存为备份，并建立一个新的空密码箱？")));
        QCOMPARE(env.prompter.messages.first().defaultAnswer, std::optional(Prompter::Answer::No));
        QCOMPARE(back.size(), 1);
        const QStringList kept =
            QDir(QFileInfo(path).absolutePath()).entryList({u("*_无法打开*")}, QDir::Files);
        QCOMPARE(kept.size(), renew ? 1 : 0);
        if (renew) {
            QVERIFY(env.prompter.lastText().contains(kept.first()));
            QVERIFY(v.unlock());
            QCOMPARE(v.list()->topLevelItemCount(), 0);
            const QString old = QFileInfo(path).absolutePath() + u'/' + kept.first();
            QCOMPARE(Table::open(old, u("别的"))->count(), 1);
        } else {
            QVERIFY(Table::open(path, u("别的")));
        }
    }

    // One value that no longer decrypts does not close the vault for good: what can be read is
    // shown (read-only, exportable) or moved into a new vault beside the kept damaged file.
    void damagedValueLeavesAWayOut_data() {
        QTest::addColumn<bool>("moveIntoNewVault");
        QTest::newRow("read-only") << false;
        QTest::newRow("moved into a new vault") << true;
    }
    void damagedValueLeavesAWayOut() {
        QFETCH(bool, moveIntoNewVault);
        Env env;
        const QString path = env.workspace.vaultTable();
        {
            auto t = Table::open(path, u("246813"));
            QVERIFY(t->appendMany({{u("站1"), u("a"), u("pw1"), u("pay1")},
                                   {u("站2"), u("b"), u("pw2"), u("pay2")},
                                   {u("站3"), u("c"), u("pw3"), u("pay3")}}));
            // Record 2's login password is moved into record 3: it no longer decrypts there.
            QVERIFY(t->write(3, u("登陆密码"), u("x")));
        }
        QVERIFY(forgeSql(path,
                         "UPDATE records SET f3=(SELECT f3 FROM records WHERE id=2) "
                         "WHERE id=3"));
        const QByteArray damaged = fileBytes(path);
        Vault v(env);
        env.prompter.answers.enqueue(moveIntoNewVault ? Prompter::Answer::Yes
                                                      : Prompter::Answer::No);
        QVERIFY(v.unlock());
        QCOMPARE(env.prompter.messages.first().defaultAnswer, std::optional(Prompter::Answer::No));
        QCOMPARE(v.list()->topLevelItemCount(), 3);
        QCOMPARE(v.row(1).at(3), u("***"));
        QCOMPARE(v.row(2).at(1), u("站3"));
        // Shown as lost; moved into the new vault as an empty value.
        QCOMPARE(v.row(2).at(3), moveIntoNewVault ? QString() : u("（无法解密）"));
        QCOMPARE(v.page.isReadOnly(), !moveIntoNewVault);
        const QStringList aside =
            QDir(QFileInfo(path).absolutePath()).entryList({u("*_无法打开*")}, QDir::Files);
        if (moveIntoNewVault) {
            QCOMPARE(aside.size(), 1);
            QVERIFY(env.prompter.lastText().contains(aside.first()));
            QCOMPARE(fileBytes(QFileInfo(path).absolutePath() + u'/' + aside.first()), damaged);
            // The new vault is whole: it opens with the access password, entries can be added.
            v.add(u("站4"), u("d"), u("pw4"), u("pay4"));
            QCOMPARE(v.list()->topLevelItemCount(), 4);
            QCOMPARE(Table::open(path, u("246813"))->readAll()->size(), 4);
        } else {
            QCOMPARE(aside.size(), 0);
            v.add(u("站4"), u("d"), u("pw4"), u("pay4"));
            QVERIFY(env.prompter.lastText().contains(u("只能查看和导出")));
            QCOMPARE(fileBytes(path), damaged);
            v.select(1);
            v.page.copyValue(VaultPage::Copy::LoginPassword);
            QCOMPARE(env.clipboard.value, u("pw2"));
        }
    }

    // The stored access password was lost (a damaged "数据"): the vault is not replaced; the
    // password typed on the vault page opens it and is stored again. A text that opens nothing
    // offers the way out with 否 as default.
    void lostStoredPasswordIsTakenFromTheVault() {
        Env env;
        const QString config = env.workspace.configFile();
        QVERIFY(vault::changeAccessPassword(config, env.workspace.vaultTable(), u("我的密码")).ok);
        QVERIFY(Table::open(env.workspace.vaultTable(), u("我的密码"))->append({u("站")}));
        QVERIFY(profile::write(config, u("初始化"), u("数据"), u("damaged!")));
        Vault v(env);
        env.prompter.answers.enqueue(Prompter::Answer::No);
        QVERIFY(!v.unlock(u("246813")));
        QCOMPARE(env.prompter.messages.last().defaultAnswer, std::optional(Prompter::Answer::No));
        QVERIFY(v.unlock(u("我的密码")));
        QCOMPARE(v.list()->topLevelItemCount(), 1);
        QCOMPARE(vault::readAccessPassword(config), std::optional<QString>(u("我的密码")));
        QVERIFY(QDir(QFileInfo(env.workspace.vaultTable()).absolutePath())
                    .entryList({u("*_无法打开*")}, QDir::Files)
                    .isEmpty());
    }

    // A vault keyed to another password than the stored one: asked for, then re-keyed.
    void vaultWithAnotherPasswordAsksForIt() {
        Env env;
        QVERIFY(Table::open(env.workspace.vaultTable(), u("246813"))->append({u("站")}));
        QVERIFY(Table::open(env.workspace.vaultTable(), u("246813"))->setPassword(u("旧的")));
        Vault v(env);
        env.prompter.inputs.enqueue(u("246813"));
        env.prompter.inputs.enqueue(u("旧的"));
        v.page.pageShown();
        QVERIFY(v.page.isUnlocked());
        QCOMPARE(v.list()->topLevelItemCount(), 1);
        QVERIFY(env.prompter.messages.isEmpty());
        QVERIFY(Table::open(env.workspace.vaultTable(), u("246813")));
    }

    // Vault values never stay in the X11 primary selection: a field's selection is taken back
    // after the event that made it, and the lock and the 20-second clear leave nothing of the
    // vault in clipboard or selection. The user's own selection stays.
    void nothingStaysInTheSelection() {
        Env env;
        Vault v(env);
        QVERIFY(v.unlock());
        v.add(u("网站"), u("zhang"), u("secret1"), u("pay"));
        v.page.loadEntry(0);
        QLineEdit* login = v.edit("常驻窗口_密码箱_编辑框_登陆密码");
        v.button("常驻窗口_密码箱_超级按钮_显示密码")->click();
        env.clipboard.selection = u("secret1");  // as the line edit leaves it on X11
        QTest::mouseDClick(login, Qt::LeftButton);
        QCOMPARE(env.clipboard.value, u("secret1"));
        QCoreApplication::processEvents();
        QVERIFY(env.clipboard.selection.isEmpty());
        env.clipboard.selection = u("用户自己的文字");
        QTest::mouseClick(login, Qt::LeftButton);
        QCoreApplication::processEvents();
        QCOMPARE(env.clipboard.selection, u("用户自己的文字"));

        // The lock takes the copied value off at once.
        env.clipboard.selection = u("zhang");
        v.page.pageLeft();
        QVERIFY(env.clipboard.value.isEmpty());
        QVERIFY(env.clipboard.selection.isEmpty());

        // The 20-second clear takes it out of the selection as well.
        QVERIFY(v.unlock());
        v.select(0);
        v.page.copyValue(VaultPage::Copy::Account);
        env.clipboard.selection = u("zhang");  // pasted and selected elsewhere in the program
        env.clock.advance(20);
        v.page.clipboardKeeper().check();
        QVERIFY(env.clipboard.value.isEmpty());
        QVERIFY(env.clipboard.selection.isEmpty());
    }

    // Leaving the page overwrites the typed access password and what the page showed, in the
    // very buffers the widgets held; no core dump can be written while the vault is open.
    void leavingWipesWhatWasShown() {
        Env env;
        Vault v(env);
        const bool dumpsBefore = CoreDumpGuard::coreDumpsPossible();
        const QString password = typed(u("246813"));
        env.prompter.inputs.enqueue(password);
        v.page.pageShown();
        QVERIFY(v.page.isUnlocked());
        QVERIFY(allZero(password));
        QVERIFY(!CoreDumpGuard::coreDumpsPossible());
        v.add(u("网站"), u("zhang"), u("secret1"), u("pay"));
        v.page.loadEntry(0);
        const QString shownLogin = v.edit("常驻窗口_密码箱_编辑框_登陆密码")->text();
        const QString shownAccount = v.list()->topLevelItem(0)->text(2);
        QCOMPARE(shownLogin, u("secret1"));
        QCOMPARE(shownAccount, u("zhang"));
        v.page.pageLeft();
        QVERIFY(allZero(shownLogin));
        QVERIFY(allZero(shownAccount));
        QCOMPARE(v.list()->topLevelItemCount(), 0);
        QCOMPARE(CoreDumpGuard::coreDumpsPossible(), dumpsBefore);
    }

    // The idle return leaves the vault, which drops its key and asks again.
    void idleReturnLocksTheVault() {
        Env env;
        ResidentWindow window(
            env.context, env.state, [](int index, AppContext& ctx, MainState&, QWidget* parent) {
                return index == ResidentWindow::Vault
                           ? static_cast<ResidentPage*>(new VaultPage(ctx, parent))
                           : nullptr;
            });
        window.startUp();
        auto* page = static_cast<VaultPage*>(window.page(ResidentWindow::Vault));
        env.prompter.inputs.enqueue(u("246813"));
        window.selectPage(ResidentWindow::Vault);
        QVERIFY(page->isUnlocked());
        for (int i = 0; i < ResidentWindow::kIdleLimit; ++i) window.onIdleTick();
        QCOMPARE(window.tabs()->currentIndex(), int(ResidentWindow::Timetable));
        QVERIFY(!page->isUnlocked());
        env.prompter.inputs.enqueue(std::nullopt);
        window.selectPage(ResidentWindow::Vault);
        QCOMPARE(env.prompter.inputTitles.size(), 2);
        QCOMPARE(window.tabs()->currentIndex(), int(ResidentWindow::Timetable));
    }

    // "核对密码" with the password, the recovery code or anything else.
    void checkPassword_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QString>("clipboard");
        QTest::newRow("access password") << "246813" << true << "";
        QTest::newRow("recovery code") << "19283746501" << false << "246813";
        QTest::newRow("other") << "12345" << false << "";
    }
    void checkPassword() {
        QFETCH(QString, typed);
        QFETCH(bool, opens);
        QFETCH(QString, clipboard);
        Env env;
        AccessPasswordPanel panel(env.context);
        panel.setClipboard(env.clipboard);
        auto* newBox = child<QLineEdit>(panel, "系统设置_编辑框_设置新密码");
        auto* apply = child<QPushButton>(panel, "系统设置_超级按钮_密码生效");
        auto* showNew = child<QPushButton>(panel, "系统设置_超级按钮_显示新密码");
        QVERIFY(!apply->isEnabled() && !showNew->isEnabled());
        child<QLineEdit>(panel, "系统设置_编辑框_原密码")->setText(typed);
        child<QPushButton>(panel, "系统设置_超级按钮_原密码")->click();
        QCOMPARE(newBox->isEnabled(), opens);
        QCOMPARE(apply->isEnabled(), opens);
        QCOMPARE(showNew->isEnabled(), opens);
        QCOMPARE(env.clipboard.value, clipboard);
        QVERIFY(env.prompter.messages.isEmpty());
        // Showing the page locks it again and empties both boxes.
        panel.reset();
        QVERIFY(!apply->isEnabled());
        QVERIFY(child<QLineEdit>(panel, "系统设置_编辑框_原密码")->text().isEmpty());
    }

    // A change from the settings page: the vault then opens with the new password only. An open
    // vault page locks at once, wiping what it showed and what was typed into it.
    void changeFromTheSettingsPage() {
        Env env;
        Vault v(env);
        QVERIFY(v.unlock());
        v.add(u("站"), u("acc"), u("pw"), u("pay"));
        AccessPasswordPanel panel(env.context);
        // As the program wires them.
        connect(&panel, &AccessPasswordPanel::passwordChanged, &v.page,
                &VaultPage::accessPasswordChanged);
        auto* oldBox = child<QLineEdit>(panel, "系统设置_编辑框_原密码");
        auto* newBox = child<QLineEdit>(panel, "系统设置_编辑框_设置新密码");
        oldBox->setText(u("246813"));
        panel.checkPassword();
        child<QPushButton>(panel, "系统设置_超级按钮_显示新密码")->click();
        QCOMPARE(newBox->echoMode(), QLineEdit::Normal);
        newBox->setText(u("新的密码"));
        v.type(u("站2"), u("acc2"), u("pw2"), u("pay2"), u("13800000000"));
        const QString typedLogin = v.edit("常驻窗口_密码箱_编辑框_登陆密码")->text();
        const QString shownAccount = v.list()->topLevelItem(0)->text(2);
        QSignalSpy back(&v.page, &ResidentPage::selectPageRequested);
        child<QPushButton>(panel, "系统设置_超级按钮_密码生效")->click();
        QVERIFY(env.prompter.messages.isEmpty());
        QVERIFY(!newBox->isEnabled());
        QCOMPARE(newBox->echoMode(), QLineEdit::Password);
        QCOMPARE(vault::readAccessPassword(env.workspace.configFile()),
                 std::optional<QString>(u("新的密码")));

        // Locked at once, before any further operation: nothing shown, nothing typed kept.
        QVERIFY(!v.page.isUnlocked());
        QCOMPARE(back.size(), 1);
        QCOMPARE(back.at(0).at(0).toInt(), 0);
        QCOMPARE(v.list()->topLevelItemCount(), 0);
        QVERIFY(allZero(typedLogin));
        QVERIFY(allZero(shownAccount));
        QVERIFY(v.edit("常驻窗口_密码箱_编辑框_网站应用")->text().isEmpty());
        QVERIFY(env.prompter.inputTitles.size() == 1);  // nothing asked until it is entered
        // The old password no longer opens it, the new one does.
        QVERIFY(!v.unlock(u("246813")));
        QVERIFY(v.unlock(u("新的密码")));
        QCOMPARE(v.list()->topLevelItemCount(), 1);

        // A change the page was not told of: it locks at its next operation and asks for the new
        // password (no talk of damage); once given, what was typed is still there.
        disconnect(&panel, nullptr, &v.page, nullptr);
        oldBox->setText(u("新的密码"));
        panel.checkPassword();
        newBox->setText(u("又一个"));
        panel.changePassword();
        env.prompter.reset();
        env.prompter.inputs.enqueue(u("又一个"));
        v.add(u("站2"), u("acc2"), u("pw2"), u("pay2"));
        QVERIFY(v.page.isUnlocked());
        QCOMPARE(env.prompter.messages.size(), 1);
        QCOMPARE(env.prompter.lastText(), u("访问密码已经修改，请输入新的访问密码。"));
        QCOMPARE(env.prompter.inputTitles.last(), u("密码输入"));
        QCOMPARE(v.edit("常驻窗口_密码箱_编辑框_网站应用")->text(), u("站2"));
        v.page.addEntry();
        QCOMPARE(v.list()->topLevelItemCount(), 2);

        // A vault that does not open with the current password is not re-keyed: told, unchanged.
        QVERIFY(Table::open(env.workspace.vaultTable(), u("又一个"))->setPassword(u("别的")));
        oldBox->setText(u("又一个"));
        panel.checkPassword();
        newBox->setText(u("第三个"));
        env.prompter.reset();
        panel.changePassword();
        QCOMPARE(env.prompter.messages.size(), 1);
        QCOMPARE(vault::readAccessPassword(env.workspace.configFile()),
                 std::optional<QString>(u("又一个")));
        QVERIFY(Table::open(env.workspace.vaultTable(), u("别的")));
    }
};

QTEST_MAIN(VaultPagesTest)
#include "tst_vault_pages.moc"
