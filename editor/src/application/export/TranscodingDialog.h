#pragma once

// Runs one export: owns the transcoder, shows progress, elapsed and
// remaining time, lets the user cancel, and reports the run into the export
// state record through change requests to its owner.

#include "Story/View.h"
#include "application/export/Transcoder.h"

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QTime>

#include <functional>

class Ui_TranscodingDialog;

class TranscodingDialog : public QDialog, public Story::ExportStateView
{
    Q_OBJECT
public:
    TranscodingDialog(const Story::ExportState* state, QWidget* parent);
    ~TranscodingDialog() override;

    // What completes the file once the transcoder has stopped without an
    // error (a sync and rename of what may be gigabytes). It runs on a
    // thread of its own while the dialog says it is finishing; a non-empty
    // result is the failure's text (rich text).
    typedef std::function<QString()> Finisher;
    void setFinisher(Finisher function) { finisher = std::move(function); }
    bool isFinishing() const { return finishing; }

    // Returns when the run is over, or at once when it cannot start.
    void start(Export::Transcoder::Data data);
    bool succeeded() const { return success; }
    // Whether the transcoder accepted the run (the file may have been written).
    bool wasStarted() const { return started; }
    QString errorText() const { return error; }

    Ui_TranscodingDialog* form() const { return ui; }
    Export::Transcoder* transcoder() const { return transcoderObject; }
    int percentValue() const { return percent; }
    int remainingValue() const { return remainingSeconds; }

public slots:
    void setProgress(int percent, int remaining);
    void handleError(QString message);
    void accept() override;
    void reject() override;
    void updateView();

protected:
    void showEvent(QShowEvent* event) override;

private slots:
    void endFinishing();

private:
    void startFinishing();
    // Closes the dialog as run to its end.
    void closeAsEnded();
    const Story::ExportState* record() const;
    int secondsSinceStart() const;

    Ui_TranscodingDialog* ui;
    Export::Transcoder* transcoderObject;
    int percent = 0;
    int remainingSeconds = 0;
    // Whether the transcoder has estimated the time left yet.
    bool estimated = false;
    QTime startTime;
    QString error;
    bool success = true;
    bool started = false;
    Finisher finisher;
    bool finishing = false;
    QPointer<QThread> finishingThread;
    QString finishingError;
};
