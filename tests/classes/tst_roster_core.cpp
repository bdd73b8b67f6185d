// Roster rules, table operations and the import's reading and checking, without a display.

#include <QFile>
#include <QtTest>

#include "SheetWriter.h"
#include "classes/RosterImport.h"
#include "classes/RosterRules.h"
#include "classes/RosterTable.h"
#include "store/Store.h"
#include "support/TempWorkspace.h"
#include "workbook/Workbook.h"

using namespace roster;

// Registering both enums as metatypes lets QTest::addColumn<Rule> and QTest::addColumn<EditMode>
// take them as data columns and lets QFETCH read them back out of each row.
Q_DECLARE_METATYPE(roster::Rule)
Q_DECLARE_METATYPE(roster::EditMode)

namespace {

// Builds a string of full-width digits that cycle from zero through nine and then start again, so
// a count of 12 gives the full-width forms of 0123456789 followed by 0 and 1. The identity-number
// and student-number rows use it to test half-width and full-width handling.
QString fullWidthDigits(int count) {
    QString text;
    for (int i = 0; i < count; ++i) text += QChar(0xFF10 + (i % 10));
    return text;
}

// A valid set of editor boxes; tests spoil one field at a time.
QStringList validBoxes() {
    // The row from sheets::student has one entry per field, so the box list can be indexed by
    // field names such as Number and Name.
    QStringList boxes = sheets::student(1, QStringLiteral("张三"));
    boxes[Number] = QStringLiteral("1");
    return boxes;
}

// Collects cell c of every row. A row too short to have that cell adds an empty string through
// QStringList::value, so the result always has one entry per row.
QStringList column(const QList<QStringList>& rows, int c) {
    QStringList result;
    for (const QStringList& row : rows) result << row.value(c);
    return result;
}

// Wraps plain rows in a workbook::Grid the way a read workbook would. columnCount takes the widest
// row because header rows in these tests may be shorter or longer than the student rows.
workbook::Grid grid(const QList<QStringList>& rows) {
    workbook::Grid g;
    g.rows = rows;
    g.rowCount = int(rows.size());
    for (const QStringList& row : rows) g.columnCount = qMax(g.columnCount, int(row.size()));
    return g;
}

}  // namespace

// QTest runs each private slot as a test. A slot whose name ends in _data fills the table of rows
// that the slot of the same name without the suffix is run against, one run per row.
class TestRosterCore : public QObject {
    Q_OBJECT

private slots:
    void fieldRules_data();
    void fieldRules();
    void saveCheckOrder_data();
    void saveCheckOrder();
    void twoCharacterSpacing_data();
    void twoCharacterSpacing();
    void storedValuesLoseSpacesExceptAddressAndRemark();
    void addCreatesMissingTableAndKeepsLongNames();
    void tableOfNarrowerFieldsIsWidened();
    void fitCheckNamesFieldAndLimit_data();
    void fitCheckNamesFieldAndLimit();
    void columnWidthRule_data();
    void columnWidthRule();
    void numberingAfterDelete();
    void modifyRewritesTheRowOnly();
    void headerCheck_data();
    void headerCheck();
    void headerProblemNamesTheFirstMismatch_data();
    void headerProblemNamesTheFirstMismatch();
    void valuesLoseTheBlanksAroundThem();
    void identifiersTypedAsLongNumbersAreRefused_data();
    void identifiersTypedAsLongNumbersAreRefused();
    void importStopsAtFirstEmptyColumnA();
    void importTakesAtMostAThousandRows();
    void templateWithThreeStudentsReplacesForty();
    void damagedWorkbookIsRefused();
    void importRefusals_data();
    void importRefusals();
    void exportedRosterImportsAgain();
    void otherProgramsWorkbooks_data();
    void otherProgramsWorkbooks();
    void cellAtTheLastRowReadsSmall();
};

