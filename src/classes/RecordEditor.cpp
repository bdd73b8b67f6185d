/*
 * Builds the student dialog's fifteen line edits from one table of field, label and object name,
 * lays them out two to a line, and sends every key and focus event of the boxes and buttons
 * through eventFilter. Enter in a box runs that box's rule through checkBox. When the rule passes,
 * the focus moves to the next field in kEnterOrder. Losing focus runs the same check once the new
 * focus has settled. Saving runs saveCheck and then fitCheck over all texts before addStudent or
 * modifyStudent writes the table, and savedRow is set only when the dialog is accepted. load must
 * run after buildUi, because it shows and hides the buttons that buildUi creates.
 */
#include "classes/RecordEditor.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include "classes/RosterTable.h"
#include "frame/AppContext.h"
#include "platform/Prompter.h"

using namespace roster;

namespace {

// One box of the dialog: the field it edits, its label text and the object name given to its line
// edit; both strings are UTF-16 literals turned into QString when the box is built.
struct BoxDef {
    Column field;
    const char16_t* label;
    const char16_t* name;
};

// Column order: the boxes' names and their labels.
const BoxDef kBoxes[kFieldCount] = {
    {Number, u"序号：", u"编辑框_序号"},
    {Name, u"姓名：", u"编辑框_姓名"},
    {Gender, u"性别：", u"编辑框_性别"},
    {Address, u"家庭住址：", u"编辑框_家庭住址"},
    {Phone1, u"联系电话1：", u"编辑框_联系电话1"},
    {Phone2, u"联系电话2：", u"编辑框_联系电话2"},
    {IdNumber, u"身份证号：", u"编辑框_身份证号"},
    {StudentNumber, u"学籍号：", u"编辑框_学籍号"},
    {Father, u"父亲：", u"编辑框_父亲"},
    {Mother, u"母亲：", u"编辑框_母亲"},
    {Language, u"语种：", u"编辑框_语种"},
    {Talent, u"特长：", u"编辑框_特长"},
    {Post, u"职务：", u"编辑框_职务"},
    {Boarding, u"是否住校：", u"编辑框_是否住校"},
    {Remark, u"备注：", u"编辑框_备注"},
};

// Where Enter moves the focus, in the order the boxes are filled in. 备注 goes on to the buttons.
const Column kEnterOrder[] = {Name,   Gender,  IdNumber, StudentNumber, Father, Phone1,   Mother,
                              Phone2, Address, Talent,   Language,      Post,   Boarding, Remark};

// True only for a key press of either Return key (main keyboard or keypad); releases and every
// other event give false, so the filter's Enter branches consume presses alone.
bool isEnter(QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

}  // namespace

// The dialog is built and loaded during construction, so box() and the button states are valid as
// soon as it exists; `row` is kept as given and offset by one only where studentBoxes is called.
RecordEditor::RecordEditor(AppContext& ctx, const QString& tablePath, EditMode mode, int row,
                           QWidget* parent)
    : QDialog(parent), m_ctx(ctx), m_tablePath(tablePath), m_mode(mode), m_row(row) {
    setObjectName(QStringLiteral("修改个人信息"));
    setWindowTitle(QStringLiteral("修改个人信息"));
    setModal(true);
    resize(593, 511);
    buildUi();
    load();
}

void RecordEditor::buildUi() {
    // m_boxes and labels are sized first and filled by field index rather than appended, so
    // m_boxes[Column] finds the right box whatever order kBoxes lists them in.
    m_boxes.resize(kFieldCount);
    QList<QLabel*> labels(kFieldCount);
    for (const BoxDef& def : kBoxes) {
        auto* box = new QLineEdit(this);
        box->setObjectName(QString::fromUtf16(def.name));
        box->installEventFilter(this);
        m_boxes[def.field] = box;
        auto* label = new QLabel(QString::fromUtf16(def.label), this);
        label->setBuddy(box);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        labels[def.field] = label;
    }

    // Two boxes a line, in the order Enter walks through them.
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(14);
    // Only the two box columns (1 and 3) stretch; the label columns keep their natural width.
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    int line = 0;
    auto pair = [&](Column left, Column right) {
        grid->addWidget(labels[left], line, 0);
        grid->addWidget(m_boxes[left], line, 1);
        grid->addWidget(labels[right], line, 2);
        grid->addWidget(m_boxes[right], line, 3);
        ++line;
    };
    auto wide = [&](Column field) {
        grid->addWidget(labels[field], line, 0);
        // The wide rows span columns 1 to 3, so the address and remark boxes reach across both box
        // columns.
        grid->addWidget(m_boxes[field], line, 1, 1, 3);
        ++line;
    };
    // 序号 sits alone on the first line with its right half empty.
    grid->addWidget(labels[Number], line, 0);
    grid->addWidget(m_boxes[Number], line, 1);
    ++line;
    pair(Name, Gender);
    pair(IdNumber, StudentNumber);
    pair(Father, Phone1);
    pair(Mother, Phone2);
    wide(Address);
    pair(Talent, Language);
    pair(Post, Boarding);
    wide(Remark);

    m_add = new QPushButton(QStringLiteral("添加"), this);
    m_add->setObjectName(QStringLiteral("修改个人信息_超级按钮_添加"));
    m_modify = new QPushButton(QStringLiteral("修改"), this);
    m_modify->setObjectName(QStringLiteral("修改个人信息_超级按钮_修改"));
    m_cancel = new QPushButton(QStringLiteral("取消"), this);
    m_cancel->setObjectName(QStringLiteral("超级按钮_取消"));
    for (QPushButton* button : {m_add, m_modify, m_cancel}) {
        // Enter is handled per control: in a box it checks and moves on, it never saves.
        button->setAutoDefault(false);
        button->setDefault(false);
        // The buttons are filtered too, so Enter on a focused button clicks that button (see
        // eventFilter).
        button->installEventFilter(this);
        button->setMinimumWidth(90);
    }
    connect(m_add, &QPushButton::clicked, this, &RecordEditor::addStudent);
    connect(m_modify, &QPushButton::clicked, this, &RecordEditor::modifyStudent);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_add);
    buttons->addWidget(m_modify);
    buttons->addWidget(m_cancel);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 18);
    layout->addLayout(grid);
    layout->addStretch(1);
    layout->addLayout(buttons);

    // Tab follows the same walk as Enter: 序号, then kEnterOrder, then the three buttons.
    QWidget* previous = m_boxes[Number];
    for (Column field : kEnterOrder) {
        setTabOrder(previous, m_boxes[field]);
        previous = m_boxes[field];
    }
    setTabOrder(previous, m_add);
    setTabOrder(m_add, m_modify);
    setTabOrder(m_modify, m_cancel);
}

