#include "application/export/TranscodingDialog.h"

#include "application/dialogs/ModalRun.h"
#include "application/export/TranscodingDialogForm.h"
#include "application/util/Format.h"
#include "application/util/Workaround.h"

#include <QDialogButtonBox>
#include <QThread>
#include <QTimer>

#include <algorithm>

TranscodingDialog::TranscodingDialog(const Story::ExportState* state, QWidget* parent)
    : Message::Details::Agent("TranscodingDialog")
    , QDialog(parent)
    , ui(new Ui_TranscodingDialog)
    , transcoderObject(new Export::Transcoder(this))
    , startTime(QTime::currentTime())
{
    if (state)
        exportStateObserve(state);
    ui->setupUi(this);
    Workaround::Ui::apply(this);
    connect(transcoderObject, SIGNAL(stopped()), this, SLOT(accept()));
    connect(transcoderObject, SIGNAL(progressChanged(int, int)), this, SLOT(setProgress(int, int)));
    connect(transcoderObject, SIGNAL(failed(QString)), this, SLOT(handleError(QString)));
    updateView();
}

TranscodingDialog::~TranscodingDialog()
{
    if (finishingThread)
        finishingThread->wait();
    delete ui;
}

const Story::ExportState* TranscodingDialog::record() const
{
    const auto& known = RecordView::knownRecords();
    return known.empty() ? nullptr : known.begin()->first;
}

int TranscodingDialog::secondsSinceStart() const
{
    return startTime.secsTo(QTime::currentTime());
}

void TranscodingDialog::start(Export::Transcoder::Data data)
{
    if (!transcoderObject->initialize(data, error)) {
        success = false;
        return;
    }
    started = true;
    // Another run in the same export dialog starts from a clean record: it is
    // not reported with the last run's cancel or error, and its start is seen.
    if (const Story::ExportState* r = record(); r && r->isStarted) {
        auto chain = RecordView::change(r);
        chain->isStarted = chain->isFinished = chain->isAborted = chain->isFailed = false;
        chain->errorMessage.clear();
        chain->progress = 0.0;
        chain->elapsedTime = 0;
    }
    if (const Story::ExportState* r = record()) {
        auto chain = RecordView::change(r);
        chain->isStarted = true;
        chain->isFinished = false;
    }
    Dialogs::runModal(*this, [this]() { return QDialog::exec(); });
}

void TranscodingDialog::setProgress(int value, int remaining)
{
    percent = std::max(0, std::min(100, value));
    remainingSeconds = std::max(0, remaining);
    // Before anything is written the converter has no estimate (-1), and
    // within the first whole second it reckons 0: neither is the time left,
    // unless the movie is done.
    if (remaining > 0 || (remaining == 0 && percent == 100))
        estimated = true;
}

void TranscodingDialog::updateView()
{
    if (!finishing)
        ui->progress->setText(QStringLiteral("%1%").arg(percent));
    ui->elapsed->setText(Format::time(secondsSinceStart()));
    ui->remaining->setText(estimated ? Format::time(remainingSeconds) : QString());
    ui->progressBar->setValue(percent);
    if (error.isEmpty())
        QTimer::singleShot(100, this, SLOT(updateView()));
    const Story::ExportState* r = record();
    if (!r)
        return;
    const long long seconds = secondsSinceStart();
    const double progress = percent / 100.0;
    if (r->elapsedTime == seconds && r->progress == progress)
        return;
    auto chain = RecordView::change(r);
    chain->progress = progress;
    chain->elapsedTime = seconds;
}

void TranscodingDialog::accept()
{
    if (finishing)
        return;
    if (success && finisher) {
        startFinishing();
        return;
    }
    closeAsEnded();
}

void TranscodingDialog::startFinishing()
{
    finishing = true;
    ui->labelProgress->setText(tr("Finishing the file\u2026"));
    ui->progress->clear();
    ui->progressBar->setRange(0, 0);
    // Nothing can be cancelled any more: the movie is complete.
    ui->buttonBox->setEnabled(false);
    const Finisher work = finisher;
    QThread* thread = QThread::create([this, work]() { finishingError = work(); });
    // Ours until its own deferred delete runs: a dialog gone before the
    // event loop turns again takes it along (its destructor waits for it).
    thread->setParent(this);
    finishingThread = thread;
    connect(thread, &QThread::finished, this, &TranscodingDialog::endFinishing);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}

void TranscodingDialog::endFinishing()
{
    if (finishingThread)
        finishingThread->wait();
    finishing = false;
    finisher = Finisher();
    if (!finishingError.isEmpty())
        handleError(finishingError);
    closeAsEnded();
}

void TranscodingDialog::closeAsEnded()
{
    if (const Story::ExportState* r = record()) {
        auto chain = RecordView::change(r);
        chain->isFinished = true;
    }
    QDialog::accept();
}

void TranscodingDialog::reject()
{
    if (finishing)
        return;
    transcoderObject->stop();
    if (const Story::ExportState* r = record()) {
        auto chain = RecordView::change(r);
        chain->isFinished = true;
        chain->isAborted = true;
    }
    QDialog::reject();
}

void TranscodingDialog::handleError(QString message)
{
    error = message;
    success = false;
    if (const Story::ExportState* r = record()) {
        auto chain = RecordView::change(r);
        chain->isFinished = true;
        chain->isFailed = true;
        chain->errorMessage = message.toStdString();
    }
}

void TranscodingDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Never wider than the window it stands over (the export dialog for a
    // short folder name is narrower than this box), and centred on it.
    if (QWidget* over = parentWidget() ? parentWidget()->window() : nullptr) {
        const int fit = std::max(minimumSizeHint().width(), std::min(width(), over->width()));
        if (fit != width()) {
            resize(fit, height());
            adjustPosition(over);
        }
    }
    setMinimumSize(size());
    setMaximumSize(size());
}