void TestRosterCore::fieldRules_data() {
    QTest::addColumn<Rule>("rule");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");

    // An empty message means the rule accepts the text, so every row expecting ok expects check to
    // return an empty string.
    const QString ok;
    // Name rows: a single ASCII letter (1 byte) is refused while a single Chinese character is
    // accepted. Ten copies of one character count as 20 bytes and pass, eleven count as 22 and
    // fail, so each Chinese character counts as two bytes.
    QTest::newRow("name empty") << Rule::Name << "" << kBadName;
    QTest::newRow("name one ASCII letter") << Rule::Name << "a" << kBadName;
    QTest::newRow("name one Chinese character") << Rule::Name << "李" << ok;
    QTest::newRow("name 10 characters = 20 bytes")
        << Rule::Name << QString(10, QChar(0x738B)) << ok;
    QTest::newRow("name 11 characters = 22 bytes")
        << Rule::Name << QString(11, QChar(0x738B)) << kBadName;
    QTest::newRow("gender 男") << Rule::Gender << "男" << ok;
    QTest::newRow("gender 女") << Rule::Gender << "女" << ok;
    // Gender is compared exactly, so a trailing space already makes 男 invalid.
    QTest::newRow("gender 男 and a space") << Rule::Gender << "男 " << kBadGender;
    QTest::newRow("gender empty") << Rule::Gender << "" << kBadGender;
    QTest::newRow("phone1 empty") << Rule::Phone1 << "" << ok;
    // Mobile-style numbers must have exactly 11 digits, so both 10 and 12 digits fail. Either
    // phone field may be empty.
    QTest::newRow("phone1 10 digits") << Rule::Phone1 << "1380000000" << kBadPhone1;
    QTest::newRow("phone1 11 digits") << Rule::Phone1 << "13800000000" << ok;
    QTest::newRow("phone2 10 digits") << Rule::Phone2 << "1380000000" << kBadPhone2;
    QTest::newRow("phone2 12 digits") << Rule::Phone2 << "138000000001" << kBadPhone2;
    // Landlines are accepted with an area code in the form 028-… or (0871)…, optionally followed
    // by 转 and an extension. 028-12345678-80012345 is 21 bytes, which is over the limit, and a
    // number with no area code is refused.
    QTest::newRow("landline with area code") << Rule::Phone1 << "028-12345678" << ok;
    QTest::newRow("landline in brackets") << Rule::Phone2 << "(0871)6543210" << ok;
    QTest::newRow("landline with extension") << Rule::Phone1 << "028-12345678转8001" << ok;
    QTest::newRow("landline of 21 bytes") << Rule::Phone1 << "028-12345678-80012345" << kBadPhone1;
    QTest::newRow("local number without area code") << Rule::Phone1 << "12345678" << kBadPhone1;
    QTest::newRow("letters with a dash") << Rule::Phone2 << "abc-defgh" << kBadPhone2;
    QTest::newRow("id raw empty") << Rule::IdNumberRaw << "" << ok;
    // The raw identity rule takes 18 half-width characters, with a final X allowed, and refuses
    // full-width digits. The half rule accepts 18 full-width digits, so it converts them before
    // counting, but it still refuses 17.
    QTest::newRow("id raw 18") << Rule::IdNumberRaw << "43010220080101123X" << ok;
    QTest::newRow("id raw 17") << Rule::IdNumberRaw << "43010220080101123" << kBadIdNumber;
    QTest::newRow("id raw full-width") << Rule::IdNumberRaw << fullWidthDigits(18) << kBadIdNumber;
    QTest::newRow("id half full-width") << Rule::IdNumberHalf << fullWidthDigits(18) << ok;
    QTest::newRow("id half 17") << Rule::IdNumberHalf << fullWidthDigits(17) << kBadIdNumber;
    // Student numbers must be 19 characters, full-width digits included. The 18-character row
    // fails and an empty one passes.
    QTest::newRow("student number 19") << Rule::StudentNumber << "G430102200801011234" << ok;
    QTest::newRow("student number full-width 19")
        << Rule::StudentNumber << fullWidthDigits(19) << ok;
    QTest::newRow("student number 18")
        << Rule::StudentNumber << "G43010220080101123" << kBadStudentNumber;
    QTest::newRow("student number empty") << Rule::StudentNumber << "" << ok;
}

void TestRosterCore::fieldRules() {
    QFETCH(Rule, rule);
    QFETCH(QString, text);
    QFETCH(QString, message);
    QCOMPARE(check(rule, text), message);
}

void TestRosterCore::saveCheckOrder_data() {
    QTest::addColumn<EditMode>("mode");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QString>("message");

    // Starts from valid boxes and overwrites only the listed fields, so each row's expected
    // message can only come from the first field saveCheck tests.
    auto spoil = [](std::initializer_list<std::pair<int, QString>> changes) {
        QStringList boxes = validBoxes();
        for (const auto& [field, text] : changes) boxes[field] = text;
        return boxes;
    };
    const QString bad10 = QStringLiteral("1380000000");
    // Each row spoils the field expected in the message plus every field checked after it.
    // saveCheck returns only the first failure in the order name, gender, phone 1, phone 2,
    // identity number, student number.
    QTest::newRow("everything wrong: name first") << EditMode::Add
                                                  << spoil({{Name, ""},
                                                            {Gender, "x"},
                                                            {Phone1, bad10},
                                                            {Phone2, bad10},
                                                            {IdNumber, "1"},
                                                            {StudentNumber, "1"}})
                                                  << kBadName;
    QTest::newRow("gender before phones")
        << EditMode::Add
        << spoil({{Gender, "x"}, {Phone1, bad10}, {Phone2, bad10}, {IdNumber, "1"}}) << kBadGender;
    QTest::newRow("phone 1 before phone 2")
        << EditMode::Add << spoil({{Phone1, bad10}, {Phone2, bad10}}) << kBadPhone1;
    QTest::newRow("phone 2 before identity number")
        << EditMode::Modify << spoil({{Phone2, bad10}, {IdNumber, "1"}}) << kBadPhone2;
    QTest::newRow("identity number before student number")
        << EditMode::Add << spoil({{IdNumber, "1"}, {StudentNumber, "1"}}) << kBadIdNumber;
    QTest::newRow("student number last")
        << EditMode::Modify << spoil({{StudentNumber, "1"}}) << kBadStudentNumber;
    // Adding checks the identity number with the raw rule and refuses full-width digits. Modifying
    // accepts them, matching the IdNumberHalf rule above.
    QTest::newRow("full-width identity number refused when adding")
        << EditMode::Add << spoil({{IdNumber, fullWidthDigits(18)}}) << kBadIdNumber;
    QTest::newRow("full-width identity number accepted when modifying")
        << EditMode::Modify << spoil({{IdNumber, fullWidthDigits(18)}}) << QString();
    // Father, Mother and Phone1 may be empty without blocking a save.
    QTest::newRow("parents empty are saved")
        << EditMode::Add << spoil({{Father, ""}, {Mother, ""}}) << QString();
    QTest::newRow("phone 1 empty is saved") << EditMode::Add << spoil({{Phone1, ""}}) << QString();
}

