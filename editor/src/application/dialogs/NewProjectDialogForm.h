/*
 * Builds the new-project dialog's widgets in code. It creates a heading, a row with two checkable
 * format presets and an open-recent button, a fold-out toggle with its label, and an empty frame
 * that the dialog fills with its settings widget. A last row holds the don't-show control and OK.
 * setupUi connects by signal name to the dialog's accept, openProject, selectStdScreen,
 * selectWideScreen and rescale slots, so the dialog must provide them. retranslateUi sets every
 * visible text and is called again on a language change.
 */
#pragma once

// The form of the new-project dialog.

#include <ZLabel.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpacerItem>
#include <QToolButton>
#include <QVariant>
#include <QVBoxLayout>

class Ui_NewProjectDialog
{
public:
    QVBoxLayout* verticalLayout;
    QGridLayout* gridLayout;
    QLabel* stdSettingsLabel;
    QHBoxLayout* horizontalLayout;
    QToolButton* wideScreenButton;
    QToolButton* stdScreenButton;
    QToolButton* openButton;
    QToolButton* showAdvancedButton;
    ZLabel* advancedSettingsLabel;
    QFrame* settingsFrame;
    QHBoxLayout* horizontalLayout_3;
    QHBoxLayout* horizontalLayout_2;
    QCheckBox* dontShowCheckBox;
    ZLabel* dontShowLabel;
    QDialogButtonBox* buttonBox;

    void setupUi(QDialog* dialog)
    {
        if (dialog->objectName().isEmpty())
            dialog->setObjectName(QStringLiteral("NewProjectDialog"));
        dialog->resize(440, 216);
        // Equal minimum and maximum widths pin the width at 440; the dialog sets its own fixed
        // height.
        dialog->setMinimumWidth(440);
        dialog->setMaximumWidth(440);
        verticalLayout = new QVBoxLayout(dialog);
        verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
        gridLayout = new QGridLayout();
        gridLayout->setObjectName(QStringLiteral("gridLayout"));
        gridLayout->setHorizontalSpacing(11);
        gridLayout->setVerticalSpacing(15);

        stdSettingsLabel = new QLabel(dialog);
        stdSettingsLabel->setObjectName(QStringLiteral("stdSettingsLabel"));
        // Grid rows are 0 the heading, 1 the presets, 2 the toggle and its label, 3 the settings
        // frame, 4 a stretching spacer, and 5 the don't-show row with OK; full-width items span
        // all three columns.
        gridLayout->addWidget(stdSettingsLabel, 0, 0, 1, 3);

        horizontalLayout = new QHBoxLayout();
        horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
        horizontalLayout->setSpacing(13);
        wideScreenButton = presetButton(dialog, "wideScreenButton", true);
        wideScreenButton->setMinimumSize(72, 40);
        horizontalLayout->addWidget(wideScreenButton);
        stdScreenButton = presetButton(dialog, "stdScreenButton", true);
        stdScreenButton->setMinimumSize(72, 40);
        horizontalLayout->addWidget(stdScreenButton);
        // The spacer keeps the presets on the left and pushes openButton to the right.
        horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        openButton = presetButton(dialog, "openButton", false);
        openButton->setMinimumHeight(40);
        horizontalLayout->addWidget(openButton);
        gridLayout->addLayout(horizontalLayout, 1, 0, 1, 3);

        showAdvancedButton = new QToolButton(dialog);
        showAdvancedButton->setObjectName(QStringLiteral("showAdvancedButton"));
        showAdvancedButton->setCheckable(true);
        showAdvancedButton->setChecked(false);
        gridLayout->addWidget(showAdvancedButton, 2, 0);
        advancedSettingsLabel = new ZLabel(dialog);
        advancedSettingsLabel->setObjectName(QStringLiteral("advancedSettingsLabel"));
        advancedSettingsLabel->setEliding(false);
        gridLayout->addWidget(advancedSettingsLabel, 2, 1);

        settingsFrame = new QFrame(dialog);
        settingsFrame->setObjectName(QStringLiteral("settingsFrame"));
        // No margins or spacing, so the inserted settings widget fills the frame edge to edge.
        horizontalLayout_3 = new QHBoxLayout(settingsFrame);
        horizontalLayout_3->setObjectName(QStringLiteral("horizontalLayout_3"));
        horizontalLayout_3->setSpacing(0);
        horizontalLayout_3->setContentsMargins(0, 0, 0, 0);
        gridLayout->addWidget(settingsFrame, 3, 0, 1, 3);

        // Together with the row stretch set below, this spacer takes all spare height, so folding
        // the frame leaves no gaps between the other rows.
        gridLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 4, 0);

