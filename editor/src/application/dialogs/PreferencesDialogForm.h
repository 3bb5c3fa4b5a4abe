/*
 * Builds the preferences dialog's widgets in code and fills in their translated text. setupUi
 * creates everything once, parented to the dialog, and lays it out in a grid: the language combo,
 * two folder rows that each pair a line edit with a browse button inside a frame, and three
 * checkbox rows whose caption sits on a separate wrapping label beside an empty checkbox, with OK
 * and Cancel at the bottom. retranslateUi sets every visible string and can run again on a
 * language change; setupUi calls it before wiring signals. The static helpers give each new widget
 * its object name and shared settings.
 */
#pragma once

// The form of the preferences dialog.

#include <ZLabel.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpacerItem>
#include <QToolButton>
#include <QVariant>
#include <QVBoxLayout>

// The pointers are valid only after setupUi; the widgets are children of the dialog and are
// deleted with it, so this object only holds handles to them.
class Ui_PreferencesDialog
{
public:
    QVBoxLayout* verticalLayout;
    QGridLayout* gridLayout;
    QLabel* labelLanguage;
    QComboBox* languageComboBox;
    QLabel* labelProjectPath;
    QFrame* projectFrame;
    QHBoxLayout* horizontalLayout;
    QLineEdit* projectSavePath;
    QToolButton* projectSavePathButton;
    QLabel* labelVideoSavePath;
    QFrame* resultFrame;
    QHBoxLayout* horizontalLayout_2;
    QLineEdit* videoSavePath;
    QToolButton* videoSavePathButton;
    QCheckBox* checkForUpdatesCheckBox;
    QHBoxLayout* horizontalLayout_3;
    ZLabel* checkForUpdatesLabel;
    QCheckBox* statisticsCheckBox;
    QHBoxLayout* horizontalLayout_4;
    ZLabel* statisticsLabel;
    QCheckBox* newProjectCheckBox;
    QHBoxLayout* horizontalLayout_5;
    ZLabel* newProjectLabel;
    QDialogButtonBox* buttonBox;

    // Run once per dialog: it installs verticalLayout as the dialog's layout and assigns every
    // field below.
    void setupUi(QDialog* dialog)
    {
        // A name the caller already gave the dialog is kept; only an unnamed dialog gets the
        // default.
        if (dialog->objectName().isEmpty())
            dialog->setObjectName(QStringLiteral("PreferencesDialog"));
        dialog->resize(450, 400);
        verticalLayout = new QVBoxLayout(dialog);
        verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
        gridLayout = new QGridLayout();
        gridLayout->setObjectName(QStringLiteral("gridLayout"));
        gridLayout->setHorizontalSpacing(11);
        gridLayout->setVerticalSpacing(15);

        // Rows 0 to 5 span both grid columns; the checkbox rows further down split into column 0
        // for the box and column 1 for its caption.
        labelLanguage = named<QLabel>(dialog, "labelLanguage");
        gridLayout->addWidget(labelLanguage, 0, 0, 1, 2);
        languageComboBox = named<QComboBox>(dialog, "languageComboBox");
        gridLayout->addWidget(languageComboBox, 1, 0, 1, 2);

        labelProjectPath = named<QLabel>(dialog, "labelProjectPath");
        gridLayout->addWidget(labelProjectPath, 2, 0, 1, 2);
        projectFrame = named<QFrame>(dialog, "projectFrame");
        // The row's layout belongs to the frame, so the line edit and its button take one grid
        // cell together.
        horizontalLayout = pathRow(projectFrame, "horizontalLayout");
        projectSavePath = named<QLineEdit>(projectFrame, "projectSavePath");
        horizontalLayout->addWidget(projectSavePath);
        projectSavePathButton = browseButton(projectFrame, "projectSavePathButton");
        horizontalLayout->addWidget(projectSavePathButton);
        gridLayout->addWidget(projectFrame, 3, 0, 1, 2);

        labelVideoSavePath = named<QLabel>(dialog, "labelVideoSavePath");
        gridLayout->addWidget(labelVideoSavePath, 4, 0, 1, 2);
        resultFrame = named<QFrame>(dialog, "resultFrame");
        resultFrame->setLineWidth(0);
        horizontalLayout_2 = pathRow(resultFrame, "horizontalLayout_2");
        videoSavePath = named<QLineEdit>(resultFrame, "videoSavePath");
        horizontalLayout_2->addWidget(videoSavePath);
        videoSavePathButton = browseButton(resultFrame, "videoSavePathButton");
        horizontalLayout_2->addWidget(videoSavePathButton);
        gridLayout->addWidget(resultFrame, 5, 0, 1, 2);

        checkForUpdatesCheckBox = named<QCheckBox>(dialog, "checkForUpdatesCheckBox");
        gridLayout->addWidget(checkForUpdatesCheckBox, 6, 0);
        // captionRow creates checkForUpdatesLabel through its reference parameter, so this call
        // sets that member and it is usable in the connects below.
        horizontalLayout_3 = captionRow(dialog, "horizontalLayout_3", "checkForUpdatesLabel", checkForUpdatesLabel,
                                        checkForUpdatesCheckBox);
        gridLayout->addLayout(horizontalLayout_3, 6, 1);

        statisticsCheckBox = named<QCheckBox>(dialog, "statisticsCheckBox");
        gridLayout->addWidget(statisticsCheckBox, 7, 0);
        horizontalLayout_4 =
            captionRow(dialog, "horizontalLayout_4", "statisticsLabel", statisticsLabel, statisticsCheckBox);
        gridLayout->addLayout(horizontalLayout_4, 7, 1);

        newProjectCheckBox = named<QCheckBox>(dialog, "newProjectCheckBox");
        gridLayout->addWidget(newProjectCheckBox, 8, 0);
        horizontalLayout_5 =
            captionRow(dialog, "horizontalLayout_5", "newProjectLabel", newProjectLabel, newProjectCheckBox);
        gridLayout->addLayout(horizontalLayout_5, 8, 1);

        // Only the caption column stretches, so extra width goes to the wrapping labels and the
        // checkbox column stays at its size hint.
        gridLayout->setColumnStretch(1, 1);
        verticalLayout->addLayout(gridLayout);
        // The expanding spacer takes spare height, keeping the grid at the top and the buttons at
        // the bottom.
        verticalLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
        buttonBox = named<QDialogButtonBox>(dialog, "buttonBox");
        buttonBox->setOrientation(Qt::Horizontal);
        buttonBox->setStandardButtons(QDialogButtonBox::Cancel | QDialogButtonBox::Ok);
        verticalLayout->addWidget(buttonBox);

        // The caption labels named in the connects below already exist from captionRow by this
        // point.
        retranslateUi(dialog);

        // OK and Cancel reach the dialog's accept and reject slots by name, so an accept override
        // declared as a slot in the dialog class runs on OK.
        QObject::connect(buttonBox, SIGNAL(accepted()), dialog, SLOT(accept()));
        QObject::connect(buttonBox, SIGNAL(rejected()), dialog, SLOT(reject()));
        // The checkboxes carry no text, so a click on a caption label stands in for a click on its
        // box: animateClick toggles the box and shows it pressed briefly.
        QObject::connect(checkForUpdatesLabel, SIGNAL(clicked()), checkForUpdatesCheckBox, SLOT(animateClick()));
        QObject::connect(statisticsLabel, SIGNAL(clicked()), statisticsCheckBox, SLOT(animateClick()));
        QObject::connect(newProjectLabel, SIGNAL(clicked()), newProjectCheckBox, SLOT(animateClick()));
        // Also connects any dialog slot named on_<objectName>_<signal>, which relies on each
        // widget's object name set above.
        QMetaObject::connectSlotsByName(dialog);
    }