void TestRosterCore::saveCheckOrder() {
    QFETCH(EditMode, mode);
    QFETCH(QStringList, boxes);
    QFETCH(QString, message);
    QCOMPARE(saveCheck(boxes, mode), message);
}

void TestRosterCore::twoCharacterSpacing_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");
    // A value of exactly four bytes is shown with two spaces after its first two bytes. Both
    // two-character Chinese names and four ASCII letters are four bytes, while the three-character
    // name is six bytes and stays as stored.
    QTest::newRow("李四") << "李四"
                          << "李  四";
    QTest::newRow("欧阳") << "欧阳"
                          << "欧  阳";
    QTest::newRow("王小明") << "王小明"
                            << "王小明";
    QTest::newRow("one character") << "李"
                                   << "李";
    QTest::newRow("four ASCII letters") << "abcd"
                                        << "ab  cd";
    // Splitting after two bytes would cut 李 in half: shown as stored instead.
    QTest::newRow("split inside a character") << "a李b"
                                              << "a李b";
}

// displayName and the Name column of listRows must agree, so the list shows the same spacing that
// displayName produces.
void TestRosterCore::twoCharacterSpacing() {
    QFETCH(QString, name);
    QFETCH(QString, shown);
    QCOMPARE(displayName(name), shown);
    // A Record built from a braced list holding only the number and the name, which is all
    // listRows needs for the Name column.
    Record record{1, name};
    QCOMPARE(listRows({record}, Numbering::Position).first().value(Name), shown);
}

void TestRosterCore::storedValuesLoseSpacesExceptAddressAndRemark() {
    // recordFromBoxes removes every space from ordinary fields, including inner ones: " 张 三 "
    // becomes 张三 and 篮 球 becomes 篮球. Address and Remark are kept exactly as typed, with their
    // leading and trailing spaces.
    QStringList boxes = validBoxes();
    boxes[Name] = QStringLiteral(" 张 三 ");
    boxes[Address] = QStringLiteral("麓山路 1 号");
    // The full-width ４３０１０２ is turned into half-width digits and the inner space is dropped,
    // giving the 18 half-width characters 430102200801011234.
    boxes[IdNumber] = QStringLiteral("４３０１０２ 200801011234");
    boxes[Talent] = QStringLiteral("篮 球");
    boxes[Remark] = QStringLiteral(" 转学 生 ");
    // The stored Number comes from the first argument (7), not from the Number box, which
    // validBoxes sets to 1.
    const Record record = recordFromBoxes(7, boxes);
    QCOMPARE(record.size(), kFieldCount);
    QCOMPARE(record[Number].toInt(), 7);
    QCOMPARE(record[Name].toString(), QStringLiteral("张三"));
    QCOMPARE(record[Address].toString(), boxes[Address]);
    // Stored full-width, the 18-byte field would keep only half of the number.
    QCOMPARE(record[IdNumber].toString(), QStringLiteral("430102200801011234"));
    QCOMPARE(record[Talent].toString(), QStringLiteral("篮球"));
    QCOMPARE(record[Remark].toString(), boxes[Remark]);
}

void TestRosterCore::addCreatesMissingTableAndKeepsLongNames() {
    TempWorkspace tmp;
    // A semester that was never offered: neither its folder nor its table exist.
    const QString path = tmp.programDir() + QStringLiteral("/class/2030上期/2030上期花名册.edb");
    QStringList boxes = validBoxes();
    boxes[Name] = QStringLiteral("爱新觉罗溥仪");  // 6 characters, 12 bytes: passes the check
    QVERIFY(saveCheck(boxes, EditMode::Add).isEmpty());
    QVERIFY(fitCheck(recordFromBoxes(0, boxes)).isEmpty());
    // addStudent returns the new row's index, 0 and then 1. The stored numbers come out as 1 and 2
    // even though both box lists carry 1, so the number follows the row's position.
    QCOMPARE(addStudent(path, boxes), 0);
    boxes[Name] = QStringLiteral("李四");
    QCOMPARE(addStudent(path, boxes), 1);

    const QList<Record> records = load(path).value();
    QCOMPARE(records.size(), 2);
    QCOMPARE(records[0][Name].toString(), QStringLiteral("爱新觉罗溥仪"));
    QCOMPARE(records[0][Number].toInt(), 1);
    QCOMPARE(records[1][Number].toInt(), 2);
}