void RecordEditor::load() {
    // In add mode every box is cleared and only 添加 is shown; otherwise the record at position
    // m_row + 1 (records count from 1, list rows from 0) fills the boxes and only 修改 is shown.
    if (m_mode == EditMode::Add) {
        for (QLineEdit* box : m_boxes) box->clear();
        m_add->show();
        m_modify->hide();
        return;
    }
    const auto boxes = studentBoxes(m_tablePath, m_row + 1);
    if (!boxes) return;  // no such record: empty boxes, both buttons
    for (int field = 0; field < kFieldCount; ++field) m_boxes[field]->setText(boxes->value(field));
    m_modify->show();
    m_add->hide();
}

// The fifteen texts in field order, as saveCheck and recordFromBoxes expect, since m_boxes is
// indexed by field.
QStringList RecordEditor::texts() const {
    QStringList result;
    result.reserve(kFieldCount);
    for (const QLineEdit* box : m_boxes) result << box->text();
    return result;
}

// Only the name, parent, gender, phone and number boxes have a rule; the others return false and
// are never checked on Enter or focus loss. The identity number is checked as typed here
// (IdNumberRaw) in both modes.
bool RecordEditor::ruleFor(Column field, Rule* rule) const {
    switch (field) {
        case Name:
        case Father:
        case Mother:
            *rule = Rule::Name;
            return true;
        case Gender:
            *rule = Rule::Gender;
            return true;
        case IdNumber:
            *rule = Rule::IdNumberRaw;
            return true;
        case StudentNumber:
            *rule = Rule::StudentNumber;
            return true;
        case Phone1:
            *rule = Rule::Phone1;
            return true;
        case Phone2:
            *rule = Rule::Phone2;
            return true;
        default:
            return false;
    }
}

// Returns true for a box without a rule or whose text passes; otherwise shows one message through
// the prompter and returns false, which enterPressed uses to keep the focus where it is.
bool RecordEditor::checkBox(Column field) {
    Rule rule;
    if (!ruleFor(field, &rule)) return true;
    QString message = check(rule, m_boxes[field]->text());
    if (message.isEmpty()) return true;
    // The parents' boxes share the name rule; the message says which box is wrong.
    if (field == Father) message = kBadFather;
    if (field == Mother) message = kBadMother;
    m_ctx.prompter.message(message);
    return false;
}

