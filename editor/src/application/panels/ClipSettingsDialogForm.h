/*
 * Builds the clip settings dialog as one vertical column: a centred title, a bordered panel for
 * volume and picture duration, a panel with the four automatic corrections, a panel with the speed
 * slider, and the OK, Cancel and Restore Defaults buttons. The private helpers create each
 * bordered panel with its two-column grid, each borderless value frame with its row layout, and
 * each label and check box row. They return the new layouts through reference parameters. setupUi
 * then sets the translated texts and connects the controls to the dialog's slots by signature
 * string, so the dialog has to declare every slot named there.
 */
#pragma once

// The form of the clip settings dialog.

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QSpacerItem>
#include <QSpinBox>
#include <QTimeEdit>
#include <QVBoxLayout>

class Ui_ClipSettingsDialog
{
public:
    QVBoxLayout* verticalLayout;
    QLabel* title;
    QFrame* basicSettingsFrame;
    QGridLayout* gridLayout;
    QLabel* labelVolume;
    QFrame* volumeValueFrame;
    QHBoxLayout* horizontalLayout;
    QSlider* volume;
    QSpinBox* volumeSpinBox;
    QLabel* volumePixmap;
    QLabel* labelDuration;
    QFrame* durationValueFrame;
    QHBoxLayout* horizontalLayout_2;
    QTimeEdit* duration;
    QFrame* autoParameters;
    QGridLayout* gridLayout_2;
    QLabel* labelMagicEnhance;
    QFrame* magicEnhanceValueFrame;
    QCheckBox* magicEnhanceCheckBox;
    QLabel* labelAutoContrast;
    QFrame* autoContrastValueFrame;
    QCheckBox* autoContrastCheckBox;
    QLabel* labelAutoSaturation;
    QFrame* autoSaturationValueFrame;
    QCheckBox* autoSaturationCheckBox;
    QLabel* labelAutoWhiteBalance;
    QFrame* autoWhiteBalanceValueFrame;
    QCheckBox* autoWhiteBalanceCheckBox;
    QFrame* speedFrame;
    QGridLayout* gridLayout_3;
    QLabel* labelSpeed;
    QFrame* speedValueFrame;
    QHBoxLayout* horizontalLayout_3;
    QLabel* speedLeftLabel;
    QSlider* speedSlider;
    QLabel* speedRightLabel;
    QLabel* speedPixmap;
    QDialogButtonBox* buttonBox;