void TestRosterCore::tableOfNarrowerFieldsIsWidened() {
    // A roster made by an earlier version holds names in 8 bytes.
    TempWorkspace tmp;
    const QString path = tmp.programDir() + QStringLiteral("/class/2024上期/2024上期花名册.edb");
    // The folder is created here because Table::create is called directly, without addStudent.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // A roster made by an earlier version holds names in 8 bytes and phone numbers in 11.
    Schema old = schemas::roster();
    // The old schema narrows the name and parent fields to 8 bytes and the phone fields to 11. The
    // new limits are 20 for the phones, as checked below.
    for (int field : {int(Name), int(Father), int(Mother)}) old[field].maxLength = 8;
    for (int field : {int(Phone1), int(Phone2)}) old[field].maxLength = 11;
    QVERIFY(Table::create(path, old));
    QVERIFY(Table::open(path)->append({1, QStringLiteral("王小明"), QStringLiteral("男"),
                                       QStringLiteral("成都"), QStringLiteral("13800138000"),
                                       QStringLiteral("02812345678")}));

    // Shown: the stored values stay, the limits widen.
    const QList<Record> shown = load(path).value();
    QCOMPARE(names(shown), QStringList{"王小明"});
    QCOMPARE(shown[0][Phone1].toString(), QStringLiteral("13800138000"));
    QCOMPARE(shown[0][Phone2].toString(), QStringLiteral("02812345678"));
    QCOMPARE(Table::open(path)->schema(), schemas::roster());
    QCOMPARE(schemas::roster()[Phone1].maxLength, 20);
    QCOMPARE(schemas::roster()[Phone2].maxLength, 20);

    // Made old again and written at once: widened before anything is stored.
    QVERIFY(Table::create(path, old));
    QStringList boxes = validBoxes();
    boxes[Name] = QStringLiteral("爱新觉罗溥仪");
    boxes[Father] = QStringLiteral("爱新觉罗载沣");
    boxes[Phone2] = QStringLiteral("028-12345678转801");
    QVERIFY(saveCheck(boxes, EditMode::Add).isEmpty());
    QCOMPARE(addStudent(path, boxes), 0);
    // modifyStudent rewrites row 0 with the same boxes on the widened table. The single record
    // read back shows it neither appended a row nor lost data.
    QVERIFY(modifyStudent(path, 0, boxes));
    const auto table = Table::open(path);
    QVERIFY(table);
    QCOMPARE(table->schema(), schemas::roster());
    const QList<Record> records = table->readAll().value();
    QCOMPARE(names(records), QStringList{"爱新觉罗溥仪"});
    QCOMPARE(records[0][Father].toString(), QStringLiteral("爱新觉罗载沣"));
    QCOMPARE(records[0][Phone2].toString(), QStringLiteral("028-12345678转801"));
}

void TestRosterCore::fitCheckNamesFieldAndLimit_data() {
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("text");
    // fitCheck reports only the first value that is too long for its field, naming the field and
    // its byte limit, for example 住校 at 4 bytes against the 2-byte limit of 是否住校.
    QTest::addColumn<QString>("message");  // a piece of it; empty when the value fits
    QTest::newRow("姓名 of 10 characters") << int(Name) << QString(10, QChar(0x738B)) << "";
    QTest::newRow("住校 in 是否住校") << int(Boarding) << "住校"
                                      << "“是否住校”最长2个字节";
    QTest::newRow("是 in 是否住校") << int(Boarding) << "是"
                                    << "";
    QTest::newRow("维吾尔语 in 语种") << int(Language) << "维吾尔语"
                                      << "“语种”最长4个字节";
    // Seven Chinese characters count as 14 bytes, against the 12-byte limit of 特长.
    QTest::newRow("特长 of 7 characters") << int(Talent) << "钢琴书法舞蹈绘"
                                          << "“特长”最长12个字节";
    QTest::newRow("备注 of 1025 bytes")
        << int(Remark) << QString(1025, u'x') << "“备注”最长1024个字节";
}

void TestRosterCore::fitCheckNamesFieldAndLimit() {
    QFETCH(int, field);
    QFETCH(QString, text);
    QFETCH(QString, message);
    QStringList boxes = validBoxes();
    boxes[field] = text;
    // The message column holds only a piece of the text, so the check uses contains, and QVERIFY2
    // prints the full message if it fails.
    const QString got = fitCheck(recordFromBoxes(1, boxes));
    QVERIFY2(message.isEmpty() ? got.isEmpty() : got.contains(message), qPrintable(got));
}

void TestRosterCore::columnWidthRule_data() {
    QTest::addColumn<int>("set");
    QTest::addColumn<int>("content");
    QTest::addColumn<int>("width");
    // fittedColumnWidth keeps the set width unless the content is wider. It widens only up to
    // kMaxColumnWidth, but a set width above the cap (500) is kept as it is.
    QTest::newRow("content narrower than the set width") << 85 << 60 << 85;
    QTest::newRow("content wider") << 85 << 110 << 110;
    QTest::newRow("content beyond the cap") << 80 << 2000 << kMaxColumnWidth;
    QTest::newRow("set width beyond the cap") << 500 << 2000 << 500;
}

void TestRosterCore::columnWidthRule() {
    QFETCH(int, set);
    QFETCH(int, content);
    QFETCH(int, width);
    QCOMPARE(fittedColumnWidth(set, content), width);
}

void TestRosterCore::numberingAfterDelete() {
    TempWorkspace tmp;
    const QString path = tmp.programDir() + QStringLiteral("/class/2024上期/2024上期花名册.edb");
    const QStringList students{"甲一", "乙二", "丙三", "丁四", "戊五"};
    for (const QString& name : students) {
        QStringList boxes = validBoxes();
        boxes[Name] = name;
        // Each call adds one row. The five names give rows 0 to 4, with stored numbers 1 to 5.
        QVERIFY(addStudent(path, boxes) >= 0);
    }
    // deleteStudent takes a row index, so with five rows index 5 does not exist and the call fails
    // without changing anything. Index 1 removes 乙二.
    QVERIFY(!deleteStudent(path, 5));  // no such row
    QVERIFY(deleteStudent(path, 1));

    const QList<Record> records = load(path).value();
    QCOMPARE(names(records), (QStringList{"甲一", "丙三", "丁四", "戊五"}));
    // Numbering::Position numbers the list from the rows' places (1 to 4), while Numbering::Stored
    // shows the numbers kept in the table, which still have a gap where 2 was deleted.
    QCOMPARE(column(listRows(records, Numbering::Position), Number),
             (QStringList{"1", "2", "3", "4"}));
    QCOMPARE(column(listRows(records, Numbering::Stored), Number),
             (QStringList{"1", "3", "4", "5"}));
}

