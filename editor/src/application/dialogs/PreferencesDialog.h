#pragma once

// The editor's preferences: update checks, usage statistics, the new-project
// dialog at start, the folders for projects and for exported movies, and the
// language, chosen among the caller's language actions. Nothing is stored
// before OK.

#include <QAction>
#include <QDialog>
#include <QList>
#include <QMap>
#include <QString>

class QLineEdit;
class Ui_PreferencesDialog;

class PreferencesDialog : public QDialog
{
    Q_OBJECT
public:
    PreferencesDialog(QList<QAction*> actions, QWidget* parent);
    ~PreferencesDialog() override;

    void fillLanguages();
    // Both folder fields hold usable paths; the first bad one gets the focus
    // and the reason as a tool tip.
    bool validate();

    Ui_PreferencesDialog* form() const { return ui; }

    // Runs modally through the dialogs' test hook (Dialogs::runModal).
    int exec() override;

public slots:
    void accept() override;

private slots:
    void browsePathFor(QWidget* field);

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool check(QLineEdit* field);

    Ui_PreferencesDialog* ui;
    QMap<QString, QAction*> languageActions;
};