    void setupUi(QDialog* dialog)
    {
        // A dialog that already has an object name keeps it.
        if (dialog->objectName().isEmpty())
            dialog->setObjectName(QStringLiteral("ClipSettingsDialog"));
        dialog->resize(420, 316);
        // Only the width has a floor, of 420; the height is left free.
        dialog->setMinimumSize(420, 0);
        verticalLayout = new QVBoxLayout(dialog);
        verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
        verticalLayout->setSpacing(15);

        title = new QLabel(dialog);
        title->setObjectName(QStringLiteral("title"));
        title->setAlignment(Qt::AlignCenter);
        verticalLayout->addWidget(title);

        // panel assigns gridLayout through its reference parameter, so gridLayout is valid from
        // this line on.
        basicSettingsFrame = panel(dialog, "basicSettingsFrame", gridLayout, "gridLayout");
        labelVolume = label(basicSettingsFrame, "labelVolume");
        gridLayout->addWidget(labelVolume, 0, 0);
        volumeValueFrame = valueFrame(basicSettingsFrame, "volumeValueFrame", horizontalLayout, "horizontalLayout", 2);
        volume = new QSlider(Qt::Horizontal, volumeValueFrame);
        volume->setObjectName(QStringLiteral("volume"));
        // The slider and the spin box share the range 0 to 400, so a value set on one is always
        // accepted unchanged by the other.
        volume->setRange(0, 400);
        volume->setTickPosition(QSlider::NoTicks);
        volume->setFocusPolicy(Qt::StrongFocus);
        horizontalLayout->addWidget(volume);
        volumeSpinBox = new QSpinBox(volumeValueFrame);
        volumeSpinBox->setObjectName(QStringLiteral("volumeSpinBox"));
        volumeSpinBox->setRange(0, 400);
        volumeSpinBox->setValue(100);
        volumeSpinBox->setSuffix(QStringLiteral(" %"));
        // Without arrow buttons and with click focus only, the spin box is changed by typing after
        // a click, and keyboard focus goes to the slider instead.
        volumeSpinBox->setButtonSymbols(QAbstractSpinBox::NoButtons);
        volumeSpinBox->setFocusPolicy(Qt::ClickFocus);
        volumeSpinBox->setProperty("maxLenght", 5);
        horizontalLayout->addWidget(volumeSpinBox);
        volumePixmap = new QLabel(volumeValueFrame);
        volumePixmap->setObjectName(QStringLiteral("volumePixmap"));
        volumePixmap->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        horizontalLayout->addWidget(volumePixmap);
        gridLayout->addWidget(volumeValueFrame, 0, 1);

        labelDuration = label(basicSettingsFrame, "labelDuration");
        gridLayout->addWidget(labelDuration, 1, 0);
        durationValueFrame =
            valueFrame(basicSettingsFrame, "durationValueFrame", horizontalLayout_2, "horizontalLayout_2", 2);
        duration = new QTimeEdit(durationValueFrame);
        duration->setObjectName(QStringLiteral("duration"));
        // The format shows minutes, seconds and milliseconds, with no hours.
        duration->setDisplayFormat(QStringLiteral("mm:ss.zzz"));
        duration->setFocusPolicy(Qt::ClickFocus);
        horizontalLayout_2->addWidget(duration);
        horizontalLayout_2->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        gridLayout->addWidget(durationValueFrame, 1, 1);
        verticalLayout->addWidget(basicSettingsFrame);

        // This call creates gridLayout_2, which must exist before check runs, since check adds its
        // label and value frame straight into it.
        autoParameters = panel(dialog, "autoParameters", gridLayout_2, "gridLayout_2");
        // Each call fills one grid row: the label goes in column 0 and the check box, inside its
        // value frame, in column 1. The label and frame come back through the reference
        // parameters.
        magicEnhanceCheckBox = check(autoParameters, 0, "labelMagicEnhance", labelMagicEnhance,
            "magicEnhanceValueFrame", magicEnhanceValueFrame, "horizLayout", "magicEnhanceCheckBox");
        autoContrastCheckBox = check(autoParameters, 1, "labelAutoContrast", labelAutoContrast,
            "autoContrastValueFrame", autoContrastValueFrame, "horizontalLayout_4", "autoContrastCheckBox");
        autoSaturationCheckBox = check(autoParameters, 2, "labelAutoSaturation", labelAutoSaturation,
            "autoSaturationValueFrame", autoSaturationValueFrame, "horizontalLayout_5", "autoSaturationCheckBox");
        autoWhiteBalanceCheckBox = check(autoParameters, 3, "labelAutoWhiteBalance", labelAutoWhiteBalance,
            "autoWhiteBalanceValueFrame", autoWhiteBalanceValueFrame, "horizontalLayout_6",
            "autoWhiteBalanceCheckBox");
        verticalLayout->addWidget(autoParameters);

        speedFrame = panel(dialog, "speedFrame", gridLayout_3, "gridLayout_3");
        labelSpeed = label(speedFrame, "labelSpeed");
        gridLayout_3->addWidget(labelSpeed, 0, 0);
        speedValueFrame = valueFrame(speedFrame, "speedValueFrame", horizontalLayout_3, "horizontalLayout_3", 2);
        speedLeftLabel = label(speedValueFrame, "speedLeftLabel");
        horizontalLayout_3->addWidget(speedLeftLabel);
        speedSlider = new QSlider(Qt::Horizontal, speedValueFrame);
        speedSlider->setObjectName(QStringLiteral("speedSlider"));
        // The range -100 to 100 matches ClipSettingsDialog::valueToSpeed, which maps these ends to
        // speeds 0.1 and 10, the numbers the side labels show.
        speedSlider->setRange(-100, 100);
        speedSlider->setTickPosition(QSlider::NoTicks);
        horizontalLayout_3->addWidget(speedSlider);
        speedRightLabel = label(speedValueFrame, "speedRightLabel");
        horizontalLayout_3->addWidget(speedRightLabel);
        speedPixmap = label(speedValueFrame, "speedPixmap");
        horizontalLayout_3->addWidget(speedPixmap);
        gridLayout_3->addWidget(speedValueFrame, 0, 1);
        verticalLayout->addWidget(speedFrame);

        buttonBox = new QDialogButtonBox(dialog);
        buttonBox->setObjectName(QStringLiteral("buttonBox"));
        buttonBox->setOrientation(Qt::Horizontal);
        // Restore Defaults has a role that emits neither accepted nor rejected, so it is seen only
        // through clicked.
        buttonBox->setStandardButtons(
            QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::RestoreDefaults);
        verticalLayout->addWidget(buttonBox);

        retranslateUi(dialog);

        QObject::connect(buttonBox, SIGNAL(accepted()), dialog, SLOT(accept()));
        QObject::connect(buttonBox, SIGNAL(rejected()), dialog, SLOT(reject()));
        // The slider is connected to setVolume before it is connected to the spin box, so
        // setVolume runs before the spin box shows the new value.
        QObject::connect(volume, SIGNAL(valueChanged(int)), dialog, SLOT(setVolume(int)));
        // The check boxes report through clicked, which only user clicks emit, so setCheckState
        // from code does not reach the toggle slots.
        QObject::connect(magicEnhanceCheckBox, SIGNAL(clicked(bool)), dialog, SLOT(toggleMagicEnhance(bool)));
        // The slider and spin box follow each other. Because setValue emits valueChanged only when
        // the value differs, the loop ends after one round.
        QObject::connect(volumeSpinBox, SIGNAL(valueChanged(int)), volume, SLOT(setValue(int)));
        QObject::connect(volume, SIGNAL(valueChanged(int)), volumeSpinBox, SLOT(setValue(int)));
        // timeChanged is also emitted when code sets the time, so setDuration runs for those
        // changes too.
        QObject::connect(duration, SIGNAL(timeChanged(QTime)), dialog, SLOT(setDuration(QTime)));
        QObject::connect(speedSlider, SIGNAL(valueChanged(int)), dialog, SLOT(setSpeed(int)));
        // clicked fires for every button in the box, OK and Cancel included, in addition to
        // accepted or rejected.
        QObject::connect(buttonBox, SIGNAL(clicked(QAbstractButton*)), dialog, SLOT(buttonClicked(QAbstractButton*)));
        QObject::connect(autoContrastCheckBox, SIGNAL(clicked(bool)), dialog, SLOT(toggleAutoContrast(bool)));
        QObject::connect(autoSaturationCheckBox, SIGNAL(clicked(bool)), dialog, SLOT(toggleAutoSaturation(bool)));
        QObject::connect(
            autoWhiteBalanceCheckBox, SIGNAL(clicked(bool)), dialog, SLOT(toggleAutoWhiteBalance(bool)));
        // Also connects any dialog slot named on_<object name>_<signal> to the matching child.
        QMetaObject::connectSlotsByName(dialog);
    }

