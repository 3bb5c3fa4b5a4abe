/*
 * Builds one music list row as a single horizontal line: the name label takes the spare width,
 * then the duration label, then a grid with the trim check boxes, play button, time slider, volume
 * button and remove button. setupUi creates every control as a child of the row and sets the
 * translated tooltips. It then wires each control to a row slot by its signature string, so the
 * row must be a class that declares those slots.
 */
#pragma once

// The form of a music list row.

#include <ZLabel.h>
#include <ZSliderButton.h>
#include <ZTimelineSlider.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QSpacerItem>
#include <QToolButton>
#include <QWidget>

class Ui_AudioWidget
{
public:
    QHBoxLayout* horizontalLayout;
    ZLabel* name;
    ZLabel* duration;
    QGridLayout* gridLayout;
    QCheckBox* leftBorderButton;
    QCheckBox* rightBorderButton;
    QToolButton* playButton;
    ZTimelineSlider* timeSlider;
    ZSliderButton* volumeButton;
    QToolButton* deleteButton;

    void setupUi(QWidget* row)
    {
        // A row that already has an object name keeps it; only an unnamed row is called
        // AudioWidget.
        if (row->objectName().isEmpty())
            row->setObjectName(QStringLiteral("AudioWidget"));
        row->resize(568, 26);
        // Both labels start out holding these two characters instead of empty text.
        const QString marks = QString(QChar(0x202A)) + QChar(0x202C);
        horizontalLayout = new QHBoxLayout(row);
        horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
        horizontalLayout->setSpacing(5);
        horizontalLayout->setContentsMargins(5, 2, 5, 2);
        name = new ZLabel(row);
        name->setObjectName(QStringLiteral("name"));
        name->setMinimumSize(10, 0);
        name->setText(marks);
        name->setClickable(false);
        // Stretch factor 1 gives the name all the width the other items leave over, and its
        // minimum width of 10 lets it shrink almost to nothing.
        horizontalLayout->addWidget(name, 1);
        duration = new ZLabel(row);
        duration->setObjectName(QStringLiteral("duration"));
        duration->setText(marks);
        // The duration is not elided, so it keeps its full text while the name gives way.
        duration->setEliding(false);
        horizontalLayout->addWidget(duration);
        // An invisible item 25 pixels tall that can grow vertically, which keeps the row at least
        // that high when its widgets are shorter.
        horizontalLayout->addItem(new QSpacerItem(1, 25, QSizePolicy::Minimum, QSizePolicy::Expanding));

        // Grid row 0 uses columns 0 and 2 to 6; column 1, between the two trim boxes, gets no
        // widget here.
        gridLayout = new QGridLayout();
        gridLayout->setObjectName(QStringLiteral("gridLayout"));
        gridLayout->setHorizontalSpacing(2);
        leftBorderButton = check(row, "leftBorderButton", "leftBorder");
        gridLayout->addWidget(leftBorderButton, 0, 0);
        rightBorderButton = check(row, "rightBorderButton", "rightBorder");
        gridLayout->addWidget(rightBorderButton, 0, 2);
        playButton = tool(row, "playButton", "play");
        gridLayout->addWidget(playButton, 0, 3);
        timeSlider = new ZTimelineSlider(row);
        timeSlider->setObjectName(QStringLiteral("timeSlider"));
        timeSlider->setOrientation(Qt::Horizontal);
        gridLayout->addWidget(timeSlider, 0, 4);
        volumeButton = new ZSliderButton(row);
        volumeButton->setObjectName(QStringLiteral("volumeButton"));
        volumeButton->setMinimumSize(22, 22);
        gridLayout->addWidget(volumeButton, 0, 5);
        deleteButton = tool(row, "deleteButton", "delete");
        gridLayout->addWidget(deleteButton, 0, 6);
        horizontalLayout->addLayout(gridLayout);

        retranslateUi(row);
        // String-based connections are resolved at run time, so a renamed row slot only shows up
        // as a warning when setupUi runs. The volume button feeds two slots, which are called in
        // the order they were connected: setVolume first, then showVolumeTooltip.
        QObject::connect(deleteButton, SIGNAL(clicked()), row, SLOT(remove()));
        QObject::connect(volumeButton, SIGNAL(valueChanged(int)), row, SLOT(setVolume(int)));
        QObject::connect(playButton, SIGNAL(clicked()), row, SLOT(togglePlaying()));
        QObject::connect(timeSlider, SIGNAL(timeChanged(qint64)), row, SLOT(setPosition(qint64)));
        QObject::connect(volumeButton, SIGNAL(valueChanged(int)), row, SLOT(showVolumeTooltip(int)));
        // stateChanged is emitted for every change of the check state, including changes made from
        // code, not only for clicks.
        QObject::connect(leftBorderButton, SIGNAL(stateChanged(int)), row, SLOT(toogleLeftBorder(int)));
        QObject::connect(rightBorderButton, SIGNAL(stateChanged(int)), row, SLOT(toogleRightBorder(int)));
        // Also connects any row slot named on_<object name>_<signal> to the matching child.
        QMetaObject::connectSlotsByName(row);
    }

    void retranslateUi(QWidget* row)
    {
        const char* c = "AudioWidget";
        row->setWindowTitle(QString());
        leftBorderButton->setToolTip(QCoreApplication::translate(c, "Trim from the beginning"));
        rightBorderButton->setToolTip(QCoreApplication::translate(c, "Trim from the end"));
        playButton->setToolTip(QCoreApplication::translate(c, "Play/Pause"));
        volumeButton->setToolTip(QCoreApplication::translate(c, "Song volume level"));
        deleteButton->setToolTip(QCoreApplication::translate(c, "Remove file"));
    }

private:
    // Both helpers give the new control a styleHint property that style sheets can select on.
    static QCheckBox* check(QWidget* parent, const char* objectName, const char* hint)
    {
        QCheckBox* b = new QCheckBox(parent);
        b->setObjectName(QString::fromLatin1(objectName));
        b->setProperty("styleHint", QString::fromLatin1(hint));
        return b;
    }
    static QToolButton* tool(QWidget* parent, const char* objectName, const char* hint)
    {
        QToolButton* b = new QToolButton(parent);
        b->setObjectName(QString::fromLatin1(objectName));
        b->setProperty("styleHint", QString::fromLatin1(hint));
        return b;
    }
};
