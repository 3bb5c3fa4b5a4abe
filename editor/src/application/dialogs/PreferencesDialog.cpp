/*
 * Shows and edits the application settings: the update check, statistics, the new-project prompt,
 * the project and export folders, and the language. The constructor loads values from Settings and
 * builds the language list from the menu's language actions. accept checks both folder fields,
 * writes every setting back, and switches language by triggering the chosen action. Each browse
 * button reaches browsePathFor through a QSignalMapper that maps it to its line edit.
 */
#include "application/dialogs/PreferencesDialog.h"

#include "application/Settings/Settings.h"
#include "application/dialogs/PreferencesDialogForm.h"
#include "application/util/Filesystem.h"
#include "application/dialogs/ModalRun.h"
#include "application/util/Update.h"
#include "application/util/Workaround.h"

#include <QEvent>
#include <QSignalMapper>
#include <QToolTip>

PreferencesDialog::PreferencesDialog(QList<QAction*> actions, QWidget* parent)
    : QDialog(parent)
    , ui(new Ui_PreferencesDialog)
{
    ui->setupUi(this);
    Workaround::Ui::apply(this);

    // Without an update feed no check is offered, as in the menu.
    const bool updates = Update::available();
    ui->checkForUpdatesCheckBox->setEnabled(updates);
    ui->checkForUpdatesLabel->setEnabled(updates);
    // Without a feed the box shows unchecked, whatever the stored setting is.
    ui->checkForUpdatesCheckBox->setChecked(updates && Settings::checkForUpdates());
    ui->statisticsCheckBox->setChecked(Settings::sendStatistics());
    ui->newProjectCheckBox->setChecked(!Settings::dontShowNewProjectDialog());
    ui->projectSavePath->setText(Settings::projectPath());
    ui->videoSavePath->setText(Settings::exportPath());

    // Only actions that carry data count as languages, keyed by their data string; a later action
    // with the same key replaces an earlier one.
    for (QAction* action : actions)
        if (action && !action->data().isNull())
            languageActions[action->data().toString()] = action;
    fillLanguages();

    QSignalMapper* mapper = new QSignalMapper(this);
    mapper->setMapping(ui->projectSavePathButton, ui->projectSavePath);
    mapper->setMapping(ui->videoSavePathButton, ui->videoSavePath);
    connect(ui->projectSavePathButton, SIGNAL(clicked()), mapper, SLOT(map()));
    connect(ui->videoSavePathButton, SIGNAL(clicked()), mapper, SLOT(map()));
    connect(mapper, SIGNAL(mapped(QWidget*)), this, SLOT(browsePathFor(QWidget*)));
}

PreferencesDialog::~PreferencesDialog()
{
    delete ui;
}

void PreferencesDialog::fillLanguages()
{
    // QMap keys come sorted, so the combo lists languages in key order and row i matches keys[i].
    // With no checked action, the first row stays current.
    const QStringList keys = languageActions.keys();
    for (int i = 0; i < keys.size(); ++i) {
        QAction* action = languageActions.value(keys[i]);
        ui->languageComboBox->addItem(action->text(), keys[i]);
        if (action->isChecked())
            ui->languageComboBox->setCurrentIndex(i);
    }
}

bool PreferencesDialog::check(QLineEdit* field)
{
    QString reason;
    // isPathValid fills reason when it refuses the path.
    const bool valid = Filesystem::isPathValid(field->text(), &reason);
    if (!valid) {
        field->setFocus(Qt::OtherFocusReason);
        field->selectAll();
        // Focus and selection put the user on the text to correct, and the reason appears as a
        // tooltip at the field's top-left corner.
        QToolTip::showText(field->mapToGlobal(QPoint(0, 0)), reason, field);
    }
    return valid;
}

bool PreferencesDialog::validate()
{
    // && stops at the first bad field, so only one tooltip shows, and the project path is checked
    // first.
    return check(ui->projectSavePath) && check(ui->videoSavePath);
}

void PreferencesDialog::accept()
{
    // A bad folder keeps the dialog open, with nothing saved.
    if (!validate())
        return;
    // The greyed box is no answer: the stored choice stays for a feed.
    if (Update::available())
        Settings::setCheckForUpdates(ui->checkForUpdatesCheckBox->isChecked());
    Settings::setSendStatistics(ui->statisticsCheckBox->isChecked());
    // The box asks whether to show the dialog; the setting stores the opposite.
    Settings::setDontShowNewProjectDialog(!ui->newProjectCheckBox->isChecked());
    Settings::setProjectPath(Filesystem::cleanPath(ui->projectSavePath->text()));
    Settings::setExportPath(Filesystem::cleanPath(ui->videoSavePath->text()));

    // With no language offered there is nothing to switch to.
    const QString key = ui->languageComboBox->currentData().toString();
    // An index of -1 means the combo is empty. A key with no action gives null, and no switch
    // happens.
    if (QAction* action = ui->languageComboBox->currentIndex() >= 0 ? languageActions.value(key) : nullptr)
        action->activate(QAction::Trigger);
    QDialog::accept();
}

void PreferencesDialog::browsePathFor(QWidget* field)
{
    // The mapper passes the field as a QWidget; anything that is not a line edit is ignored.
    QLineEdit* edit = qobject_cast<QLineEdit*>(field);
    if (!edit)
        return;
    const QString folder = Filesystem::browseDirectory(edit->text());
    // An empty result means the browse was cancelled; the field keeps its text.
    if (!folder.isEmpty())
        edit->setText(folder);
}

void PreferencesDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // After the first show the size is frozen at what the layout gave.
    setMinimumSize(width(), height());
    setMaximumSize(width(), height());
}

void PreferencesDialog::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        ui->retranslateUi(this);
    // The texts are set again before the base class handles the event.
    QDialog::changeEvent(event);
}

int PreferencesDialog::exec()
{
    // In normal runs this returns QDialog::exec's result; with a test answerer set, the answerer
    // can close the dialog first.
    return Dialogs::runModal(*this, [this]() { return QDialog::exec(); });
}
