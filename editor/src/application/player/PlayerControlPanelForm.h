/*
 * Builds the transport bar's widgets by hand. A vertical layout stacks a frame holding the
 * timeline slider above a frame holding the LED timer, the previous, play and next buttons, a
 * fixed-size spacer widget, and the full screen and volume buttons. setupUi creates every widget,
 * so it must run before retranslateUi or before any member pointer is used. It ends by setting the
 * texts and connecting button, slider and volume signals to slots of the panel by name, so W must
 * declare those slots. retranslateUi sets only tooltips and blank texts, and it can be called
 * again when the language changes.
 */
#pragma once

// The form of the transport bar.

#include <QLedMatrix.h>
#include <ZSliderButton.h>
#include <ZTimelineSlider.h>

#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QSpacerItem>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

// Keeps plain pointers to the widgets it creates. Their Qt parents own them, and this class
// deletes none of them.
class Ui_PlayerControlPanel
{
public:
    QVBoxLayout* verticalLayout;
    QFrame* progressFrame;
    QHBoxLayout* horizontalLayout_2;
    ZTimelineSlider* progressSlider;
    QFrame* controlFrame;
    QHBoxLayout* horizontalLayout;
    QLedMatrix* timer;
    QWidget* spaceEater1;
    QHBoxLayout* horizontalLayout_3;
    QToolButton* prevButton;
    QToolButton* playButton;
    QToolButton* nextButton;
    QWidget* spaceEater2;
    QHBoxLayout* horizontalLayout_4;
    QToolButton* fullScreenButton;
    ZSliderButton* volumeButton;

