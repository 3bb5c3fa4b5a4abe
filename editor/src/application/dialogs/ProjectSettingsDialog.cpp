/*
 * Hosts a ProjectSettingsWidget in a fixed-size dialog with OK and Cancel.
 * Ui_ProjectSettingsDialog builds the frame in code; the constructor then drops the settings
 * widget into its empty row. OK applies the widget's edits to the story before the dialog closes.
 * Cancel only closes, so the story keeps its settings. exec goes through Dialogs::runModal.
 */
#include "application/dialogs/ProjectSettingsDialog.h"

#include "application/dialogs/ProjectSettingsWidget.h"
#include "application/dialogs/ModalRun.h"
#include "application/util/Workaround.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QSpacerItem>
#include <QVBoxLayout>

void Ui_ProjectSettingsDialog::setupUi(QDialog* dialog)
{
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("ProjectSettingsDialog"));
    dialog->resize(440, 240);
    verticalLayout = new QVBoxLayout(dialog);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(0);
    settingsLayout = new QHBoxLayout();
    settingsLayout->setObjectName(QStringLiteral("settingsLayout"));
    settingsLayout->setSpacing(0);
    verticalLayout->addLayout(settingsLayout);
    // The spacer keeps the settings at the top and the buttons at the bottom when the dialog is
    // taller than its content.
    verticalLayout->addItem(new QSpacerItem(20, 34, QSizePolicy::Minimum, QSizePolicy::Expanding));
    buttonBox = new QDialogButtonBox(dialog);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    buttonBox->setOrientation(Qt::Horizontal);
    buttonBox->setStandardButtons(QDialogButtonBox::Cancel | QDialogButtonBox::Ok);
    verticalLayout->addWidget(buttonBox);
    retranslateUi(dialog);
    QObject::connect(buttonBox, SIGNAL(accepted()), dialog, SLOT(accept()));
    QObject::connect(buttonBox, SIGNAL(rejected()), dialog, SLOT(reject()));
    QMetaObject::connectSlotsByName(dialog);
}

void Ui_ProjectSettingsDialog::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(QCoreApplication::translate("ProjectSettingsDialog", "Project settings"));
}

ProjectSettingsDialog::ProjectSettingsDialog(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui_ProjectSettingsDialog)
    , settingsWidget(new ProjectSettingsWidget(nullptr))
{
    ui->setupUi(this);
    ui->settingsLayout->addWidget(settingsWidget);
    Workaround::Ui::apply(this);
}

ProjectSettingsDialog::~ProjectSettingsDialog()
{
    // Only the form struct is deleted here; the widgets, the settings widget included, go with the
    // dialog as its children.
    delete ui;
}

void ProjectSettingsDialog::setStory(const Story::Object* story)
{
    settingsWidget->setStory(story);
}

void ProjectSettingsDialog::accept()
{
    // Applying before QDialog::accept sends the settings while the dialog is still open, before
    // exec returns Accepted.
    settingsWidget->apply();
    QDialog::accept();
}

void ProjectSettingsDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Room for the form's own spacing before the size is kept.
    resize(width(), qMax(height(), sizeHint().height()));
    // Equal minimum and maximum pin the dialog at this size, so the user cannot resize it.
    setMinimumSize(width(), height());
    setMaximumSize(width(), height());
}

void ProjectSettingsDialog::changeEvent(QEvent* event)
{
    // This form translates only the window title; the settings widget handles its own
    // LanguageChange.
    if (event->type() == QEvent::LanguageChange)
        ui->retranslateUi(this);
    QDialog::changeEvent(event);
}

int ProjectSettingsDialog::exec()
{
    return Dialogs::runModal(*this, [this]() { return QDialog::exec(); });
}
