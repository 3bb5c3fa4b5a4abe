#pragma once

// The side pages of the editor: adding media, the music list with the stock
// tracks and the loop option, and the choice of transitions. Every decision
// becomes a change request on the story or on the transition preview.

#include "Story/View.h"
#include "TransitionPreview/View.h"

#include <QFileInfo>
#include <QList>
#include <QModelIndex>
#include <QStringList>
#include <QWidget>

#include <string>

// Transition ids ride in the list items' data.
Q_DECLARE_METATYPE(std::string)

class AudioListModel;
class Ui_WorkspaceWidget;

class WorkspaceWidget : public QWidget, public Story::View, public TransitionPreview::View
{
    Q_OBJECT
public:
    explicit WorkspaceWidget(QWidget* parent = nullptr);
    ~WorkspaceWidget() override;

    void setStory(const Story::Object* story);
    void setTransitionPreview(const TransitionPreview::Object* preview);
    void loadAudioSamples(const QString& folder);
    void addAudioFiles(QStringList paths);

    Ui_WorkspaceWidget* form() const { return ui; }
    AudioListModel* audioListModel() const { return audioModel; }

    // The two-line credit shown for a stock track, empty for an unknown one.
    static QString sampleCredit(const QString& baseName);

signals:
    void addFilesRequested();
    void addDirectoryRequested();
    void addAudioRequested();

public slots:
    void gotoAddMediaPage();
    void gotoAddAudioPage();
    void gotoTransitionsPage();
    void stop();

private slots:
    void appllyTransitionsSettings();
    void setLoopAudio(bool on);
    void openAudioEditors(QModelIndex parent, int start, int end);
    void selectAllTransitions();
    void deselectAllTransitions();
    void handleTransitionsSelection();
    void changeTransitionsDuration();
    void showHelpLoopAudio();
    void showHelpTransitions();
    void selectZolvexSample(int index);

protected:
    using Story::View::partChanged;
    void transitionsChanged(const Story::Object* story) override;
    void loopAudioChanged(const Story::Object* story) override;
    void partsChanged(const Story::Object* story) override;
    void partChanged(const Story::Part* part) override;
    void changeEvent(QEvent* event) override;

private:
    void updateTransitionsSelection(const Story::Object* story);
    void updateTransitionsAvailability(const Story::Object* story);
    void updateTransitionsApplyButton();
    void updateCurrentTransition();
    void retranslateTransitions();
    void retranslateZolvexSamplesCombobox();
    void clearPreviewTransition();
    void setPreviewTransition(const QString* id);
    const Story::Object* observedStory() const;
    const TransitionPreview::Object* observedPreview() const;
    static std::string idOf(const class QListWidgetItem* item);

    Ui_WorkspaceWidget* ui;
    AudioListModel* audioModel = nullptr;
    QList<QFileInfo> samples;
    bool updatingSelection = false;
    const Story::Object* story = nullptr;
    const TransitionPreview::Object* preview = nullptr;
    // The id the last preview request carried; its owner copies it.
    QString previewId;
};
