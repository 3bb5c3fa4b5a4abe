#pragma once

// Watches the media files of the story's parts; a file that turns out
// unusable is reported (one list dialog per import, or a warning for a sound
// file placed as a clip) and its parts are then taken out of the project by
// clearing their visibility.

#include "Media/View.h"
#include "Story/View.h"

#include <QMap>
#include <QObject>

class ImportErrorDialog;
class QWidget;

class ImportErrorHandler : public QObject, public Media::View<Media::File>, public Story::Details::PartViewBase
{
    Q_OBJECT
public:
    enum ErrorType
    {
        NoError = 0,
        ClipWithoutTracks = 1,
        MusicWithoutAudio = 2,
        AudioAsClip = 3,
        OpenFailed = 4
    };

    explicit ImportErrorHandler(QWidget* parent);
    ~ImportErrorHandler() override;

    void setStory(const Story::Object* story);

    ErrorType resolve(const Media::File* file) const;
    // Whether any file known here is still opening: neither opened nor
    // failed yet.
    bool openingInProgress() const;

    void onFileFailed(const Media::File* file, ErrorType type);
    void showErrorNotification(const Media::File* file);
    void handleError(const Media::File* file);

    // The unusable files not handled yet.
    QMap<const Media::File*, ErrorType> pendingErrors() const { return errors; }
    bool isHandlingSilently() const { return handleSilently; }

protected:
    using Media::View<Media::File>::fileChanged;
    void fileChanged(const Media::File* file, const Media::File* old) override;
    void fileRemoved(const Media::File* file) override;

private slots:
    void showFinished();
    void handleAll();

private:
    void hideParts(const std::deque<const Story::Part*>& parts, const Media::File* file);

    const Story::Object* story = nullptr;
    ImportErrorDialog* dialog = nullptr;
    QMap<const Media::File*, ErrorType> errors;
    bool handleSilently = false;
};