        horizontalLayout_2 = new QHBoxLayout();
        horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
        horizontalLayout_2->setSpacing(11);
        dontShowCheckBox = new QCheckBox(dialog);
        dontShowCheckBox->setObjectName(QStringLiteral("dontShowCheckBox"));
        horizontalLayout_2->addWidget(dontShowCheckBox);
        dontShowLabel = new ZLabel(dialog);
        dontShowLabel->setObjectName(QStringLiteral("dontShowLabel"));
        dontShowLabel->setEliding(false);
        dontShowLabel->setBuddy(dontShowCheckBox);
        horizontalLayout_2->addWidget(dontShowLabel, 1);
        horizontalLayout_2->addItem(new QSpacerItem(0, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        // The don't-show row covers columns 0 and 1 and leaves column 2 of the same row to the OK
        // button.
        gridLayout->addLayout(horizontalLayout_2, 5, 0, 1, 2);

        buttonBox = new QDialogButtonBox(dialog);
        buttonBox->setObjectName(QStringLiteral("buttonBox"));
        buttonBox->setOrientation(Qt::Horizontal);
        buttonBox->setStandardButtons(QDialogButtonBox::Ok);
        gridLayout->addWidget(buttonBox, 5, 2);

        gridLayout->setRowStretch(4, 1);
        // Columns 0 and 1 share the extra width equally; column 2 gets none beyond its content.
        gridLayout->setColumnStretch(0, 1);
        gridLayout->setColumnStretch(1, 1);
        verticalLayout->addLayout(gridLayout);

        retranslateUi(dialog);

        // SIGNAL/SLOT string connections are checked only at run time, so a slot the dialog lacks
        // gives a warning, not a build error.
        QObject::connect(buttonBox, SIGNAL(accepted()), dialog, SLOT(accept()));
        QObject::connect(openButton, SIGNAL(clicked()), dialog, SLOT(openProject()));
        QObject::connect(stdScreenButton, SIGNAL(clicked()), dialog, SLOT(selectStdScreen()));
        QObject::connect(wideScreenButton, SIGNAL(clicked()), dialog, SLOT(selectWideScreen()));
        // Clicking either ZLabel animates a click on its partner control, so the label text acts
        // as part of that control.
        QObject::connect(advancedSettingsLabel, SIGNAL(clicked()), showAdvancedButton, SLOT(animateClick()));
        QObject::connect(dontShowLabel, SIGNAL(clicked()), dontShowCheckBox, SLOT(animateClick()));
        // toggled is emitted before clicked, so the frame is already shown or hidden by the time
        // rescale reads its visibility.
        QObject::connect(showAdvancedButton, SIGNAL(toggled(bool)), settingsFrame, SLOT(setVisible(bool)));
        QObject::connect(showAdvancedButton, SIGNAL(clicked()), dialog, SLOT(rescale()));
        QMetaObject::connectSlotsByName(dialog);
    }

    void retranslateUi(QDialog* dialog)
    {
        dialog->setWindowTitle(tr("New project"));
        stdSettingsLabel->setText(tr("Create new project:"));
        wideScreenButton->setToolTip(tr("Widescreen movie (16:9)"));
        wideScreenButton->setText(tr("16:9"));
        stdScreenButton->setToolTip(tr("Standard movie (4:3)"));
        stdScreenButton->setText(tr("4:3"));
        openButton->setText(tr("Open recent project"));
        showAdvancedButton->setText(QString());
        // The button has no text; style sheets can match this dynamic property to draw it.
        showAdvancedButton->setProperty("styleHint", QStringLiteral("spoiler"));
        const QString advanced = tr("Advanced settings");
        // The displayed text adds two format characters around the translation, while
        // setOriginalText gets the bare translation.
        advancedSettingsLabel->setText(QChar(0x202A) + advanced + QChar(0x202C));
        advancedSettingsLabel->setOriginalText(advanced);
        dontShowCheckBox->setText(QString());
        dontShowLabel->setOriginalText(tr("Don't show this again"));
    }

private:
    // All texts use the translation context "NewProjectDialog".
    static QString tr(const char* text) { return QCoreApplication::translate("NewProjectDialog", text); }

    // Shared setup for the three buttons in the preset row: object name, checkability, and the
    // "projectPreset" style hint for style sheets.
    static QToolButton* presetButton(QWidget* parent, const char* name, bool checkable)
    {
        QToolButton* b = new QToolButton(parent);
        b->setObjectName(QString::fromLatin1(name));
        b->setCheckable(checkable);
        b->setProperty("styleHint", QStringLiteral("projectPreset"));
        return b;
    }
};
