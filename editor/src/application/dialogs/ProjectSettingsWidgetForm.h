/*
 * Builds the project settings widget's controls in code and wires them to its private slots by
 * name. The grid has labels in row 0, the resolution and resize-method combos with a help button
 * in row 1, and the width × height fields with the keep-ratio toggle in row 2. The sample-rate and
 * channel labels and combos take rows 3 and 4. Margins are zero because the widget sits inside
 * another dialog's layout. retranslateUi sets the texts and runs again on each language change.
 */
#pragma once

// The form of the project settings widget.

#include <ZComboBox.h>

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVariant>
#include <QWidget>

class Ui_ProjectSettingsWidget
{
public:
    QGridLayout* gridLayout;
    QLabel* whLabel;
    QLabel* resizeLabel;
    ZComboBox* geometry;
    ZComboBox* resizeMethod;
    QToolButton* resizeHelp;
    QHBoxLayout* horizontalLayout;
    QLineEdit* width;
    QLabel* xLabel;
    QLineEdit* height;
    QToolButton* keepRatioButton;
    QLabel* sampleLabel;
    QLabel* channelsLabel;
    ZComboBox* sampleRate;
    ZComboBox* channels;

    void setupUi(QWidget* widget)
    {
        if (widget->objectName().isEmpty())
            widget->setObjectName(QStringLiteral("ProjectSettingsWidget"));
        widget->resize(404, 162);
        gridLayout = new QGridLayout(widget);
        gridLayout->setObjectName(QStringLiteral("gridLayout"));
        gridLayout->setContentsMargins(0, 0, 0, 0);
        gridLayout->setHorizontalSpacing(11);
        gridLayout->setVerticalSpacing(15);

        whLabel = label(widget, "whLabel");
        gridLayout->addWidget(whLabel, 0, 0);
        resizeLabel = label(widget, "resizeLabel");
        gridLayout->addWidget(resizeLabel, 0, 2);

        geometry = combo(widget, "geometry");
        // The resolution combo spans columns 0 and 1, lining up above the size fields and the
        // keep-ratio button in row 2.
        gridLayout->addWidget(geometry, 1, 0, 1, 2);
        resizeMethod = combo(widget, "resizeMethod");
        gridLayout->addWidget(resizeMethod, 1, 2);
        resizeHelp = new QToolButton(widget);
        resizeHelp->setObjectName(QStringLiteral("resizeHelp"));
        // A dynamic property, which a style sheet can match with an attribute selector.
        resizeHelp->setProperty("styleHint", QStringLiteral("help"));
        gridLayout->addWidget(resizeHelp, 1, 3);

        horizontalLayout = new QHBoxLayout();
        horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
        width = new QLineEdit(widget);
        width->setObjectName(QStringLiteral("width"));
        horizontalLayout->addWidget(width);
        xLabel = new QLabel(widget);
        xLabel->setObjectName(QStringLiteral("xLabel"));
        horizontalLayout->addWidget(xLabel);
        height = new QLineEdit(widget);
        height->setObjectName(QStringLiteral("height"));
        horizontalLayout->addWidget(height);
        gridLayout->addLayout(horizontalLayout, 2, 0);

        keepRatioButton = new QToolButton(widget);
        keepRatioButton->setObjectName(QStringLiteral("keepRatioButton"));
        // Checkable and checked from the start, so keep-ratio is on when the widget opens.
        keepRatioButton->setCheckable(true);
        keepRatioButton->setChecked(true);
        gridLayout->addWidget(keepRatioButton, 2, 1);

        sampleLabel = label(widget, "sampleLabel");
        gridLayout->addWidget(sampleLabel, 3, 0, 1, 2);
        channelsLabel = label(widget, "channelsLabel");
        gridLayout->addWidget(channelsLabel, 3, 2);
        sampleRate = combo(widget, "sampleRate");
        gridLayout->addWidget(sampleRate, 4, 0, 1, 2);
        channels = combo(widget, "channels");
        gridLayout->addWidget(channels, 4, 2);

        // Columns 0 and 2 share the spare width equally, so the keep-ratio and help buttons in
        // columns 1 and 3 keep their size hints.
        gridLayout->setColumnStretch(0, 1);
        gridLayout->setColumnStretch(2, 1);

        retranslateUi(widget);

        // String-based connections are resolved at run time, so the widget class must keep these
        // slot names and signatures; a mismatch only prints a warning and leaves the signal
        // unconnected.
        QObject::connect(geometry, SIGNAL(currentIndexChanged(int)), widget, SLOT(displayResolution(int)));
        // editingFinished fires on Return or when the field loses focus, so the other side is
        // scaled once per edit, not per keystroke.
        QObject::connect(width, SIGNAL(editingFinished()), widget, SLOT(widthEdited()));
        QObject::connect(height, SIGNAL(editingFinished()), widget, SLOT(heightEdited()));
        QObject::connect(resizeHelp, SIGNAL(clicked()), widget, SLOT(showResizeTooltip()));
        // clicked comes after the check state has flipped, so the tooltip slot reads the new
        // state.
        QObject::connect(keepRatioButton, SIGNAL(clicked()), widget, SLOT(updateKeepAspectRatioTooltip()));
        QMetaObject::connectSlotsByName(widget);
    }

    void retranslateUi(QWidget* widget)
    {
        widget->setWindowTitle(tr("Project settings"));
        whLabel->setText(tr("With x Height"));
        resizeLabel->setText(tr("Resize method"));
        // The multiplication sign is a symbol and is not passed through translation.
        xLabel->setText(QStringLiteral("\u00d7"));
        // This is the unchecked wording; the widget sets the wording for the button's current
        // state after each retranslate.
        keepRatioButton->setToolTip(tr("Scale proportionally"));
        sampleLabel->setText(tr("Sample rate"));
        channelsLabel->setText(tr("Channels"));
    }

private:
    static QString tr(const char* text) { return QCoreApplication::translate("ProjectSettingsWidget", text); }

    static QLabel* label(QWidget* parent, const char* name)
    {
        QLabel* l = new QLabel(parent);
        l->setObjectName(QString::fromLatin1(name));
        l->setWordWrap(true);
        return l;
    }
    static ZComboBox* combo(QWidget* parent, const char* name)
    {
        ZComboBox* c = new ZComboBox(parent);
        c->setObjectName(QString::fromLatin1(name));
        c->setEliding(false);
        return c;
    }
};
