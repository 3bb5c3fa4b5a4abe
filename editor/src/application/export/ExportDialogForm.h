/*
 * Builds the export dialog's widget tree by hand. An outer frame holds the tab bar, then a content
 * frame with the preset box, a grid of settings rows, the error label, a form with the destination
 * and name, and the button box. setupUi must run first, because retranslateUi writes to the
 * widgets it creates; ExportDialog calls retranslateUi again on each language change. setupUi ends
 * by connecting the button box and the help button to slots found by name at run time, so the
 * dialog passed in must provide accept, reject and showExportSettingsHelp.
 */
#pragma once

// The form of the export dialog.

#include <ZComboBox.h>

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

class Ui_ExportDialog
{
public:
    // Each pointer is owned by the Qt parent it is created under in setupUi, not by this class,
    // and stays unset until setupUi runs.
    QVBoxLayout* verticalLayout;
    // The frame ExportDialog hides while an export runs; everything the user can press, except the
    // dialogs over it, sits inside it.
    QFrame* globalFrame;
    QVBoxLayout* verticalLayout_3;
    QTabWidget* tabWidget;
    QFrame* contentFrame;
    QVBoxLayout* verticalLayout_2;
    ZComboBox* preset;
    QGridLayout* gridLayout;
    QLabel* labelProjectSettings;
    QLabel* projectSettings;
    QToolButton* projectSettingsButton;
    QLabel* labelExportSettings;
    QLabel* exportSettings;
    QToolButton* exportSettingsHelpButton;
    QLabel* labelFileSize;
    QLabel* fileSize;
    // Empty unless showError has set a message; it has no fixed row of its own, so an error pushes
    // the form below it down.
    QLabel* error;
    QFormLayout* formLayout;
    QLabel* labelSaveTo;
    QHBoxLayout* horizontalLayout;
    ZComboBox* destination;
    QPushButton* browse;
    QLabel* labelName;
    QLineEdit* name;
    QDialogButtonBox* exportButtonBox;