void TestRosterCore::modifyRewritesTheRowOnly() {
    TempWorkspace tmp;
    const QString path = tmp.programDir() + QStringLiteral("/class/2024上期/2024上期花名册.edb");
    // Three rows stored with numbers 1, 2 and 3.
    for (int i = 0; i < 3; ++i) QVERIFY(addStudent(path, validBoxes()) >= 0);

    // studentBoxes returns an optional list of box texts, empty when nothing is found. Number
    // comes back as text.
    auto boxes = studentBoxes(path, 2);
    QVERIFY(boxes);
    QCOMPARE(boxes->value(Number), QStringLiteral("2"));
    (*boxes)[Number] = QStringLiteral("12号");
    (*boxes)[Phone1] = QStringLiteral("139 0000 0000");
    // Rewrites row index 1. The Number box 12号 is stored as 12 and the spaces inside the phone
    // number are removed, as recordFromBoxes does.
    QVERIFY(modifyStudent(path, 1, *boxes));
    // Indexes 3 and -1 are outside the three rows and must fail without touching the table.
    QVERIFY(!modifyStudent(path, 3, *boxes));
    QVERIFY(!modifyStudent(path, -1, *boxes));

    const QList<Record> records = load(path).value();
    QCOMPARE(records.size(), 3);
    QCOMPARE(records[1][Number].toInt(), 12);
    QCOMPARE(records[1][Phone1].toString(), QStringLiteral("13900000000"));
    // The rows on either side keep their phone number and their stored number, so only the row
    // named is rewritten.
    QCOMPARE(records[0][Phone1].toString(), validBoxes()[Phone1]);
    QCOMPARE(records[2][Number].toInt(), 3);
    // toInteger reads the leading whole number and gives 0 when there is none: " 3.7" becomes 3
    // and "abc" becomes 0.
    QCOMPARE(toInteger(QStringLiteral("abc")), 0);
    QCOMPARE(toInteger(QStringLiteral(" 3.7")), 3);
}

void TestRosterCore::headerCheck_data() {
    QTest::addColumn<QStringList>("header");
    QTest::addColumn<bool>("accepted");
    const QStringList t = titles();
    QTest::newRow("the template's titles") << t << true;
    // The header must hold the fifteen titles, each at its own column in order. An extra title, a
    // missing one, a swap or a space inside a title is refused.
    QTest::newRow("a sixteenth title") << (t + QStringList{"班级"}) << false;
    QStringList spaced = t;
    spaced[Name] = QStringLiteral("姓 名");
    QTest::newRow("姓 名 with a space") << spaced << false;
    QTest::newRow("fourteen titles") << t.mid(0, 14) << false;
    QStringList swapped = t;
    swapped.swapItemsAt(Father, Mother);
    QTest::newRow("two titles swapped") << swapped << false;
    // Reading stops at the first blank cell: what follows it is not part of the header.
    QTest::newRow("blank cell, then more") << (t + QStringList{"  ", "班级"}) << true;
    // Blank here covers ASCII spaces, the full-width space U+3000, tabs and the no-break space
    // U+00A0, so a cell made only of these ends the header.
    QTest::newRow("full-width space cell, then more")
        << (t + QStringList{QStringLiteral("\u3000"), "班级"}) << true;
    QTest::newRow("tab and no-break space cell, then more")
        << (t + QStringList{QStringLiteral("\t\u00A0"), "班级"}) << true;
    QTest::newRow("empty header row") << QStringList{} << false;
    // Blanks around a title are trimmed before it is compared, so these titles still match.
    QStringList blanks = t;
    blanks[Name] = QStringLiteral(" 姓名");
    blanks[Gender] = QStringLiteral("性别\t");
    blanks[Remark] = QStringLiteral("\u3000备注\u3000");
    QTest::newRow("titles with blanks around them") << blanks << true;
}

void TestRosterCore::headerCheck() {
    QFETCH(QStringList, header);
    QFETCH(bool, accepted);
    // One valid student row follows the header. An accepted header gives exactly one record, and a
    // refused one gives no records and a non-empty headerProblem.
    QList<QStringList> rows{header};
    rows << sheets::student(1, QStringLiteral("张三"));
    const ImportSheet sheet = checkSheet(grid(rows));
    QCOMPARE(sheet.headerOk, accepted);
    QCOMPARE(sheet.records.size(), accepted ? 1 : 0);
    QCOMPARE(sheet.headerProblem.isEmpty(), accepted);
}

