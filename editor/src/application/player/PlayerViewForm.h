/*
 * Ui_PlayerView builds the widget tree of the preview area: a zero-margin vertical layout around a
 * stacked widget whose pages, in order, are empty, no-video, video and loading, which is indexes 0
 * to 3 as PlayerView uses them. The empty, no-video and loading pages centre one label between
 * expanding spacers, and the video page holds playerContainer, the frame that the view connects to
 * its output. setupUi must run before retranslateUi or any member is read, because it creates
 * every widget the fields point to.
 */
#pragma once

// The form of the preview area.

#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QWidget>

class Ui_PlayerView
{
public:
    QVBoxLayout* verticalLayout;
    QStackedWidget* playerStackedWidget;
    QWidget* emptyPage;
    QGridLayout* gridLayout_2;
    QLabel* playerEmptyLabel;
    QWidget* noVideoPage;
    QGridLayout* gridLayout;
    QLabel* playerNoVideoLabel;
    QWidget* videoPage;
    QVBoxLayout* verticalLayout_2;
    QFrame* playerContainer;
    QVBoxLayout* verticalLayout_3;
    QWidget* loadingPage;
    QGridLayout* gridLayout_3;
    QLabel* playerLoadingLabel;

    void setupUi(QWidget* view)
    {
        if (view->objectName().isEmpty())
            view->setObjectName(QStringLiteral("PlayerView"));
        // This is only the starting size; the parent's layout decides the real one.
        view->resize(585, 513);
        verticalLayout = new QVBoxLayout(view);
        verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
        tight(verticalLayout);
        playerStackedWidget = new QStackedWidget(view);
        playerStackedWidget->setObjectName(QStringLiteral("playerStackedWidget"));

        // The order of the page() calls fixes the stack indexes: empty 0, no-video 1, video 2,
        // loading 3.
        emptyPage = page("emptyPage");
        playerEmptyLabel = centred(emptyPage, gridLayout_2, "gridLayout_2", "playerEmptyLabel");
        noVideoPage = page("noVideoPage");
        playerNoVideoLabel = centred(noVideoPage, gridLayout, "gridLayout", "playerNoVideoLabel");

        videoPage = page("videoPage");
        verticalLayout_2 = new QVBoxLayout(videoPage);
        verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
        tight(verticalLayout_2);
        // playerContainer is the frame that PlayerView filters events on and connects to its video
        // output.
        playerContainer = new QFrame(videoPage);
        playerContainer->setObjectName(QStringLiteral("playerContainer"));
        playerContainer->setFrameShape(QFrame::NoFrame);
        playerContainer->setFrameShadow(QFrame::Raised);
        playerContainer->setLineWidth(0);
        // This zero-margin layout on the frame is created empty; no widget is added to it here.
        verticalLayout_3 = new QVBoxLayout(playerContainer);
        verticalLayout_3->setObjectName(QStringLiteral("verticalLayout_3"));
        tight(verticalLayout_3);
        verticalLayout_2->addWidget(playerContainer);

        loadingPage = page("loadingPage");
        playerLoadingLabel = centred(loadingPage, gridLayout_3, "gridLayout_3", "playerLoadingLabel");

        verticalLayout->addWidget(playerStackedWidget);
        // The texts are set once here, and PlayerView calls retranslateUi again on each
        // LanguageChange.
        retranslateUi(view);
        // The view starts on the empty page, matching PlayerView with no playback.
        playerStackedWidget->setCurrentIndex(0);
        // This connects any view slots named on_<object>_<signal> to the widgets created above.
        QMetaObject::connectSlotsByName(view);
    }

    void retranslateUi(QWidget* view)
    {
        view->setWindowTitle(QString());
        // The empty and no-video labels stay blank; only the loading label gets a translated text.
        playerEmptyLabel->setText(QString());
        playerNoVideoLabel->setText(QString());
        playerLoadingLabel->setText(QCoreApplication::translate("PlayerView", "Loading..."));
    }

private:
    static void tight(QLayout* layout)
    {
        layout->setSpacing(0);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    QWidget* page(const char* name)
    {
        // The page is created without a parent; adding it to the stacked widget reparents it, and
        // the stack then owns it.
        QWidget* w = new QWidget();
        w->setObjectName(QString::fromLatin1(name));
        playerStackedWidget->addWidget(w);
        return w;
    }
    // grid is a reference, so the caller's member field receives the new layout.
    static QLabel* centred(QWidget* page, QGridLayout*& grid, const char* gridName, const char* labelName)
    {
        grid = new QGridLayout(page);
        grid->setObjectName(QString::fromLatin1(gridName));
        tight(grid);
        // In the 3 x 3 grid the label sits in the centre cell, with expanding spacers above, below
        // and on both sides, so it stays centred both ways.
        grid->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 0, 1);
        grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 0);
        QLabel* label = new QLabel(page);
        label->setObjectName(QString::fromLatin1(labelName));
        grid->addWidget(label, 1, 1);
        grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 2);
        grid->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 2, 1);
        return label;
    }
};
