/*
 * Builds the workspace as a stacked widget of three pages in a fixed order: adding media at index
 * 0, adding music at 1 and transitions at 2, the indices the widget's page switching relies on.
 * Small static helpers name each object and apply shared looks: centred title labels, tall
 * text-under-icon buttons, help buttons, and zero-margin frames that each own a horizontal row
 * layout. setupUi then sets all texts through retranslateUi, opens the first page and connects
 * controls to the widget's slots by name, so the widget passed in must provide those slots.
 * retranslateUi uses every pointer setupUi fills and can be called again on a language change.
 */
#pragma once

// The form of the workspace side pages.

#include <ZComboBox.h>
#include <ZLabel.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

class Ui_WorkspaceWidget
{
public:
    // Every pointer is filled by setupUi; the widgets and layouts belong to the Qt parent chain
    // rooted at the widget passed to setupUi, not to this object.
    QVBoxLayout* verticalLayout;
    QStackedWidget* stack;
    QWidget* addMediaPage;
    QGridLayout* gridLayout;
    QLabel* addMediaLabel;
    QToolButton* addMediaButton;
    QToolButton* addDirectoryButton;
    QWidget* addAudioPage;
    QGridLayout* gridLayout_2;
    QLabel* addAudioLabel;
    QFrame* horizontalFrame_3;
    QHBoxLayout* horizontalLayout_6;
    QPushButton* addAudioButton;
    QFrame* horizontalFrame_5;
    QHBoxLayout* horizontalLayout_4;
    QFrame* zolvexTracksFrame;
    QHBoxLayout* horizontalLayout_8;
    ZComboBox* zolvexTracksCombobox;
    QListView* audioListView;
    QFrame* horizontalFrame_2;
    QHBoxLayout* horizontalLayout_3;
    QCheckBox* loopAudioCheckBox;
    ZLabel* loopAudioLabel;
    QToolButton* loopAudioHelpButton;
    QWidget* transitionsPage;
    QVBoxLayout* verticalLayout_2;
    QLabel* addTransitionsTitleLabel;
    QFrame* horizontalFrame_4;
    QHBoxLayout* horizontalLayout;
    ZLabel* addTransitionsLabel;
    QToolButton* addTransitionsHelpButton;
    QFrame* selectFrame;
    QHBoxLayout* horizontalLayout_5;
    QPushButton* selectAll;
    QPushButton* deselectAll;
    QListWidget* transitionsList;
    QFrame* transitionsBottomFrame;
    QHBoxLayout* horizontalLayout_2;
    QLabel* transitionDurationLabel;
    QTimeEdit* transitionDuration;
    QPushButton* applyButton;