    void setupUi(QDialog* dialog)
    {
        // A name already given to the dialog is kept; the default matters because
        // connectSlotsByName and style sheets go by object names.
        if (dialog->objectName().isEmpty())
            dialog->setObjectName(QStringLiteral("ExportDialog"));
        dialog->resize(717, 481);
        verticalLayout = new QVBoxLayout(dialog);
        verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
        verticalLayout->setSpacing(0);
        globalFrame = new QFrame(dialog);
        globalFrame->setObjectName(QStringLiteral("globalFrame"));
        globalFrame->setFrameShape(QFrame::StyledPanel);
        globalFrame->setFrameShadow(QFrame::Raised);
        verticalLayout_3 = new QVBoxLayout(globalFrame);
        verticalLayout_3->setObjectName(QStringLiteral("verticalLayout_3"));
        verticalLayout_3->setSpacing(0);
        verticalLayout_3->setContentsMargins(0, 0, 0, 0);
        tabWidget = new QTabWidget(globalFrame);
        tabWidget->setObjectName(QStringLiteral("tabWidget"));
        tabWidget->setElideMode(Qt::ElideNone);
        tabWidget->setUsesScrollButtons(false);
        verticalLayout_3->addWidget(tabWidget);

        contentFrame = new QFrame(globalFrame);
        contentFrame->setObjectName(QStringLiteral("contentFrame"));
        contentFrame->setFrameShape(QFrame::StyledPanel);
        contentFrame->setFrameShadow(QFrame::Raised);
        verticalLayout_2 = new QVBoxLayout(contentFrame);
        verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
        // The styleHint property is only a marker for the style; it changes nothing by itself.
        preset = new ZComboBox(contentFrame);
        preset->setObjectName(QStringLiteral("preset"));
        preset->setProperty("styleHint", QStringLiteral("active"));
        verticalLayout_2->addWidget(preset);
        verticalLayout_2->addItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Fixed));

        gridLayout = new QGridLayout();
        gridLayout->setObjectName(QStringLiteral("gridLayout"));
        gridLayout->setHorizontalSpacing(11);
        gridLayout->setVerticalSpacing(15);
        labelProjectSettings = label(contentFrame, "labelProjectSettings");
        gridLayout->addWidget(labelProjectSettings, 0, 0);
        projectSettings = label(contentFrame, "projectSettings");
        gridLayout->addWidget(projectSettings, 0, 1);
        projectSettingsButton = new QToolButton(contentFrame);
        projectSettingsButton->setObjectName(QStringLiteral("projectSettingsButton"));
        projectSettingsButton->setProperty("styleHint", QStringLiteral("settings"));
        gridLayout->addWidget(projectSettingsButton, 0, 2);
        gridLayout->addItem(new QSpacerItem(10, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 3);
        labelExportSettings = label(contentFrame, "labelExportSettings");
        gridLayout->addWidget(labelExportSettings, 1, 0);
        exportSettings = label(contentFrame, "exportSettings");
        gridLayout->addWidget(exportSettings, 1, 1);
        exportSettingsHelpButton = new QToolButton(contentFrame);
        exportSettingsHelpButton->setObjectName(QStringLiteral("exportSettingsHelpButton"));
        exportSettingsHelpButton->setProperty("styleHint", QStringLiteral("help"));
        gridLayout->addWidget(exportSettingsHelpButton, 1, 2);
        gridLayout->addItem(new QSpacerItem(10, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 3);
        labelFileSize = label(contentFrame, "labelFileSize");
        gridLayout->addWidget(labelFileSize, 2, 0);
        fileSize = label(contentFrame, "fileSize");
        // The size label spans columns 1 to 3, covering the button and spacer columns of the rows
        // above, so a size range has room on one line.
        gridLayout->addWidget(fileSize, 2, 1, 1, 3);
        verticalLayout_2->addLayout(gridLayout);

        error = label(contentFrame, "error");
        error->setTextFormat(Qt::RichText);
        error->setWordWrap(true);
        verticalLayout_2->addWidget(error);
        verticalLayout_2->addItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Fixed));

        formLayout = new QFormLayout();
        formLayout->setObjectName(QStringLiteral("formLayout"));
        formLayout->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
        formLayout->setHorizontalSpacing(11);
        formLayout->setVerticalSpacing(15);
        labelSaveTo = label(contentFrame, "labelSaveTo");
        formLayout->setWidget(0, QFormLayout::LabelRole, labelSaveTo);
        horizontalLayout = new QHBoxLayout();
        horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
        horizontalLayout->setSpacing(11);
        horizontalLayout->setContentsMargins(0, 0, 0, 0);
        destination = new ZComboBox(contentFrame);
        destination->setObjectName(QStringLiteral("destination"));
        // Editable so that a typed folder is what DestinationProvider reads through currentText,
        // not only an item from the history.
        destination->setEditable(true);
        destination->setWidePopupEnabled(false);
        horizontalLayout->addWidget(destination);
        browse = new QPushButton(contentFrame);
        browse->setObjectName(QStringLiteral("browse"));
        horizontalLayout->addWidget(browse);
        // Stretch 1 on the combo box and none on the button gives all extra width to the path.
        horizontalLayout->setStretch(0, 1);
        formLayout->setLayout(0, QFormLayout::FieldRole, horizontalLayout);
        labelName = label(contentFrame, "labelName");
        formLayout->setWidget(1, QFormLayout::LabelRole, labelName);
        name = new QLineEdit(contentFrame);
        name->setObjectName(QStringLiteral("name"));
        formLayout->setWidget(1, QFormLayout::FieldRole, name);
        verticalLayout_2->addLayout(formLayout);
        verticalLayout_2->addItem(new QSpacerItem(20, 15, QSizePolicy::Minimum, QSizePolicy::Expanding));

        exportButtonBox = new QDialogButtonBox(contentFrame);
        exportButtonBox->setObjectName(QStringLiteral("exportButtonBox"));
        exportButtonBox->setOrientation(Qt::Horizontal);
        exportButtonBox->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        exportButtonBox->setCenterButtons(true);
        verticalLayout_2->addWidget(exportButtonBox);
        verticalLayout_3->addWidget(contentFrame);
        // Index 1 is the content frame, so extra height goes to the form rather than to the tab
        // bar.
        verticalLayout_3->setStretch(1, 1);
        verticalLayout->addWidget(globalFrame);

        retranslateUi(dialog);
        // The tabs are added later by ExportDialog, which then sets the current tab itself.
        tabWidget->setCurrentIndex(-1);
        QObject::connect(exportButtonBox, SIGNAL(accepted()), dialog, SLOT(accept()));
        QObject::connect(exportButtonBox, SIGNAL(rejected()), dialog, SLOT(reject()));
        QObject::connect(exportSettingsHelpButton, SIGNAL(clicked()), dialog, SLOT(showExportSettingsHelp()));
        // Also connects any slot named on_<object>_<signal> in the dialog, which is why the object
        // names set above must stay as they are.
        QMetaObject::connectSlotsByName(dialog);
    }

    void retranslateUi(QDialog* dialog)
    {
        dialog->setWindowTitle(tr("Export"));
        labelProjectSettings->setText(tr("Project settings:"));
        projectSettingsButton->setToolTip(tr("Edit project settings"));
        labelExportSettings->setText(tr("Export settings:"));
        labelFileSize->setText(tr("Estimated file size:"));
        // The message format is kept as a property instead of text, so showError can fill its %1
        // and still follow a language change.
        error->setProperty("format", tr("<p style=\"color: #E86E59\">%1</p>"));
        labelSaveTo->setText(tr("Save to:"));
        browse->setText(tr("Browse"));
        browse->setToolTip(tr("Select destination for your exported movie"));
        labelName->setText(tr("Name:"));
        name->setToolTip(tr("Name your movie"));
    }

private:
    // Uses the "ExportDialog" context, so these strings are translated together with the dialog's
    // own tr texts.
    static QString tr(const char* text) { return QCoreApplication::translate("ExportDialog", text); }
    // Creates a label under parent and names it; the name is what connectSlotsByName and style
    // sheets use to find it.
    static QLabel* label(QWidget* parent, const char* name)
    {
        QLabel* l = new QLabel(parent);
        l->setObjectName(QLatin1String(name));
        return l;
    }
};
