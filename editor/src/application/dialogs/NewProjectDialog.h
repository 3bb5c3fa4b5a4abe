#pragma once

// Asked at a new project: a one-click wide-screen or standard format, the
// full project settings in a fold-out, or a recent project to open instead.
// The format buttons apply to the story at once; OK remembers the result
// as the last used project settings.

#include <QDialog>
#include <QPair>
#include <QString>

namespace Story {
class Object;
}

class ProjectSettingsWidget;
class Ui_NewProjectDialog;

class NewProjectDialog : public QDialog
{
    Q_OBJECT
public:
    explicit NewProjectDialog(QWidget* parent);
    ~NewProjectDialog() override;

    void setStory(const Story::Object* story);
    bool isDontShowAgainChecked() const;
    // Applies the last used project settings to the story.
    void loadLastUsed();
    QString selectedProjectPath() const { return selectedPath; }

    Ui_NewProjectDialog* form() const { return ui; }
    ProjectSettingsWidget* settings() const { return settingsWidget; }

    // Runs modally through the dialogs' test hook (Dialogs::runModal).
    int exec() override;

public slots:
    void accept() override;

private slots:
    void selectWideScreen();
    void selectStdScreen();
    void openProject();
    void rescale();
    void selectRatio(QPair<int, int> size);

protected:
    void changeEvent(QEvent* event) override;

private:
    Ui_NewProjectDialog* ui;
    ProjectSettingsWidget* settingsWidget;
    QString selectedPath;
};
