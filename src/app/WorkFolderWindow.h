#pragma once

#include <QDialog>

class QLineEdit;
class Prompter;
class Workspace;

// The first start's window: the user picks the work folder and "保存" lays out the workspace.
// Closing it without saving leaves no workspace behind.
class WorkFolderWindow : public QDialog {
    Q_OBJECT
public:
    WorkFolderWindow(Workspace& workspace, Prompter& prompter, QWidget* parent = nullptr);

    QLineEdit* folderEdit() const { return m_edit; }

public slots:
    void browse();
    // Accepts the window when the workspace was laid out; otherwise tells why and stays open.
    void save();

private:
    Workspace& m_workspace;
    Prompter& m_prompter;
    QLineEdit* m_edit = nullptr;
};
