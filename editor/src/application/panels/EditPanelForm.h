/*
 * Builds the edit bar as one horizontal row of five tool buttons followed by an expanding spacer,
 * then sets their tooltips and wires four of them by slot name to the panel. setupUi has to run
 * once before retranslateUi, which uses the button pointers it fills. The panel passed in must
 * provide the splitCurrent, rotateSelected, deleteSelected and magicEnhanceSelected slots, because
 * these string-based connections fail only at run time.
 */
#pragma once

// The form of the edit bar.

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QSpacerItem>
#include <QToolButton>
#include <QWidget>

class Ui_EditPanel
{
public:
    QHBoxLayout* horizontalLayout;
    QToolButton* splitButton;
    QToolButton* rotateButton;
    QToolButton* deleteButton;
    QToolButton* magicEnhanceButton;
    QToolButton* settingsButton;

    void setupUi(QWidget* panel)
    {
        // A name already set by the caller is kept.
        if (panel->objectName().isEmpty())
            panel->setObjectName(QStringLiteral("EditPanel"));
        panel->resize(514, 23);
        horizontalLayout = new QHBoxLayout(panel);
        horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
        horizontalLayout->setSpacing(2);
        horizontalLayout->setContentsMargins(3, 3, 3, 3);
        splitButton = button(panel, "splitButton");
        rotateButton = button(panel, "rotateButton");
        deleteButton = button(panel, "deleteButton");
        magicEnhanceButton = button(panel, "magicEnhanceButton");
        settingsButton = button(panel, "settingsButton");
        // The spacer after the last button takes all extra width, keeping the buttons packed at
        // the left.
        horizontalLayout->addItem(new QSpacerItem(279, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        retranslateUi(panel);
        // The settings button gets no connection here; its owner wires it.
        QObject::connect(splitButton, SIGNAL(clicked()), panel, SLOT(splitCurrent()));
        QObject::connect(rotateButton, SIGNAL(clicked()), panel, SLOT(rotateSelected()));
        QObject::connect(deleteButton, SIGNAL(clicked()), panel, SLOT(deleteSelected()));
        QObject::connect(magicEnhanceButton, SIGNAL(clicked()), panel, SLOT(magicEnhanceSelected()));
        // Also connects any panel slot named on_<object>_<signal> to the matching child.
        QMetaObject::connectSlotsByName(panel);
    }

    void retranslateUi(QWidget* panel)
    {
        const char* context = "EditPanel";
        panel->setWindowTitle(QString());
        splitButton->setToolTip(QCoreApplication::translate(context, "Split selected video"));
        rotateButton->setToolTip(QCoreApplication::translate(context, "Rotate selected video"));
        deleteButton->setToolTip(QCoreApplication::translate(context, "Remove selected video"));
        magicEnhanceButton->setToolTip(QCoreApplication::translate(context, "Apply magic enhance"));
        settingsButton->setToolTip(QCoreApplication::translate(context, "Properties of the selected file"));
        // Texts are cleared, so the buttons carry only their tooltips.
        for (QToolButton* b : {splitButton, rotateButton, deleteButton, magicEnhanceButton, settingsButton})
            b->setText(QString());
    }

private:
    QToolButton* button(QWidget* panel, const char* name)
    {
        // Each button is parented to the panel and appended to the row, so the order of the button
        // calls in setupUi is the left-to-right order.
        QToolButton* b = new QToolButton(panel);
        b->setObjectName(QString::fromLatin1(name));
        horizontalLayout->addWidget(b);
        return b;
    }
};