    void retranslateUi(QDialog* dialog)
    {
        dialog->setWindowTitle(tr("Preferences"));
        labelLanguage->setText(tr("Language"));
        labelProjectPath->setText(tr("Directory for project files:"));
        projectSavePathButton->setText(tr("..."));
        labelVideoSavePath->setText(tr("Directory for resulted video:"));
        videoSavePathButton->setText(tr("..."));
        // The checkbox texts are emptied because each caption is shown by its ZLabel beside the
        // box.
        checkForUpdatesCheckBox->setText(QString());
        checkForUpdatesLabel->setOriginalText(tr("&Automatically check for updates"));
        statisticsCheckBox->setText(QString());
        statisticsLabel->setOriginalText(tr("&Send anonymous usage stats to Zolvex"));
        newProjectCheckBox->setText(QString());
        newProjectLabel->setOriginalText(tr("Show 'Create &new project' window on start"));
    }

private:
    // Lookups use the PreferencesDialog context, the same context the dialog's own tr uses through
    // its class name.
    static QString tr(const char* text) { return QCoreApplication::translate("PreferencesDialog", text); }

    // Creates a W as a child of parent, so Qt deletes it with the parent, and sets its object name
    // from a Latin-1 literal.
    template <class W>
    static W* named(QWidget* parent, const char* name)
    {
        W* w = new W(parent);
        w->setObjectName(QString::fromLatin1(name));
        return w;
    }
    // The layout is installed on the frame; zero spacing and margins leave the line edit and its
    // button flush with each other and with the frame edge.
    static QHBoxLayout* pathRow(QFrame* frame, const char* name)
    {
        QHBoxLayout* l = new QHBoxLayout(frame);
        l->setObjectName(QString::fromLatin1(name));
        l->setSpacing(0);
        l->setContentsMargins(0, 0, 0, 0);
        return l;
    }
    static QToolButton* browseButton(QWidget* parent, const char* name)
    {
        QToolButton* b = named<QToolButton>(parent, name);
        // A dynamic property, which a style sheet can match with an attribute selector, so both
        // browse buttons can share one look.
        b->setProperty("styleHint", QStringLiteral("browse"));
        return b;
    }
    // The row layout has no parent until the caller adds it to the grid, which then owns it; the
    // new label is written through the reference into the caller's member.
    static QHBoxLayout* captionRow(QWidget* parent, const char* layoutName, const char* labelName, ZLabel*& label,
                                   QCheckBox* buddy)
    {
        QHBoxLayout* row = new QHBoxLayout();
        row->setObjectName(QString::fromLatin1(layoutName));
        label = named<ZLabel>(parent, labelName);
        // Word wrap lets a long translated caption take more lines in the stretching column.
        label->setWordWrap(true);
        label->setEliding(false);
        // With the checkbox as buddy, the & mnemonic in the caption moves the focus to the box.
        label->setBuddy(buddy);
        // Stretch 1 lets the label take the row's spare width before the trailing spacer.
        row->addWidget(label, 1);
        row->addItem(new QSpacerItem(0, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        return row;
    }
};