void TestRosterCore::headerProblemNamesTheFirstMismatch_data() {
    QTest::addColumn<QList<QStringList>>("rows");
    QTest::addColumn<QString>("problem");
    const QStringList t = titles();
    QStringList spaced = t;
    spaced[Name] = QStringLiteral("姓 名");
    spaced[Remark] = QStringLiteral("说明");
    // Only the first mismatch is reported, so changing Remark as well does not alter the message
    // about B1, the Name column.
    QTest::newRow("姓 名") << QList<QStringList>{spaced} << "B1单元格的标题是“姓 名”，应是“姓名”。";
    QStringList swapped = t;
    swapped.swapItemsAt(Father, Mother);
    // After the swap the Father column (I) holds 母亲, so the problem points at I1.
    QTest::newRow("父亲 and 母亲 swapped")
        << QList<QStringList>{swapped} << "I1单元格的标题是“母亲”，应是“父亲”。";
    // With fourteen titles the header ends one column early, so the problem names O1, where 备注
    // should be.
    QTest::newRow("fourteen titles")
        << QList<QStringList>{t.mid(0, 14)} << "第1行的标题到O1单元格就结束了，那里应是“备注”。";
    // A title after 备注 is reported by its cell, P1, together with the template's column count.
    QTest::newRow("a sixteenth title") << QList<QStringList>{t + QStringList{"班级"}}
                                       << "P1单元格多了标题“班级”：模板只有15列，到“备注”为止。";
    // An export's layout (a title over row 1) with a column of its own in row 2.
    QStringList exported = t;
    exported[Post] = QStringLiteral("班干部");
    // With a single title in row 1 the header is looked for in row 2, so the mismatch in the 职务
    // column is reported as M2.
    QTest::newRow("export with another title in row 2")
        << QList<QStringList>{{QStringLiteral("导出花名册")}, exported}
        << "M2单元格的标题是“班干部”，应是“职务”。";
}

void TestRosterCore::headerProblemNamesTheFirstMismatch() {
    QFETCH(QList<QStringList>, rows);
    QFETCH(QString, problem);
    const ImportSheet sheet = checkSheet(grid(rows));
    QVERIFY(!sheet.headerOk);
    QCOMPARE(sheet.headerProblem, problem);
}

void TestRosterCore::valuesLoseTheBlanksAroundThem() {
    QList<QStringList> rows = sheets::roster(2);
    rows[1][Number] = QStringLiteral(" 1 ");
    rows[1][Name] = QStringLiteral("张三 ");
    rows[1][Gender] = QStringLiteral("男 ");
    rows[1][Language] = QStringLiteral("\u3000英语\u3000");
    // The tab and the full-width space are trimmed first, leaving 李四 at 4 bytes. Leading and
    // trailing blanks are trimmed in the same way for the number, gender, language and boarding
    // values.
    rows[2][Name] = QStringLiteral("\t李四\u3000");   // two characters: 4 bytes once trimmed
    rows[2][Boarding] = QStringLiteral("\u3000是 ");  // "是" fits its 2 bytes only once trimmed
    rows[2][Address] = QStringLiteral("  麓山路 1 号 ");
    const ImportSheet sheet = checkSheet(grid(rows));
    QVERIFY2(sheet.ok(), qPrintable(sheet.refusal));
    QCOMPARE(names(sheet.records), (QStringList{"张三", "李四"}));
    QCOMPARE(sheet.records[0][Number].toInt(), 1);
    QCOMPARE(sheet.records[0][Gender].toString(), QStringLiteral("男"));
    QCOMPARE(sheet.records[0][Language].toString(), QStringLiteral("英语"));
    QCOMPARE(sheet.records[1][Boarding].toString(), QStringLiteral("是"));
    // Blanks inside a value are the teacher's.
    QCOMPARE(sheet.records[1][Address].toString(), QStringLiteral("麓山路 1 号"));
}

void TestRosterCore::identifiersTypedAsLongNumbersAreRefused_data() {
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("message");  // a piece of it; empty when the import goes ahead
    QTest::newRow("身份证号") << int(IdNumber) << "第3行G列（身份证号）";
    QTest::newRow("学籍号") << int(StudentNumber) << "第3行H列（学籍号）";
    QTest::newRow("联系电话1") << int(Phone1) << "第3行E列（联系电话1）";
    QTest::newRow("联系电话2") << int(Phone2) << "第3行F列（联系电话2）";
    // Not an identifier: a long number in a remark is what the teacher typed.
    QTest::newRow("备注") << int(Remark) << "";
}

void TestRosterCore::identifiersTypedAsLongNumbersAreRefused() {
    QFETCH(int, field);
    QFETCH(QString, message);
    // Grid rows start at the title row, so g.rows[2] is sheet row 3, the second student.
    workbook::Grid g = grid(sheets::roster(3));
    g.rows[2][field] = QStringLiteral("5.10105E+17");
    // longNumbers keys a cell as row × (kMaxColumns + 1) + column, with 1-based columns, and
    // isLongNumber(3, field + 1) finds the same key. For G (field index 6) the key is 3 ×
    // (kMaxColumns + 1) + 7.
    g.longNumbers.insert(qint64(3) * (workbook::kMaxColumns + 1) + field + 1);
    QVERIFY(g.isLongNumber(3, field + 1));
    // A long number in an identifier or phone column refuses the whole sheet, names the row,
    // column letter and title, and asks for the column to be formatted as text. In Remark the same
    // cell is kept as typed.
    const ImportSheet sheet = checkSheet(g);
    if (message.isEmpty()) {
        QVERIFY2(sheet.ok(), qPrintable(sheet.refusal));
        return;
    }
    QVERIFY(!sheet.ok());
    QVERIFY(sheet.records.isEmpty());
    QVERIFY2(sheet.refusal.contains(message), qPrintable(sheet.refusal));
    QVERIFY2(sheet.refusal.contains(QStringLiteral("请把该列设置为文本格式后重新输入")),
             qPrintable(sheet.refusal));
}

