// The transport bar's form: buttons, times, the seek slider and the volume
// pop-up.
#pragma once

#include <ZTimelineSlider.h>

#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QStyle>
#include <QToolButton>
#include <QWidget>

// Builds the transport bar's children in one horizontal row: play, previous-frame and next-frame
// buttons, a separator, the current time label, the seek slider, the estimated time label, a
// second separator, the volume button and a frame wrapping a vertical volume slider. Every child
// is parented to the bar, so Qt deletes them with it. The Button and Line helpers append to
// horizontalLayout, so they work only after that layout exists, and the order of calls in setupUi
// is the left-to-right order on screen. setupUi ends by calling retranslateUi, which dereferences
// the pointers setupUi fills, so retranslateUi must never run before setupUi.
class Ui_PlayerControlWidget
{
public:
    QHBoxLayout* horizontalLayout;
    QToolButton* playButton;
    QToolButton* prevFrameButton;
    QToolButton* nextFrameButton;
    QFrame* verticalLine_1;
    QLabel* currentTimeLabel;
    ZTimelineSlider* seekSlider;
    QLabel* estimatedTimeLabel;
    QFrame* verticalLine_2;
    QToolButton* volumeSliderControlButton;
    QFrame* volumeSliderFrame;
    QHBoxLayout* horizontalLayout_2;
    QSlider* volumeSlider;

    void setupUi(QWidget* bar)
    {
        // A name the caller has already set is kept; only an unnamed bar gets the default, which
        // style sheets and lookups by object name then match.
        if (bar->objectName().isEmpty())
            bar->setObjectName("PlayerControlWidget");
        // The height is pinned to 46 px by the fixed vertical policy and equal minimum and maximum
        // heights; the width is at least 480 px, and 16777215 is Qt's largest widget size, so the
        // width has no upper limit.
        bar->resize(480, 46);
        bar->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        bar->setMinimumSize(480, 46);
        bar->setMaximumSize(16777215, 46);

        horizontalLayout = new QHBoxLayout(bar);
        horizontalLayout->setObjectName("horizontalLayout");
        horizontalLayout->setSpacing(7);
        // 14 px at the left and right, none above or below, so the row uses the whole 46 px
        // height.
        horizontalLayout->setContentsMargins(14, 0, 14, 0);

        // Each button gets a fixed 12×14 size and is added to the layout inside Button, so these
        // three lines also set their order in the row.
        playButton = Button(bar, "playButton", QSize(12, 14));
        prevFrameButton = Button(bar, "prevFrameButton", QSize(12, 14));
        nextFrameButton = Button(bar, "nextFrameButton", QSize(12, 14));
        verticalLine_1 = Line(bar, "verticalLine_1");

        currentTimeLabel = new QLabel(bar);
        currentTimeLabel->setObjectName("currentTimeLabel");
        currentTimeLabel->setAlignment(Qt::AlignCenter);
        horizontalLayout->addWidget(currentTimeLabel);

        // No size is set for the slider; its width is whatever the layout gives it beside the
        // fixed-size buttons and the labels.
        seekSlider = new ZTimelineSlider(bar);
        seekSlider->setObjectName("seekSlider");
        seekSlider->setOrientation(Qt::Horizontal);
        horizontalLayout->addWidget(seekSlider);

        estimatedTimeLabel = new QLabel(bar);
        estimatedTimeLabel->setObjectName("estimatedTimeLabel");
        estimatedTimeLabel->setAlignment(Qt::AlignCenter);
        horizontalLayout->addWidget(estimatedTimeLabel);

        verticalLine_2 = Line(bar, "verticalLine_2");
        volumeSliderControlButton = Button(bar, "volumeSliderControlButton", QSize(15, 13));

        volumeSliderFrame = new QFrame(bar);
        volumeSliderFrame->setObjectName("volumeSliderFrame");
        volumeSliderFrame->setLineWidth(0);
        // Zero margins and spacing make the volume slider fill the frame exactly.
        horizontalLayout_2 = new QHBoxLayout(volumeSliderFrame);
        horizontalLayout_2->setObjectName("horizontalLayout_2");
        horizontalLayout_2->setSpacing(0);
        horizontalLayout_2->setContentsMargins(0, 0, 0, 0);
        volumeSlider = new QSlider(volumeSliderFrame);
        volumeSlider->setObjectName("volumeSlider");
        volumeSlider->setOrientation(Qt::Vertical);
        // Volume runs 0 to 100 and starts at 100, the same value PlayerWidget gives the audio
        // output when it is built.
        volumeSlider->setRange(0, 100);
        volumeSlider->setValue(100);
        horizontalLayout_2->addWidget(volumeSlider);
        horizontalLayout->addWidget(volumeSliderFrame);

        // Plain glyphs until a theme's style sheet gives the buttons its own.
        QStyle* style = bar->style();
        playButton->setIcon(style->standardIcon(QStyle::SP_MediaPlay));
        prevFrameButton->setIcon(style->standardIcon(QStyle::SP_MediaSeekBackward));
        nextFrameButton->setIcon(style->standardIcon(QStyle::SP_MediaSeekForward));
        volumeSliderControlButton->setIcon(style->standardIcon(QStyle::SP_MediaVolume));
        // Runs after every setFixedSize, so size() is already final and each icon fills its
        // button, for example 15×13 for the volume button; autoRaise draws the buttons flat until
        // the pointer is over them.
        for (QToolButton* button : {playButton, prevFrameButton, nextFrameButton, volumeSliderControlButton}) {
            button->setAutoRaise(true);
            button->setIconSize(button->size());
        }

        retranslateUi(bar);
    }

    // The parameter is unused; only texts are set, so this can run again after a language change,
    // though it also resets both time labels to "00:00".
    void retranslateUi(QWidget*)
    {
        playButton->setToolTip(Tr("Play/Pause"));
        prevFrameButton->setToolTip(Tr("Previous frame"));
        nextFrameButton->setToolTip(Tr("Next frame"));
        currentTimeLabel->setText(Tr("00:00"));
        estimatedTimeLabel->setText(Tr("00:00"));
        volumeSliderControlButton->setToolTip(Tr("Volume"));
        // Clears any text so the volume button shows only its icon.
        volumeSliderControlButton->setText(QString());
    }

private:
    // Looks texts up under the "PlayerControlWidget" context, so their translations must be filed
    // under that name, not under Ui_PlayerControlWidget.
    static QString Tr(const char* text) { return QCoreApplication::translate("PlayerControlWidget", text); }

    // Adds the button to horizontalLayout, so it must not be called before that layout is created.
    QToolButton* Button(QWidget* bar, const char* name, QSize size)
    {
        QToolButton* button = new QToolButton(bar);
        button->setObjectName(name);
        button->setFixedSize(size);
        horizontalLayout->addWidget(button);
        return button;
    }

    // Like Button, this appends to horizontalLayout and needs it to exist already.
    QFrame* Line(QWidget* bar, const char* name)
    {
        QFrame* line = new QFrame(bar);
        line->setObjectName(name);
        line->setFrameShape(QFrame::VLine);
        line->setFrameShadow(QFrame::Sunken);
        horizontalLayout->addWidget(line);
        return line;
    }
};
