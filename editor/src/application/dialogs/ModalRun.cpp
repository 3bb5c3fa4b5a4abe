/*
 * Keeps one process-wide test answerer. runModal posts a zero-delay call before running the
 * dialog's loop; that call hands the visible dialog to the answerer and rejects it if it is still
 * open.
 */
#include "application/dialogs/ModalRun.h"

#include <QDialog>
#include <QPointer>
#include <QTimer>

namespace Dialogs {

namespace {

Answerer& testAnswerer()
{
    static Answerer answerer;
    return answerer;
}

} // namespace

void setTestAnswerer(Answerer answerer)
{
    testAnswerer() = std::move(answerer);
}

int runModal(QDialog& dialog, const std::function<int()>& loop)
{
    if (testAnswerer()) {
        // The QPointer becomes null if the dialog is destroyed before the posted call runs.
        QPointer<QDialog> self(&dialog);
        QTimer::singleShot(0, &dialog, [self]() {
            if (!self || !self->isVisible())
                return;
            if (testAnswerer())
                testAnswerer()(*self);
            if (self && self->isVisible())
                self->done(QDialog::Rejected);
        });
    }
    return loop();
}

} // namespace Dialogs