void TestRosterCore::importStopsAtFirstEmptyColumnA() {
    QList<QStringList> rows = sheets::roster(6);
    // Reading stops at the first student row whose column A is empty. Rows 2 to 4 give the three
    // records, and the later row 6 is never read.
    rows[4][Number].clear();  // sheet row 5
    const ImportSheet sheet = checkSheet(grid(rows));
    QVERIFY(sheet.headerOk);
    QCOMPARE(sheet.records.size(), 3);
    QCOMPARE(sheet.records[2][Name].toString(), QStringLiteral("学生3"));
}

void TestRosterCore::importTakesAtMostAThousandRows() {
    // The sheet has five rows more than the limit. The extra rows are ignored without a refusal,
    // and the numbers run from 1, so the last record kept carries kMaxImportRows.
    const ImportSheet sheet = checkSheet(grid(sheets::roster(kMaxImportRows + 5)));
    QCOMPARE(sheet.records.size(), kMaxImportRows);
    QCOMPARE(sheet.records.last()[Number].toInt(), kMaxImportRows);
}

void TestRosterCore::templateWithThreeStudentsReplacesForty() {
    TempWorkspace tmp;
    const QString table = tmp.programDir() + QStringLiteral("/class/2024上期/2024上期花名册.edb");
    // The table starts with 40 students from a checked sheet. replaceRoster creates it, since the
    // workspace starts empty.
    QVERIFY(replaceRoster(table, checkSheet(grid(sheets::roster(40))).records));
    QCOMPARE(load(table).value().size(), 40);

    QList<QStringList> rows{titles()};
    rows << sheets::student(5, QStringLiteral("李四")) << sheets::student(7, QStringLiteral("欧阳"))
         << sheets::student(9, QStringLiteral("王小明"));
    rows[1][Address] = QStringLiteral("  带空格的 地址 ");
    rows[2][Phone1] = QStringLiteral("028-12345678");
    const QString file = tmp.file(QStringLiteral("desktop/三人花名册.xlsx"));
    QVERIFY(sheets::write(file, rows));

    const ImportSheet sheet = readImport(file);
    QVERIFY2(sheet.readOk(), qPrintable(sheet.readError));
    QVERIFY(sheet.headerOk);
    // replaceRoster replaces all 40 records with the 3 read from the file rather than adding to
    // them.
    QVERIFY(replaceRoster(table, sheet.records));

    const QList<Record> records = load(table).value();
    QCOMPARE(records.size(), 3);
    // The imported numbers 5, 7 and 9 are stored as given, not renumbered from position.
    QCOMPARE(column(listRows(records, Numbering::Stored), Number), (QStringList{"5", "7", "9"}));
    QCOMPARE(names(records), (QStringList{"李四", "欧阳", "王小明"}));
    // The blanks around the address are trimmed but the inner space stays. The identity number
    // arrives exactly as written.
    QCOMPARE(records[0][Address].toString(), QStringLiteral("带空格的 地址"));
    QCOMPARE(records[1][Phone1].toString(), QStringLiteral("028-12345678"));
    QCOMPARE(records[0][IdNumber].toString(), rows[1][IdNumber]);
}

void TestRosterCore::damagedWorkbookIsRefused() {
    TempWorkspace tmp;
    const QString file = tmp.file(QStringLiteral("damaged.xlsx"));
    QVERIFY(sheets::write(file, sheets::roster(3)));
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadWrite));
    const qint64 size = f.size();
    // Truncating the file to half its size makes the read fail: readOk is false and no records are
    // produced.
    QVERIFY(f.resize(size / 2));  // cut off, as by an interrupted copy
    f.close();

    const ImportSheet sheet = readImport(file);
    QVERIFY(!sheet.readOk());
    QVERIFY(sheet.records.isEmpty());
}

void TestRosterCore::importRefusals_data() {
    QTest::addColumn<QList<QStringList>>("rows");
    QTest::addColumn<QString>("message");  // a piece of the refusal

    QList<QStringList> boarding = sheets::roster(3);
    // Each of these sheets has one bad value. Any such value refuses the whole sheet, and the
    // message names the sheet row and the column title or its byte limit.
    boarding[3][Boarding] = QStringLiteral("住校");
    QTest::newRow("住校 in 是否住校, sheet row 4") << boarding << "第4行“是否住校”列的内容过长";
    QList<QStringList> landline = sheets::roster(2);
    landline[1][Phone1] = QStringLiteral("028-12345678 转 8001 或 8002");
    QTest::newRow("two extensions in 联系电话1") << landline << "第2行“联系电话1”列";
    QList<QStringList> name = sheets::roster(2);
    name[2][Name] = QString(11, QChar(0x738B));
    QTest::newRow("name of 22 bytes") << name << "“姓名”最长20个字节";
    QList<QStringList> empty = sheets::roster(2);
    // Clearing column A of row 2 ends the student rows before they start, so the student still in
    // row 3 is not read and the sheet counts as having no students.
    empty[1][Number].clear();
    QTest::newRow("titles, no student in row 2") << empty << kNoStudents;
    QTest::newRow("titles only") << sheets::roster(0) << kNoStudents;
}

void TestRosterCore::importRefusals() {
    QFETCH(QList<QStringList>, rows);
    QFETCH(QString, message);
    const ImportSheet sheet = checkSheet(grid(rows));
    QVERIFY(sheet.headerOk);
    QVERIFY(!sheet.ok());
    QVERIFY2(sheet.refusal.contains(message), qPrintable(sheet.refusal));
    QVERIFY(sheet.records.isEmpty());
}