    void setupUi(QWidget* w)
    {
        // A name already set by the caller is kept.
        if (w->objectName().isEmpty())
            w->setObjectName(QStringLiteral("WorkspaceWidget"));
        w->resize(572, 433);
        verticalLayout = new QVBoxLayout(w);
        verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
        // The stack fills the widget edge to edge.
        verticalLayout->setContentsMargins(0, 0, 0, 0);
        stack = new QStackedWidget(w);
        stack->setObjectName(QStringLiteral("stack"));
        verticalLayout->addWidget(stack);

        // Adding media.
        addMediaPage = named(new QWidget(), "addMediaPage");
        gridLayout = named(new QGridLayout(addMediaPage), "gridLayout");
        gridLayout->setSpacing(17);
        gridLayout->setContentsMargins(17, 19, 17, 17);
        addMediaLabel = title(addMediaPage, "addMediaLabel");
        // The title spans all three columns of row 0; the two buttons sit in row 1, the horizontal
        // spacer in column 2 keeps them at the left, and the vertical spacer in row 3 pushes the
        // content to the top.
        gridLayout->addWidget(addMediaLabel, 0, 0, 1, 3);
        addMediaButton = bigButton(addMediaPage, "addMediaButton");
        gridLayout->addWidget(addMediaButton, 1, 0);
        addDirectoryButton = bigButton(addMediaPage, "addDirectoryButton");
        gridLayout->addWidget(addDirectoryButton, 1, 1);
        gridLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 2);
        gridLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 3, 0);
        stack->addWidget(addMediaPage);

        // Adding music.
        addAudioPage = named(new QWidget(), "addAudioPage");
        gridLayout_2 = named(new QGridLayout(addAudioPage), "gridLayout_2");
        gridLayout_2->setHorizontalSpacing(11);
        gridLayout_2->setVerticalSpacing(15);
        gridLayout_2->setContentsMargins(17, 19, 17, 17);
        // Column 0 takes all extra width on the music page.
        gridLayout_2->setColumnStretch(0, 1);
        addAudioLabel = title(addAudioPage, "addAudioLabel");
        gridLayout_2->addWidget(addAudioLabel, 0, 0, 1, 2);
        // Each frame call creates the frame and its row layout and stores the layout in the field
        // passed by reference; the last argument is the row's spacing.
        horizontalFrame_3 = frame(addAudioPage, "horizontalFrame_3", horizontalLayout_6, "horizontalLayout_6", 0);
        addAudioButton = named(new QPushButton(horizontalFrame_3), "addAudioButton");
        horizontalLayout_6->addWidget(addAudioButton);
        horizontalLayout_6->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        // Rows 0 to 3 of this grid hold the title, the audio file button, the stock track chooser
        // and the audio list; the loop option goes in row 5.
        gridLayout_2->addWidget(horizontalFrame_3, 1, 0, 1, 2);
        horizontalFrame_5 = frame(addAudioPage, "horizontalFrame_5", horizontalLayout_4, "horizontalLayout_4", 0);
        zolvexTracksFrame = named(new QFrame(horizontalFrame_5), "zolvexTracksFrame");
        zolvexTracksFrame->setFrameShape(QFrame::NoFrame);
        zolvexTracksFrame->setFrameShadow(QFrame::Raised);
        horizontalLayout_8 = named(new QHBoxLayout(zolvexTracksFrame), "horizontalLayout_8");
        // The stock track combobox starts empty and is filled by the widget's loadAudioSamples.
        zolvexTracksCombobox = named(new ZComboBox(zolvexTracksFrame), "zolvexTracksCombobox");
        zolvexTracksCombobox->setMinimumSize(10, 0);
        zolvexTracksCombobox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        zolvexTracksCombobox->setMouseWheelEnabled(false);
        zolvexTracksCombobox->setWidePopupEnabled(false);
        zolvexTracksCombobox->setEliding(false);
        horizontalLayout_8->addWidget(zolvexTracksCombobox);
        horizontalLayout_4->addWidget(zolvexTracksFrame);
        horizontalLayout_4->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        gridLayout_2->addWidget(horizontalFrame_5, 2, 0, 1, 2);
        audioListView = named(new QListView(addAudioPage), "audioListView");
        // The audio list takes no selection; its rows are used through the persistent editors the
        // widget opens.
        audioListView->setSelectionMode(QAbstractItemView::NoSelection);
        // styleHint is a dynamic property read by style sheet selectors; this form uses the values
        // active, title and help.
        audioListView->setProperty("styleHint", QStringLiteral("active"));
        gridLayout_2->addWidget(audioListView, 3, 0, 1, 2);
        horizontalFrame_2 = frame(addAudioPage, "horizontalFrame_2", horizontalLayout_3, "horizontalLayout_3", 11);
        loopAudioCheckBox = named(new QCheckBox(horizontalFrame_2), "loopAudioCheckBox");
        // The loop check box and its label start disabled until the widget's audio model reports
        // visible items.
        loopAudioCheckBox->setEnabled(false);
        loopAudioLabel = named(new ZLabel(horizontalFrame_2), "loopAudioLabel");
        loopAudioLabel->setEnabled(false);
        loopAudioLabel->setEliding(false);
        // The check box has no text of its own; the label beside it toggles it through the
        // connection made at the end of setupUi.
        loopAudioHelpButton = help(horizontalFrame_2, "loopAudioHelpButton");
        horizontalLayout_3->addWidget(loopAudioCheckBox);
        horizontalLayout_3->addWidget(loopAudioLabel);
        horizontalLayout_3->addWidget(loopAudioHelpButton);
        horizontalLayout_3->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        gridLayout_2->addWidget(horizontalFrame_2, 5, 0, 1, 2);
        stack->addWidget(addAudioPage);

        // Transitions.
        transitionsPage = named(new QWidget(), "transitionsPage");
        verticalLayout_2 = named(new QVBoxLayout(transitionsPage), "verticalLayout_2");
        verticalLayout_2->setSpacing(15);
        verticalLayout_2->setContentsMargins(17, 19, 17, 17);
        addTransitionsTitleLabel = title(transitionsPage, "addTransitionsTitleLabel");
        verticalLayout_2->addWidget(addTransitionsTitleLabel);
        horizontalFrame_4 = frame(transitionsPage, "horizontalFrame_4", horizontalLayout, "horizontalLayout", 11);
        addTransitionsLabel = named(new ZLabel(horizontalFrame_4), "addTransitionsLabel");
        addTransitionsLabel->setWordWrap(true);
        addTransitionsLabel->setEliding(false);
        // Stretch factor 1 gives the word-wrapped description the row's spare width next to the
        // help button.
        horizontalLayout->addWidget(addTransitionsLabel, 1);
        addTransitionsHelpButton = help(horizontalFrame_4, "addTransitionsHelpButton");
        horizontalLayout->addWidget(addTransitionsHelpButton);
        verticalLayout_2->addWidget(horizontalFrame_4);
        selectFrame = frame(transitionsPage, "selectFrame", horizontalLayout_5, "horizontalLayout_5", 11);
        selectAll = named(new QPushButton(selectFrame), "selectAll");
        deselectAll = named(new QPushButton(selectFrame), "deselectAll");
        horizontalLayout_5->addWidget(selectAll);
        horizontalLayout_5->addWidget(deselectAll);
        verticalLayout_2->addWidget(selectFrame);
        transitionsList = named(new QListWidget(transitionsPage), "transitionsList");
        // Extended selection lets shift and control clicks pick several transitions at once.
        transitionsList->setSelectionMode(QAbstractItemView::ExtendedSelection);
        transitionsList->setProperty("styleHint", QStringLiteral("active"));
        verticalLayout_2->addWidget(transitionsList);
        // The widget enables this bottom frame only while the story has at least two eligible
        // clips.
        transitionsBottomFrame =
            frame(transitionsPage, "transitionsBottomFrame", horizontalLayout_2, "horizontalLayout_2", 11);
        transitionDurationLabel = named(new QLabel(transitionsBottomFrame), "transitionDurationLabel");
        transitionDuration = named(new QTimeEdit(transitionsBottomFrame), "transitionDuration");
        applyButton = named(new QPushButton(transitionsBottomFrame), "applyButton");
        // Apply starts disabled; the widget enables it only while the list or duration differs
        // from the story.
        applyButton->setEnabled(false);
        horizontalLayout_2->addWidget(transitionDurationLabel);
        horizontalLayout_2->addWidget(transitionDuration);
        horizontalLayout_2->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        horizontalLayout_2->addWidget(applyButton);
        verticalLayout_2->addWidget(transitionsBottomFrame);
        stack->addWidget(transitionsPage);

        // Texts and the time edit's display format are set first, since the current section chosen
        // next must exist in that format; the arrow keys and spin buttons then step minutes.
        retranslateUi(w);
        transitionDuration->setCurrentSection(QDateTimeEdit::MinuteSection);
        stack->setCurrentIndex(0);

        // Clicking the label animates a click on the check box, whose toggled signal in turn
        // reaches setLoopAudio.
        QObject::connect(loopAudioLabel, SIGNAL(clicked()), loopAudioCheckBox, SLOT(animateClick()));
        QObject::connect(loopAudioHelpButton, SIGNAL(clicked()), w, SLOT(showHelpLoopAudio()));
        QObject::connect(loopAudioCheckBox, SIGNAL(toggled(bool)), w, SLOT(setLoopAudio(bool)));
        QObject::connect(addTransitionsHelpButton, SIGNAL(clicked()), w, SLOT(showHelpTransitions()));
        QObject::connect(selectAll, SIGNAL(clicked()), w, SLOT(selectAllTransitions()));
        QObject::connect(deselectAll, SIGNAL(clicked()), w, SLOT(deselectAllTransitions()));
        // Every selection change in the list, including ones made by code, reaches
        // handleTransitionsSelection; the widget filters its own updates with a flag.
        QObject::connect(transitionsList, SIGNAL(itemSelectionChanged()), w, SLOT(handleTransitionsSelection()));
        QObject::connect(transitionDuration, SIGNAL(timeChanged(QTime)), w, SLOT(changeTransitionsDuration()));
        // activated is emitted on a user's choice, not when items are inserted or relabelled.
        QObject::connect(zolvexTracksCombobox, SIGNAL(activated(int)), w, SLOT(selectZolvexSample(int)));
        // Also connects any widget slot named on_<object>_<signal> to the matching child.
        QMetaObject::connectSlotsByName(w);
    }

    void retranslateUi(QWidget* w)
    {
        const char* c = "WorkspaceWidget";
        // Every text is looked up in the WorkspaceWidget context, the same context the widget's
        // own tr calls use.
        const auto tr = [c](const char* text) { return QCoreApplication::translate(c, text); };
        w->setWindowTitle(QString());
        // The doubled ampersand shows one ampersand instead of marking a shortcut.
        addMediaButton->setText(tr("Add video && photo"));
        addMediaLabel->setText(tr("Import media files"));
        addDirectoryButton->setText(tr("Add folder"));
        // The check box caption is empty; the label next to it carries the text.
        loopAudioCheckBox->setText(QString());
        loopAudioLabel->setOriginalText(tr("Loop audio"));
        loopAudioHelpButton->setText(QString());
        addAudioLabel->setText(tr("Add music"));
        zolvexTracksFrame->setToolTip(tr("Choose a song from a list of pre-made audio tracks."));
        zolvexTracksCombobox->setDisplayText(tr("Select one of our tracks"));
        zolvexTracksCombobox->setToolTip(QString());
        addAudioButton->setText(tr("Add audio files"));
        addAudioButton->setToolTip(tr("Add music from an audio file."));
        addTransitionsTitleLabel->setText(tr("Add transitions"));
        addTransitionsLabel->setOriginalText(tr("Choose the transitions you would like to use in your movie."));
        addTransitionsHelpButton->setText(QString());
        selectAll->setText(tr("select all"));
        deselectAll->setText(tr("deselect all"));
        transitionDurationLabel->setText(tr("Duration:"));
        // The display format is itself translatable; mm:ss.zzz shows minutes, seconds and
        // milliseconds.
        transitionDuration->setDisplayFormat(tr("mm:ss.zzz"));
        transitionDuration->setToolTip(tr("Maximum duration of each transition"));
        applyButton->setText(tr("Apply"));
        applyButton->setToolTip(tr("Apply changes"));
    }