    template <class W>
    void setupUi(W* panel)
    {
        // A name the caller already set is kept.
        if (panel->objectName().isEmpty())
            panel->setObjectName(QStringLiteral("PlayerControlPanel"));
        panel->resize(428, 61);
        verticalLayout = new QVBoxLayout(panel);
        verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
        verticalLayout->setSpacing(0);
        verticalLayout->setContentsMargins(0, 0, 0, 0);

        progressFrame = frame(panel, "progressFrame");
        horizontalLayout_2 = new QHBoxLayout(progressFrame);
        horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
        horizontalLayout_2->setContentsMargins(10, 5, 10, 3);
        progressSlider = new ZTimelineSlider(progressFrame);
        progressSlider->setObjectName(QStringLiteral("progressSlider"));
        progressSlider->setOrientation(Qt::Horizontal);
        horizontalLayout_2->addWidget(progressSlider);
        verticalLayout->addWidget(progressFrame);

        controlFrame = frame(panel, "controlFrame");
        horizontalLayout = new QHBoxLayout(controlFrame);
        horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
        horizontalLayout->setSpacing(0);
        horizontalLayout->setContentsMargins(15, 0, 15, 0);

        timer = new QLedMatrix(controlFrame);
        timer->setObjectName(QStringLiteral("timer"));
        timer->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        timer->setMinimumSize(160, 30);
        timer->setMaximumSize(160, 30);
        // The background is transparent, and dark LEDs are drawn in a dim, half-transparent grey.
        timer->setBackgroundColor(QColor(0, 0, 0, 0));
        timer->setDarkLedColor(QColor(34, 34, 34, 100));
        // 7 rows by 59 columns must match the grid that LedFormatter produces, which
        // PlayerControlPanel passes to setColorMap.
        timer->setRowCount(7);
        timer->setColumnCount(59);
        horizontalLayout->addWidget(timer);
        horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));

        spaceEater1 = new QWidget(controlFrame);
        spaceEater1->setObjectName(QStringLiteral("spaceEater1"));
        spaceEater1->setMinimumSize(15, 22);
        horizontalLayout->addWidget(spaceEater1);

        // Created without a parent; addLayout below gives it one.
        horizontalLayout_3 = new QHBoxLayout();
        horizontalLayout_3->setObjectName(QStringLiteral("horizontalLayout_3"));
        horizontalLayout_3->setSpacing(2);
        horizontalLayout_3->setContentsMargins(0, 0, 0, 0);
        prevButton = button(controlFrame, "prevButton");
        playButton = button(controlFrame, "playButton");
        nextButton = button(controlFrame, "nextButton");
        horizontalLayout_3->addWidget(prevButton);
        horizontalLayout_3->addWidget(playButton);
        horizontalLayout_3->addWidget(nextButton);
        horizontalLayout->addLayout(horizontalLayout_3);

        spaceEater2 = new QWidget(controlFrame);
        spaceEater2->setObjectName(QStringLiteral("spaceEater2"));
        spaceEater2->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        spaceEater2->setMinimumSize(95, 30);
        spaceEater2->setMaximumSize(95, 30);
        horizontalLayout->addWidget(spaceEater2);
        horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));

        horizontalLayout_4 = new QHBoxLayout();
        horizontalLayout_4->setObjectName(QStringLiteral("horizontalLayout_4"));
        horizontalLayout_4->setSpacing(2);
        horizontalLayout_4->setContentsMargins(0, 0, 0, 0);
        fullScreenButton = button(controlFrame, "fullScreenButton");
        // Checkable, so that PlayerControlPanel::fullScreenChanged can show the output's state on
        // it.
        fullScreenButton->setCheckable(true);
        horizontalLayout_4->addWidget(fullScreenButton);
        volumeButton = new ZSliderButton(controlFrame);
        volumeButton->setObjectName(QStringLiteral("volumeButton"));
        volumeButton->setMinimumSize(22, 22);
        horizontalLayout_4->addWidget(volumeButton);
        horizontalLayout->addLayout(horizontalLayout_4);
        verticalLayout->addWidget(controlFrame);

        retranslateUi(panel);

        // String-based connections are resolved at run time, so a slot name that does not match
        // only fails with a warning when it runs.
        QObject::connect(prevButton, SIGNAL(clicked()), panel, SLOT(prevFrame()));
        QObject::connect(nextButton, SIGNAL(clicked()), panel, SLOT(nextFrame()));
        QObject::connect(playButton, SIGNAL(clicked()), panel, SLOT(togglePlaying()));
        // valueChanged is connected twice, so Qt calls setVolume first and then showVolumeTooltip,
        // in connection order.
        QObject::connect(volumeButton, SIGNAL(valueChanged(int)), panel, SLOT(setVolume(int)));
        QObject::connect(progressSlider, SIGNAL(timeChanged(qint64)), panel, SLOT(seekTo(qint64)));
        QObject::connect(volumeButton, SIGNAL(valueChanged(int)), panel, SLOT(showVolumeTooltip(int)));
        QObject::connect(fullScreenButton, SIGNAL(clicked()), panel, SLOT(toggleFullScreen()));
        // Also connects any of the panel's slots named on_<object>_<signal> to the matching child
        // widgets.
        QMetaObject::connectSlotsByName(panel);
    }

    void retranslateUi(QWidget* panel)
    {
        const char* context = "PlayerControlPanel";
        // Buttons show no text, only tooltips, so their look comes from the style.
        panel->setWindowTitle(QString());
        spaceEater1->setToolTip(QCoreApplication::translate(context, "Preview volume"));
        prevButton->setToolTip(QCoreApplication::translate(context, "Go to previous"));
        prevButton->setText(QString());
        playButton->setToolTip(QCoreApplication::translate(context, "Play/Pause"));
        playButton->setText(QString());
        nextButton->setToolTip(QCoreApplication::translate(context, "Go to next"));
        nextButton->setText(QString());
        fullScreenButton->setToolTip(QCoreApplication::translate(context, "Toggle fullscreen mode"));
        fullScreenButton->setText(QString());
        volumeButton->setToolTip(QCoreApplication::translate(context, "Preview volume"));
    }

private:
    // Each section frame is drawn as a styled, raised panel.
    static QFrame* frame(QWidget* parent, const char* name)
    {
        QFrame* f = new QFrame(parent);
        f->setObjectName(QString::fromLatin1(name));
        f->setFrameShape(QFrame::StyledPanel);
        f->setFrameShadow(QFrame::Raised);
        return f;
    }
    // Creates a tool button with only its object name set, so its look is left to the style.
    static QToolButton* button(QWidget* parent, const char* name)
    {
        QToolButton* b = new QToolButton(parent);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    }
};