void TestRosterCore::exportedRosterImportsAgain() {
    // The list's own export: its title over row 1, the titles in row 2, two-character names with
    // the list's spacing.
    TempWorkspace tmp;
    // Three checked records, numbered 1 to 3, are used so that numbering by position in the export
    // matches the stored numbers.
    const QList<Record> stored = checkSheet(grid(sheets::roster(3))).records;
    QList<Record> named = stored;
    named[0][Name] = QStringLiteral("李四");
    named[1][Name] = QStringLiteral("欧阳");
    const QString file = tmp.file(QStringLiteral("desktop/导出花名册.xlsx"));
    // listRows adds the display spacing to the two-character names. The export puts the title in
    // row 1 and the field titles in row 2.
    QVERIFY(workbook::exportList(
        file, {QStringLiteral("导出花名册"), titles(), listRows(named, Numbering::Position)}));

    const ImportSheet sheet = readImport(file);
    QVERIFY2(sheet.ok(), qPrintable(sheet.readError + sheet.refusal));
    QCOMPARE(sheet.headerRow, 2);
    // Records equal to named show that the import removes the spacing the list added, returning 李四
    // and 欧阳 unspaced.
    QCOMPARE(sheet.records, named);
}

void TestRosterCore::otherProgramsWorkbooks_data() {
    QTest::addColumn<QString>("file");
    // An empty piece means the file must import with the two expected students.
    QTest::addColumn<QString>("error");  // a piece of the read error or refusal
    // 身份证号 typed as a number: the file holds 5.10105E+17, the last digits are gone.
    QTest::newRow("Calc .xlsx, 身份证号 as a number") << "lo-roster-formulas.xlsx"
                                                      << "第2行G列（身份证号）";
    QTest::newRow("Calc .xls, 身份证号 as a number") << "lo-roster-formulas.xls"
                                                     << "第2行G列（身份证号）";
    // Formulas saved without results make the read itself fail. The error names the first cell
    // concerned and the file.
    QTest::newRow("openpyxl, formulas without results") << "openpyxl-roster-formulas.xlsx"
                                                        << "单元格 A2";
    // Numbers that fit, blanks around titles and values.
    QTest::newRow("Calc .xlsx, short numbers and blanks") << "lo-roster-numbers.xlsx"
                                                          << "";
    QTest::newRow("Calc .xls, short numbers and blanks") << "lo-roster-numbers.xls"
                                                         << "";
}

void TestRosterCore::otherProgramsWorkbooks() {
    QFETCH(QString, file);
    QFETCH(QString, error);
    const ImportSheet sheet = readImport(QStringLiteral(WORKBOOK_DATA_DIR "/") + file);
    // A read failure has to name the file as well as contain the expected piece, and it yields no
    // records.
    if (!sheet.readOk()) {
        QVERIFY2(sheet.readError.contains(error), qPrintable(sheet.readError));
        QVERIFY2(sheet.readError.contains(file), qPrintable(sheet.readError));
        QVERIFY(sheet.records.isEmpty());
        return;
    }
    QVERIFY(sheet.headerOk);
    // The file was read but a value was refused, such as an identity number stored as a long
    // number.
    if (!error.isEmpty()) {
        QVERIFY2(sheet.refusal.contains(error), qPrintable(sheet.refusal));
        QVERIFY(sheet.records.isEmpty());
        return;
    }
    QVERIFY2(sheet.ok(), qPrintable(sheet.refusal));
    QCOMPARE(names(sheet.records), (QStringList{"张三", "李小红"}));
    const Record& first = sheet.records[0];
    QCOMPARE(first[Gender].toString(), QStringLiteral("男"));
    QCOMPARE(sheet.records[1][Gender].toString(), QStringLiteral("女"));
    QCOMPARE(first[Address].toString(), QStringLiteral("成都市"));
    // Numbers of up to 15 digits come through digit for digit, never with an exponent.
    QCOMPARE(first[Phone1].toString(), QStringLiteral("13800138000"));
    QCOMPARE(first[IdNumber].toString(), QStringLiteral("510105900101123"));
    QCOMPARE(sheet.records[1][IdNumber].toString(), QStringLiteral("510105900202246"));
    QCOMPARE(first[Phone2].toString(), QStringLiteral("028-12345678转801"));
    QCOMPARE(first[StudentNumber].toString(), QStringLiteral("G510105201003031234"));
    // An empty remark cell comes back as a null QString, not as text left over from the sheet.
    QCOMPARE(sheet.records[1][Remark].toString(), QString());
}

void TestRosterCore::cellAtTheLastRowReadsSmall() {
    // Titles and one cell in the sheet's last row: nothing between is built or read.
    TempWorkspace tmp;
    const QString file = tmp.file(QStringLiteral("desktop/远.xlsx"));
    QList<QStringList> rows{titles()};
    // The extra cell is placed in the last row the workbook code allows, far below the title row.
    QVERIFY(sheets::write(file, rows, {{workbook::kMaxRows, QStringLiteral("远")}}));
    const workbook::ReadResult read = workbook::readFirstSheet(file, importLimits());
    QVERIFY2(read.ok(), qPrintable(read.error));
    // The grid holds only the title row, so the far cell adds no rows to what is read.
    QCOMPARE(read.grid.rowCount, 1);
    const ImportSheet sheet = readImport(file);
    // With only titles in the grid the import is refused as having no students.
    QCOMPARE(sheet.refusal, kNoStudents);
}

// QTEST_GUILESS_MAIN runs the tests with a QCoreApplication, which is enough because nothing here
// is displayed. The moc include is needed because the Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TestRosterCore)
#include "tst_roster_core.moc"
