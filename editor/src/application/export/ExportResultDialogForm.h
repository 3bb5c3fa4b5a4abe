/*
 * Builds the export result dialog's widgets in code. The stack holds a success page, with the
 * open-folder checkbox and a word-wrapped description, and a failure page, with a fixed error
 * message, a rich-text error description and a support line. Below the stack sit a stretching
 * spacer and a right-aligned OK button. setupUi must run once before any member pointer is used;
 * it calls retranslateUi for the fixed texts and wires OK to the dialog's accept slot.
 * ExportResultDialog later replaces the title, the current page and the support text.
 */
#pragma once

// The form of the export result dialog.

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>
#include <QWidget>

class Ui_ExportResultDialog
{
public:
    QVBoxLayout* verticalLayout;
    QStackedWidget* stack;
    QWidget* successPage;
    QVBoxLayout* verticalLayout_2;
    QCheckBox* openOutputCheckBox;
    QLabel* description;
    QWidget* failurePage;
    QVBoxLayout* verticalLayout_3;
    QLabel* errorMessage;
    QLabel* errorDescription;
    QLabel* supportInfo;
    QHBoxLayout* horizontalLayout;
    QDialogButtonBox* buttonBox;

    void setupUi(QDialog* dialog)
    {
        if (dialog->objectName().isEmpty())
            dialog->setObjectName(QStringLiteral("ExportResultDialog"));
        // This is only the starting size; ExportResultDialog::showEvent later resizes the dialog
        // to its content and fixes that size.
        dialog->resize(314, 154);
        dialog->setModal(true);
        verticalLayout = new QVBoxLayout(dialog);
        verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
        verticalLayout->setSpacing(15);

        stack = new QStackedWidget(dialog);
        stack->setObjectName(QStringLiteral("stack"));
        // The page is created without a parent; stack->addWidget takes it over once the page is
        // built, and the failure page is handled the same way.
        successPage = new QWidget();
        successPage->setObjectName(QStringLiteral("successPage"));
        verticalLayout_2 = new QVBoxLayout(successPage);
        verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
        verticalLayout_2->setSpacing(15);
        // Only the success page keeps the style's bottom margin below its text; the failure page's
        // margins are all zero.
        const int bottom = dialog->style()->pixelMetric(QStyle::PM_LayoutBottomMargin);
        verticalLayout_2->setContentsMargins(0, 0, 0, bottom);
        openOutputCheckBox = new QCheckBox(successPage);
        openOutputCheckBox->setObjectName(QStringLiteral("openOutputCheckBox"));
        verticalLayout_2->addWidget(openOutputCheckBox);
        description = new QLabel(successPage);
        description->setObjectName(QStringLiteral("description"));
        description->setWordWrap(true);
        verticalLayout_2->addWidget(description);
        // The success page is added first, at index 0, and the failure page at index 1.
        stack->addWidget(successPage);

        failurePage = new QWidget();
        failurePage->setObjectName(QStringLiteral("failurePage"));
        verticalLayout_3 = new QVBoxLayout(failurePage);
        verticalLayout_3->setObjectName(QStringLiteral("verticalLayout_3"));
        verticalLayout_3->setSpacing(15);
        verticalLayout_3->setContentsMargins(0, 0, 0, 0);
        errorMessage = new QLabel(failurePage);
        errorMessage->setObjectName(QStringLiteral("errorMessage"));
        verticalLayout_3->addWidget(errorMessage);
        errorDescription = new QLabel(failurePage);
        errorDescription->setObjectName(QStringLiteral("errorDescription"));
        errorDescription->setWordWrap(true);
        // Its texts are rich text: a link shows as a link, never as tags.
        errorDescription->setTextFormat(Qt::RichText);
        errorDescription->setOpenExternalLinks(true);
        errorDescription->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
        verticalLayout_3->addWidget(errorDescription);
        supportInfo = new QLabel(failurePage);
        supportInfo->setObjectName(QStringLiteral("supportInfo"));
        // With AutoText the label treats its text as rich when it looks like markup, as the HTML
        // link set by the dialog's constructor does.
        supportInfo->setTextFormat(Qt::AutoText);
        supportInfo->setOpenExternalLinks(true);
        supportInfo->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
        verticalLayout_3->addWidget(supportInfo);
        stack->addWidget(failurePage);
        verticalLayout->addWidget(stack);
        // The expanding vertical spacer takes any extra height, so the button row stays at the
        // bottom.
        verticalLayout->addItem(new QSpacerItem(20, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));

        // The layout is made without a parent; addLayout below adopts it.
        horizontalLayout = new QHBoxLayout();
        horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
        // The expanding spacer pushes the button box to the right edge.
        horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        buttonBox = new QDialogButtonBox(dialog);
        buttonBox->setObjectName(QStringLiteral("buttonBox"));
        buttonBox->setStandardButtons(QDialogButtonBox::Ok);
        horizontalLayout->addWidget(buttonBox);
        verticalLayout->addLayout(horizontalLayout);

        retranslateUi(dialog);
        // The success page shows until setResult chooses a page.
        stack->setCurrentIndex(0);
        // accept is virtual, so this connection reaches ExportResultDialog::accept, which saves
        // the checkbox before closing.
        QObject::connect(buttonBox, SIGNAL(accepted()), dialog, SLOT(accept()));
        // This also connects any on_<object>_<signal> slots of the dialog by the object names set
        // above.
        QMetaObject::connectSlotsByName(dialog);
    }

    void retranslateUi(QDialog* dialog)
    {
        // This default title is overwritten by updateView on each setResult.
        dialog->setWindowTitle(QCoreApplication::translate("ExportResultDialog", "Success"));
        openOutputCheckBox->setText(QCoreApplication::translate("ExportResultDialog", "Open output folder"));
        errorMessage->setText(
            QCoreApplication::translate("ExportResultDialog", "Error has occurred while exporting project."));
        // This is a placeholder; the dialog's constructor sets the real support text.
        supportInfo->setText(QStringLiteral("-"));
    }
};