private:
    // Sets the Latin-1 object name and returns the same pointer with its type kept, so creating
    // and naming fit in one expression.
    template <class T>
    static T* named(T* object, const char* name)
    {
        object->setObjectName(QString::fromLatin1(name));
        return object;
    }
    // A centred label marked with the title style hint.
    static QLabel* title(QWidget* parent, const char* name)
    {
        QLabel* l = named(new QLabel(parent), name);
        l->setAlignment(Qt::AlignCenter);
        l->setProperty("styleHint", QStringLiteral("title"));
        return l;
    }
    // Text under the icon and a fixed height.
    static QToolButton* bigButton(QWidget* parent, const char* name)
    {
        QToolButton* b = named(new QToolButton(parent), name);
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        return b;
    }
    // A tool button marked with the help style hint.
    static QToolButton* help(QWidget* parent, const char* name)
    {
        QToolButton* b = named(new QToolButton(parent), name);
        b->setProperty("styleHint", QStringLiteral("help"));
        return b;
    }
    // row is an out parameter that receives the new layout; the layout installs itself on the
    // frame, has no margins and uses the given spacing.
    static QFrame* frame(QWidget* parent, const char* name, QHBoxLayout*& row, const char* rowName, int spacing)
    {
        QFrame* f = named(new QFrame(parent), name);
        f->setLineWidth(0);
        row = named(new QHBoxLayout(f), rowName);
        row->setSpacing(spacing);
        row->setContentsMargins(0, 0, 0, 0);
        return f;
    }
};