void RecordEditor::showEvent(QShowEvent* event) {
    // Only a show the program caused moves the focus; a spontaneous one from the window system,
    // such as restoring the window, leaves it where it was.
    QDialog::showEvent(event);
    // The number is filled in by the program; the teacher starts with the name.
    if (!event->spontaneous()) m_boxes[Name]->setFocus(Qt::OtherFocusReason);
}

void RecordEditor::enterPressed(Column field) {
    if (!checkBox(field)) return;  // the focus stays for the correction
    // From 备注 the focus goes to whichever save button load left visible; when both are visible (no
    // record found), 修改 ends up focused because it is set second.
    if (field == Remark) {
        if (!m_add->isHidden()) m_add->setFocus(Qt::TabFocusReason);
        if (!m_modify->isHidden()) m_modify->setFocus(Qt::TabFocusReason);
        return;
    }
    // The loop stops one entry short because the last one, 备注, is handled above; a field not in
    // kEnterOrder moves nothing.
    for (size_t i = 0; i + 1 < std::size(kEnterOrder); ++i) {
        if (kEnterOrder[i] == field) {
            m_boxes[kEnterOrder[i + 1]]->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

bool RecordEditor::eventFilter(QObject* watched, QEvent* event) {
    // Enter on any of the three buttons clicks it and is consumed, so Enter on 取消 rejects the
    // dialog instead of saving.
    if (isEnter(event) && (watched == m_add || watched == m_modify || watched == m_cancel)) {
        static_cast<QPushButton*>(watched)->click();
        return true;
    }
    auto* box = qobject_cast<QLineEdit*>(watched);
    // A box's field is its index in m_boxes; any watched object that is not one of the boxes goes
    // straight to QDialog.
    const qsizetype field = box ? m_boxes.indexOf(box) : -1;
    if (field < 0) return QDialog::eventFilter(watched, event);

    if (isEnter(event)) {
        // 序号 has no Enter handling; Enter never reaches the dialog's default-button logic.
        if (field != Number) enterPressed(Column(field));
        return true;
    }
    Rule rule;
    // Only boxes that have a rule schedule a check when they lose focus.
    if (event->type() == QEvent::FocusOut && ruleFor(Column(field), &rule)) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // A message box or menu taking the focus is not the user leaving the box.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            // Checked once the focus has arrived where the user sent it. Going to a button does
            // not count: saving checks again, and cancelling should not complain.
            QTimer::singleShot(0, this, [this, field] {
                // The timer is bound to the dialog, so it is dropped if the dialog is destroyed
                // first; a dialog already hidden, for instance after a save accepted it, is not
                // checked either.
                if (!isVisible()) return;
                QWidget* now = QApplication::focusWidget();
                if (now == m_add || now == m_modify || now == m_cancel) return;
                checkBox(Column(field));
            });
        }
    }
    return QDialog::eventFilter(watched, event);
}

void RecordEditor::addStudent() {
    const QStringList boxes = texts();
    // The per-field rules come first, then fitCheck on the record the boxes would store; only the
    // first failing message is shown and nothing is written.
    QString message = saveCheck(boxes, EditMode::Add);
    if (message.isEmpty()) message = fitCheck(recordFromBoxes(0, boxes));
    if (!message.isEmpty()) {
        m_ctx.prompter.message(message);
        return;
    }
    // roster::addStudent gives the new student's list row, or a negative value when the table
    // could not be written; the dialog then stays open with the typed texts.
    const int row = roster::addStudent(m_tablePath, boxes);
    if (row < 0) {
        m_ctx.prompter.message(QStringLiteral("学生信息没有保存：花名册表无法写入。"));
        return;
    }
    m_savedRow = row;
    accept();
}

void RecordEditor::modifyStudent() {
    const QStringList boxes = texts();
    // The same two checks as adding, except that EditMode::Modify checks the identity number after
    // half-width conversion.
    QString message = saveCheck(boxes, EditMode::Modify);
    if (message.isEmpty()) message = fitCheck(recordFromBoxes(0, boxes));
    if (!message.isEmpty()) {
        m_ctx.prompter.message(message);
        return;
    }
    // A semester nobody imported into yet has no table: it gets one, as adding would make it.
    roster::ensureTable(m_tablePath);
    // The record is looked up again after ensureTable; when position m_row + 1 holds none, nothing
    // is written and the dialog is still accepted with m_row as savedRow.
    const bool hasRecord = studentBoxes(m_tablePath, m_row + 1).has_value();
    if (hasRecord && !roster::modifyStudent(m_tablePath, m_row, boxes)) {
        m_ctx.prompter.message(QStringLiteral("学生信息没有保存：花名册表无法写入。"));
        return;
    }
    m_savedRow = m_row;
    accept();
}
