/*
 * Builds and runs the dialog that lists the files an import could not use. Ui_ImportErrorDialog
 * creates the widget tree in code and sets its texts, and ImportErrorDialog owns that form and
 * adds one row per file through addFile. exec goes through Dialogs::runModal, so a test answerer
 * can close the dialog. On show the dialog centres on its parent and freezes its size, and a
 * language change sets the texts again.
 */
#include "application/dialogs/ImportErrorDialog.h"

#include "application/dialogs/ModalRun.h"
#include "application/util/Workaround.h"

#include "Media/File.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QSpacerItem>
#include <QVBoxLayout>

void Ui_ImportErrorDialog::setupUi(QDialog* dialog)
{
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("ImportErrorDialog"));
    // The fixed size policy, together with the size lock in showEvent, keeps the dialog at this
    // laid-out size.
    dialog->resize(576, 278);
    dialog->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    dialog->setModal(true);
    verticalLayout = new QVBoxLayout(dialog);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(15);
    label = new QLabel(dialog);
    label->setObjectName(QStringLiteral("label"));
    verticalLayout->addWidget(label);
    fileList = new QListWidget(dialog);
    fileList->setObjectName(QStringLiteral("fileList"));
    // The Expanding vertical policy and the stretch factor 1 given to addWidget below let the list
    // take all spare height.
    fileList->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Expanding);
    fileList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    fileList->setProperty("showDropIndicator", QVariant(false));
    fileList->setSelectionMode(QAbstractItemView::NoSelection);
    fileList->setTextElideMode(Qt::ElideMiddle);
    // Rows are read, never picked: no current-row mark.
    fileList->setFocusPolicy(Qt::NoFocus);
    verticalLayout->addWidget(fileList, 1);
    horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    noteLabel = new QLabel(dialog);
    noteLabel->setObjectName(QStringLiteral("noteLabel"));
    horizontalLayout->addWidget(noteLabel);
    // The spacer pushes the note to the left edge and the OK button to the right edge.
    horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    buttonBox = new QDialogButtonBox(dialog);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    buttonBox->setStandardButtons(QDialogButtonBox::Ok);
    horizontalLayout->addWidget(buttonBox);
    verticalLayout->addLayout(horizontalLayout);
    // Texts are set only once every widget exists, because retranslateUi writes to label and
    // noteLabel.
    retranslateUi(dialog);
    // OK's accepted signal closes the dialog through accept; connectSlotsByName then wires any
    // on_<object>_<signal> slots by the object names set above.
    QObject::connect(buttonBox, SIGNAL(accepted()), dialog, SLOT(accept()));
    QMetaObject::connectSlotsByName(dialog);
}

void Ui_ImportErrorDialog::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(QCoreApplication::translate("ImportErrorDialog", "Can't open files"));
    label->setText(
        QCoreApplication::translate("ImportErrorDialog", "Cannot open files listed below. Unknown format or corrupted file."));
    noteLabel->setText(QCoreApplication::translate("ImportErrorDialog", "All listed files will be removed from project"));
}

ImportErrorDialog::ImportErrorDialog(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui_ImportErrorDialog)
{
    ui->setupUi(this);
    Workaround::Ui::apply(this);
}

ImportErrorDialog::~ImportErrorDialog()
{
    // ui is a plain owned object, not a QObject child, so it is deleted here; the widgets it
    // points to belong to the dialog and go with it.
    delete ui;
}

void ImportErrorDialog::addFile(const Media::File* file)
{
    // A null file adds nothing; a file without a path still adds an empty row, so every reported
    // file gets one row.
    if (file)
        ui->fileList->addItem(file->path ? *file->path : QString());
}

int ImportErrorDialog::exec()
{
    // In normal runs this returns QDialog::exec's result; with a test answerer set, the answerer
    // can close the dialog first.
    return Dialogs::runModal(*this, [this]() { return QDialog::exec(); });
}

void ImportErrorDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Centring runs after the base show, when the size is known; making minimum and maximum equal
    // to the current size then stops any resizing.
    adjustPosition(parentWidget());
    setMinimumSize(size());
    setMaximumSize(size());
}

void ImportErrorDialog::changeEvent(QEvent* event)
{
    // The texts are set again before the base class handles the event.
    if (event->type() == QEvent::LanguageChange)
        ui->retranslateUi(this);
    QDialog::changeEvent(event);
}
