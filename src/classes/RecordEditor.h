#pragma once

#include <QDialog>
#include <QList>

#include "classes/RosterRules.h"

class QLineEdit;
class QPushButton;
struct AppContext;

// "修改个人信息": adds a student to, or rewrites one student of, the roster table of a semester.
// Every checked box is checked when Enter is pressed in it and when it loses focus; the record is
// checked again, in a fixed order, when it is saved. The dialog is accepted only after the table
// was written (or, when modifying a row that has no record, after nothing had to be written).
class RecordEditor : public QDialog {
    Q_OBJECT
public:
    // `row` is the list row being modified (-1 for none); ignored when adding.
    RecordEditor(AppContext& ctx, const QString& tablePath, roster::EditMode mode, int row,
                 QWidget* parent = nullptr);

    // The list row to select after the dialog was accepted: the new student, or the modified row.
    int savedRow() const { return m_savedRow; }

    QLineEdit* box(roster::Column field) const { return m_boxes.value(field); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildUi();
    void load();
    QStringList texts() const;
    // The rule a box is checked with on Enter and on losing focus, if any.
    bool ruleFor(roster::Column field, roster::Rule* rule) const;
    // Shows the rule's message and returns false when the box's text fails.
    bool checkBox(roster::Column field);
    void enterPressed(roster::Column field);
    void addStudent();
    void modifyStudent();

    AppContext& m_ctx;
    QString m_tablePath;
    roster::EditMode m_mode;
    int m_row;
    int m_savedRow = -1;
    QList<QLineEdit*> m_boxes;  // by field
    QPushButton* m_add = nullptr;
    QPushButton* m_modify = nullptr;
    QPushButton* m_cancel = nullptr;
};
