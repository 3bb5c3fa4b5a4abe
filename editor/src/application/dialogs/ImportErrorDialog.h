#pragma once

// Lists the files of one import that cannot be used; closing it in any way
// agrees to their removal from the project.

#include <QDialog>

namespace Media {
class File;
}

class QDialogButtonBox;
class QHBoxLayout;
class QLabel;
class QListWidget;
class QVBoxLayout;

class Ui_ImportErrorDialog
{
public:
    QVBoxLayout* verticalLayout;
    QLabel* label;
    QListWidget* fileList;
    QHBoxLayout* horizontalLayout;
    QLabel* noteLabel;
    QDialogButtonBox* buttonBox;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

class ImportErrorDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ImportErrorDialog(QWidget* parent);
    ~ImportErrorDialog() override;

    void addFile(const Media::File* file);
    Ui_ImportErrorDialog* form() const { return ui; }

    // Runs modally through the dialogs' test hook (Dialogs::runModal).
    int exec() override;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    Ui_ImportErrorDialog* ui;
};
