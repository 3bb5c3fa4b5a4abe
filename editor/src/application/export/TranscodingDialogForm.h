/*
 * Builds the export progress dialog's widgets in code. setupUi lays out a progress caption and
 * value, a progress bar with no text, elapsed and remaining time pairs and a Cancel button on a
 * four-row grid, then sets the texts and connects the button. The dialog fills the value labels
 * itself, and the widgets and layouts are parented to the dialog, which deletes them.
 */
#pragma once

// The form of the export progress dialog.

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QSpacerItem>

// Holds pointers to widgets owned by the dialog through Qt parenting, valid only after setupUi has
// run.
class Ui_TranscodingDialog
{
public:
    QGridLayout* gridLayout;
    QHBoxLayout* horizontalLayout;
    QLabel* labelProgress;
    QLabel* progress;
    QProgressBar* progressBar;
    QHBoxLayout* horizontalLayout_2;
    QLabel* labelElapsed;
    QLabel* elapsed;
    QHBoxLayout* horizontalLayout_3;
    QLabel* labelRemaining;
    QLabel* remaining;
    QDialogButtonBox* buttonBox;

    // Must run once before any field is used, and retranslateUi at its end needs the labels
    // already created.
    void setupUi(QDialog* dialog)
    {
        if (dialog->objectName().isEmpty())
            dialog->setObjectName(QStringLiteral("TranscodingDialog"));
        // A starting size only; the dialog's show handling can narrow it to the window it stands
        // over.
        dialog->resize(480, 132);
        dialog->setModal(true);
        gridLayout = new QGridLayout(dialog);
        gridLayout->setObjectName(QStringLiteral("gridLayout"));

        horizontalLayout = new QHBoxLayout();
        horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
        labelProgress = label(dialog, "labelProgress");
        horizontalLayout->addWidget(labelProgress);
        progress = label(dialog, "progress");
        horizontalLayout->addWidget(progress);
        horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        // Row 0 spans all three columns, and the spacer keeps the caption and value to the left.
        gridLayout->addLayout(horizontalLayout, 0, 0, 1, 3);

        progressBar = new QProgressBar(dialog);
        progressBar->setObjectName(QStringLiteral("progressBar"));
        progressBar->setValue(0);
        // The bar's own text is hidden because the percentage is shown in the progress label.
        progressBar->setTextVisible(false);
        gridLayout->addWidget(progressBar, 1, 0, 1, 3);

        horizontalLayout_2 = new QHBoxLayout();
        horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
        labelElapsed = label(dialog, "labelElapsed");
        horizontalLayout_2->addWidget(labelElapsed);
        elapsed = label(dialog, "elapsed");
        horizontalLayout_2->addWidget(elapsed);
        gridLayout->addLayout(horizontalLayout_2, 2, 0, 1, 1);
        // Row 2 puts elapsed time in column 0 and remaining time in column 2, and the expanding
        // spacer in column 1 holds them apart.
        gridLayout->addItem(new QSpacerItem(276, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 2, 1, 1, 1);
        horizontalLayout_3 = new QHBoxLayout();
        horizontalLayout_3->setObjectName(QStringLiteral("horizontalLayout_3"));
        labelRemaining = label(dialog, "labelRemaining");
        horizontalLayout_3->addWidget(labelRemaining);
        remaining = label(dialog, "remaining");
        horizontalLayout_3->addWidget(remaining);
        gridLayout->addLayout(horizontalLayout_3, 2, 2, 1, 1);

        buttonBox = new QDialogButtonBox(dialog);
        buttonBox->setObjectName(QStringLiteral("buttonBox"));
        // Cancel is the only button, and its rejected signal is wired to the dialog's reject
        // below.
        buttonBox->setStandardButtons(QDialogButtonBox::Cancel);
        gridLayout->addWidget(buttonBox, 3, 0, 1, 3);

        retranslateUi(dialog);
        QObject::connect(buttonBox, SIGNAL(rejected()), dialog, SLOT(reject()));
        QMetaObject::connectSlotsByName(dialog);
    }

    // Sets only the title and the captions, so the value labels stay empty until the dialog fills
    // them.
    void retranslateUi(QDialog* dialog)
    {
        dialog->setWindowTitle(QCoreApplication::translate("TranscodingDialog", "Saving"));
        labelProgress->setText(QCoreApplication::translate("TranscodingDialog", "Saving progress:"));
        labelElapsed->setText(QCoreApplication::translate("TranscodingDialog", "Elapsed time:"));
        labelRemaining->setText(QCoreApplication::translate("TranscodingDialog", "Remaining time:"));
    }

private:
    // Creates a label parented to the dialog, so it is deleted along with it, and named so
    // connectSlotsByName can match it.
    static QLabel* label(QDialog* dialog, const char* name)
    {
        QLabel* l = new QLabel(dialog);
        l->setObjectName(QLatin1String(name));
        return l;
    }
};