    void retranslateUi(QDialog* dialog)
    {
        const char* c = "ClipSettingsDialog";
        // All texts are looked up in the ClipSettingsDialog translation context, the same context
        // speedText uses.
        dialog->setWindowTitle(QCoreApplication::translate(c, "Inspector"));
        title->setText(QCoreApplication::translate(c, "Parameters will be applied to all selected clips."));
        labelVolume->setText(QCoreApplication::translate(c, "Volume of the video"));
        labelVolume->setToolTip(QCoreApplication::translate(c, "Set volume for each clip"));
        labelDuration->setText(QCoreApplication::translate(c, "Duration of the pictures"));
        labelDuration->setToolTip(QCoreApplication::translate(c, "Set duration for each image"));
        duration->setToolTip(QCoreApplication::translate(c, "Set duration for each image"));
        labelMagicEnhance->setText(QCoreApplication::translate(c, "Magic enhance"));
        labelAutoContrast->setText(QCoreApplication::translate(c, "Auto contrast"));
        labelAutoSaturation->setText(QCoreApplication::translate(c, "Auto saturation"));
        labelAutoWhiteBalance->setText(QCoreApplication::translate(c, "Auto white balance"));
        magicEnhanceCheckBox->setToolTip(
            QCoreApplication::translate(c, "Apply automatic enhancement of the image"));
        autoContrastCheckBox->setToolTip(
            QCoreApplication::translate(c, "Apply automatic constrast adjustment to the image"));
        autoSaturationCheckBox->setToolTip(
            QCoreApplication::translate(c, "Apply automatic saturation adjustment to the image"));
        autoWhiteBalanceCheckBox->setToolTip(
            QCoreApplication::translate(c, "Apply automatic white balance adjustment to the image"));
        labelSpeed->setText(QCoreApplication::translate(c, "Speed of the video"));
        // The ends of the speed scale are translated like any other text, so their number format
        // can differ per language.
        speedLeftLabel->setText(QCoreApplication::translate(c, "0,1"));
        speedRightLabel->setText(QCoreApplication::translate(c, "10"));
    }

private:
    // Frames made here get the border style hint and a grid whose two columns stretch equally, so
    // labels and values each get half the width.
    static QFrame* panel(QWidget* parent, const char* name, QGridLayout*& grid, const char* gridName)
    {
        QFrame* f = new QFrame(parent);
        f->setObjectName(QString::fromLatin1(name));
        f->setFrameShape(QFrame::StyledPanel);
        f->setFrameShadow(QFrame::Raised);
        f->setProperty("styleHint", QStringLiteral("border"));
        grid = new QGridLayout(f);
        grid->setObjectName(QString::fromLatin1(gridName));
        grid->setColumnStretch(0, 1);
        grid->setColumnStretch(1, 1);
        return f;
    }
    // The row fills the frame with no margins; spacing sets the gap between its items.
    static QFrame* valueFrame(QWidget* parent, const char* name, QHBoxLayout*& row, const char* rowName, int spacing)
    {
        QFrame* f = new QFrame(parent);
        f->setObjectName(QString::fromLatin1(name));
        f->setLineWidth(0);
        row = new QHBoxLayout(f);
        row->setObjectName(QString::fromLatin1(rowName));
        row->setSpacing(spacing);
        row->setContentsMargins(0, 0, 0, 0);
        return f;
    }
    static QLabel* label(QWidget* parent, const char* name)
    {
        QLabel* l = new QLabel(parent);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    }
    // Not static like the other helpers, because it places its widgets in the gridLayout_2 member.
    // The first row gets spacing 0 and the others 2. The spacer after the box keeps it at the left
    // of its frame.
    QCheckBox* check(QFrame* parent, int row, const char* labelName, QLabel*& labelOut, const char* frameName,
        QFrame*& frameOut, const char* rowName, const char* boxName)
    {
        labelOut = label(parent, labelName);
        gridLayout_2->addWidget(labelOut, row, 0);
        QHBoxLayout* layout = nullptr;
        frameOut = valueFrame(parent, frameName, layout, rowName, row == 0 ? 0 : 2);
        QCheckBox* box = new QCheckBox(frameOut);
        box->setObjectName(QString::fromLatin1(boxName));
        layout->addWidget(box);
        layout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        gridLayout_2->addWidget(frameOut, row, 1);
        return box;
    }
};
