/*
 * Shows how an export ended. setResult picks the success or failure page of the form's stack and
 * sets the window title. The file name, folder and taken-name setters each rebuild the success
 * text. The "open output folder" choice is read from Settings on construction and written back
 * only when the dialog is accepted. openDirectorySelected reports that choice only after a success
 * on a system with a file browser. When shown, the dialog fixes its size to its content.
 */
#include "application/export/ExportResultDialog.h"

#include "application/Settings/Settings.h"
#include "application/dialogs/ModalRun.h"
#include "application/export/ExportResultDialogForm.h"
#include "application/util/Customization.h"
#include "application/util/Workaround.h"

#include <Zolvex/Util/Utils.h>

#include <QDir>

// canShowFolder is fixed here and never changes. It decides whether the checkbox is visible, how
// the success text reads, and what openDirectorySelected returns.
ExportResultDialog::ExportResultDialog(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui_ExportResultDialog)
    , canShowFolder(Zolvex::Util::CanExploreFiles())
{
    ui->setupUi(this);
    Workaround::Ui::apply(this);
    ui->openOutputCheckBox->setChecked(Settings::openOutputAfterExport());
    // Without a file browser the choice would do nothing: the text says where the file is instead.
    ui->openOutputCheckBox->setVisible(canShowFolder);
    // Support is named only where there is an address to write to.
    const QString mail = Customization::supportMail();
    ui->supportInfo->setText(tr("Please contact <a href=\"%1\">%2</a> to solve your problem.")
                                 .arg(Customization::supportMailLink().toHtmlEscaped())
                                 .arg(mail.toHtmlEscaped()));
    // An empty address hides the whole support line instead of showing a link with no target.
    ui->supportInfo->setVisible(!mail.isEmpty());
    // A link that nothing opens says so.
    Zolvex::Util::OpenLinksThroughOpenUrl(ui->errorDescription);
    Zolvex::Util::OpenLinksThroughOpenUrl(ui->supportInfo);
}

ExportResultDialog::~ExportResultDialog()
{
    delete ui;
}

void ExportResultDialog::setResult(Result value)
{
    result = value;
    updateView();
}

void ExportResultDialog::updateView()
{
    if (result == Failure) {
        ui->stack->setCurrentWidget(ui->failurePage);
        setWindowTitle(tr("Failure"));
    } else if (result == Success) {
        ui->stack->setCurrentWidget(ui->successPage);
        setWindowTitle(tr("Success"));
    }
    adjustSize();
}

void ExportResultDialog::setOutputFileName(QString name)
{
    fileName = name;
    updateDescription();
}

void ExportResultDialog::setOutputFolder(QString path)
{
    folder = path;
    updateDescription();
}

void ExportResultDialog::setTakenName(QString name)
{
    takenName = name;
    updateDescription();
}

void ExportResultDialog::updateDescription()
{
    // The folder is named only when no browser can open it and a folder is known. For example,
    // with canShowFolder false, file "a.mp4" and folder "C:/out", the second text is used and the
    // folder is shown with native separators.
    QString text = canShowFolder || folder.isEmpty()
        ? tr("Your file '%1' has been saved successfully.").arg(fileName)
        : tr("Your file '%1' has been saved successfully in the folder '%2'.")
              .arg(fileName, QDir::toNativeSeparators(folder));
    // A taken name adds a second sentence after one space. Each setter calls this, so the order of
    // the setter calls does not matter.
    if (!takenName.isEmpty())
        text += ' ' + tr("Another file took the name '%1' while saving and was kept.").arg(takenName);
    ui->description->setText(text);
}

void ExportResultDialog::setErrorDescription(QString text)
{
    ui->errorDescription->setText(text);
}

bool ExportResultDialog::openDirectorySelected() const
{
    // This is false on the failure page even if the hidden checkbox is still checked.
    return result == Success && canShowFolder && ui->openOutputCheckBox->isChecked();
}

int ExportResultDialog::exec()
{
    // The lambda calls QDialog::exec explicitly, so the base version runs inside runModal instead
    // of recursing into this override.
    return Dialogs::runModal(*this, [this]() { return QDialog::exec(); });
}

void ExportResultDialog::accept()
{
    // The checkbox state is stored on every accept, whichever page is shown.
    Settings::setOpenOutputAfterExport(ui->openOutputCheckBox->isChecked());
    QDialog::accept();
}

void ExportResultDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    adjustSize();
    adjustPosition(parentWidget());
    // Equal minimum and maximum sizes stop the user from resizing. adjustSize first sizes the
    // dialog to whichever page the stack shows.
    setMinimumSize(size());
    setMaximumSize(size());
}
