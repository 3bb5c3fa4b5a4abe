#pragma once

// How an export ended: the saved file and "open its folder" on success,
// the error and the support contact on failure.

#include <QDialog>
#include <QString>

class Ui_ExportResultDialog;

class ExportResultDialog : public QDialog
{
    Q_OBJECT
public:
    enum Result
    {
        Failure = 0,
        Success = 1
    };

    explicit ExportResultDialog(QWidget* parent);
    ~ExportResultDialog() override;

    void setResult(Result result);
    void setOutputFileName(QString name);
    // Where the file is: told in the text when no file browser can show it.
    void setOutputFolder(QString folder);
    // The name the user chose, when another file took it while the movie
    // was written and kept it: the text says the movie went elsewhere.
    void setTakenName(QString name);
    void setErrorDescription(QString text);
    bool openDirectorySelected() const;

    int exec() override;
    Ui_ExportResultDialog* form() const { return ui; }

public slots:
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void updateView();
    void updateDescription();

    Ui_ExportResultDialog* ui;
    Result result = Failure;
    const bool canShowFolder;
    QString fileName;
    QString folder;
    QString takenName;
};
