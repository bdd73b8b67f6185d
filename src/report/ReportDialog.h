#pragma once

#include <QDialog>
#include <functional>

#include "report/Document.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;
class ReportRunner;
struct AppContext;

// The window a page opens to print one of its documents: the page's own choices (columns, a date
// range, a month) and views on top, the class name for the title line, then 打印预览, 打印,
// 导出PDF and 关闭 with the progress line beside them. The controls are named after the window:
// "打印花名册_超级按钮_打印", "打印花名册_编辑框_班级", ...
class ReportDialog : public QDialog {
    Q_OBJECT
public:
    ReportDialog(AppContext& ctx, const QString& name, QWidget* parent = nullptr);

    // The document as the choices stand when a command is given; built on the interface thread
    // (reading the records is quick), laid out off it.
    void setDocument(std::function<report::Document()> build) { m_build = std::move(build); }
    // Where the page puts its choices and views.
    QVBoxLayout* body() const { return m_body; }
    // The class name typed into the window (remembered for the next title line).
    QString className() const;

    ReportRunner* runner() const { return m_runner; }
    QPushButton* previewButton() const { return m_preview; }
    QPushButton* printButton() const { return m_print; }
    QPushButton* pdfButton() const { return m_pdf; }
    QLabel* status() const { return m_status; }

private:
    report::Document document();

    AppContext& m_ctx;
    std::function<report::Document()> m_build;
    QVBoxLayout* m_body = nullptr;
    QLineEdit* m_class = nullptr;
    QProgressBar* m_bar = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_preview = nullptr;
    QPushButton* m_print = nullptr;
    QPushButton* m_pdf = nullptr;
    QPushButton* m_close = nullptr;
    ReportRunner* m_runner = nullptr;
};
