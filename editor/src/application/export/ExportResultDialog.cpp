#include "application/export/ExportResultDialog.h"

#include "application/Settings/Settings.h"
#include "application/dialogs/ModalRun.h"
#include "application/export/ExportResultDialogForm.h"
#include "application/util/Customization.h"
#include "application/util/Workaround.h"

ExportResultDialog::ExportResultDialog(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui_ExportResultDialog)
{
    ui->setupUi(this);
    Workaround::Ui::apply(this);
    ui->openOutputCheckBox->setChecked(Settings::openOutputAfterExport());
    ui->supportInfo->setText(tr("Please contact <a href=\"%1\">%2</a> to solve your problem.")
                                 .arg(Customization::supportMailLink())
                                 .arg(Customization::supportMail()));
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
    ui->description->setText(tr("Your file '%1' has been saved successfully.").arg(name));
}

void ExportResultDialog::setErrorDescription(QString text)
{
    ui->errorDescription->setText(text);
}

bool ExportResultDialog::openDirectorySelected() const
{
    return result == Success && ui->openOutputCheckBox->isChecked();
}

int ExportResultDialog::exec()
{
    return Dialogs::runModal(*this, [this]() { return QDialog::exec(); });
}

void ExportResultDialog::accept()
{
    Settings::setOpenOutputAfterExport(ui->openOutputCheckBox->isChecked());
    QDialog::accept();
}

void ExportResultDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    adjustSize();
    adjustPosition(parentWidget());
    setMinimumSize(size());
    setMaximumSize(size());
}
