#pragma once

// Changes the current project's settings: the project settings widget with
// OK, which applies them to the story, and Cancel, which changes nothing.

#include <QDialog>

namespace Story {
class Object;
}

class ProjectSettingsWidget;
class QDialogButtonBox;
class QHBoxLayout;
class QVBoxLayout;

class Ui_ProjectSettingsDialog
{
public:
    QVBoxLayout* verticalLayout;
    QHBoxLayout* settingsLayout;
    QDialogButtonBox* buttonBox;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

class ProjectSettingsDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ProjectSettingsDialog(QWidget* parent);
    ~ProjectSettingsDialog() override;

    void setStory(const Story::Object* story);

    Ui_ProjectSettingsDialog* form() const { return ui; }
    ProjectSettingsWidget* settings() const { return settingsWidget; }

    // Runs modally through the dialogs' test hook (Dialogs::runModal).
    int exec() override;

public slots:
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    Ui_ProjectSettingsDialog* ui;
    ProjectSettingsWidget* settingsWidget;
};
