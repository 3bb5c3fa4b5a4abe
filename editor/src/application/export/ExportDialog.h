#pragma once

// The export dialog: a tab per preset group, the preset, the destination
// folder and the file name; shows the project's settings, what the preset
// makes of them and an estimate of the file size. Start validates, asks
// before overwriting, runs the export with progress and shows the result;
// a file that took the name meanwhile is asked about again, and kept under
// a No while the movie takes the next free name. It owns the export state
// record that describes each export.
//
// Use from the main window:
//     ExportDialog* dialog = new ExportDialog(mainWindow);
//     dialog->setStory(story);           // the story to export
//     dialog->setProjectName(name);
//     connect(dialog, SIGNAL(projectSettingsRequested()), ...);
//     dialog->exec();                    // from the Export action

#include "Media/View.h"
#include "Story/ExportState.h"
#include "Story/View.h"

#include <Zolvex/Core/ReplacingFile>

#include <QDialog>
#include <QString>

class Ui_ExportDialog;

namespace Export {
class PresetProvider;
class DestinationProvider;
} // namespace Export

class ExportDialog : public QDialog,
                     public Story::View,
                     public Story::ExportStateView,
                     public Media::View<Media::Video>,
                     public Media::View<Media::Audio>
{
    Q_OBJECT
public:
    explicit ExportDialog(QWidget* parent);
    ~ExportDialog() override;

    // Follows the story and its project formats; the first story set is the
    // one exported.
    void setStory(const Story::Object* story);
    // Publishes a fresh export state, then runs the dialog modally.
    int exec() override;
    // Offers a changed default export folder.
    void updateSettings();

    Ui_ExportDialog* form() const { return ui; }
    Export::PresetProvider* presets() const { return presetProvider; }
    Export::DestinationProvider* destinations() const { return destinationProvider; }
    const Story::ExportState* state() const { return &exportState; }
    // The file of the last export started from this dialog.
    QString lastOutputPath() const { return outputPath; }

signals:
    void projectSettingsRequested();

public slots:
    void accept() override;
    void setProjectName(QString name);
    void displayProjectSettings();
    void displayPresetSettings();
    void displayTab(int index);
    void rescale();
    void retranslate();
    void showExportSettingsHelp();

protected:
    using Story::View::storyChanged;
    using Story::View::storyRemoved;
    void storyChanged(const Story::Object* story, const Story::Object* old) override;
    void videoChanged() override;
    void audioChanged() override;
    void storyRemoved(const Story::Object* story) override;

    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void createTabs();
    const Story::Object* story() const;
    const Composition::Object* composition() const;
    bool projectHasAudio() const;
    // Whether the path names a file one of the story's clips is read from.
    bool isStoryInput(const QString& path) const;
    void showError(const QString& text);
    typedef Zolvex::Core::ReplacingFile::Held Held;
    void runExport(const QString& path, const Held& agreed);
    // The complete movie's name once another file took `path` while it was
    // written (`found`): the user's answer, or the next free name.
    QString commitAfterTheNameWasTaken(Zolvex::Core::ReplacingFile& file, const QString& path, Held found);
    // Tells the export's observers that the run failed outside the transcoder.
    void markFailed(const QString& message);

    Ui_ExportDialog* ui;
    Export::PresetProvider* presetProvider;
    Export::DestinationProvider* destinationProvider;
    Story::ExportState exportState;
    QString outputPath;
};
