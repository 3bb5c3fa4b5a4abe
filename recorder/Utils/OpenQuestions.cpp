#include "Utils/OpenQuestions.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>

#include <glog/logging.h>

#include <vector>

namespace Zolvex {
namespace Pindrel {

namespace {

// Unlike QWidget::isAncestorOf, across windows: a dialog is a window of its own.
bool Inside(const QWidget* within, const QObject* object)
{
    for (const QObject* p = object->parent(); p; p = p->parent())
        if (p == within)
            return true;
    return false;
}

} // namespace

int CloseOpenQuestions(const QWidget* within)
{
    std::vector<QPointer<QDialog>> open;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        QDialog* dialog = qobject_cast<QDialog*>(widget);
        if (dialog && dialog->isVisible() && dialog->isModal() && (!within || Inside(within, dialog)))
            open.push_back(dialog);
    }
    int closed = 0;
    for (const QPointer<QDialog>& dialog : open) {
        // One closing may take another with it.
        if (!dialog || !dialog->isVisible())
            continue;
        LOG(INFO) << "CloseOpenQuestions: '" << dialog->windowTitle().toStdString() << "' closed unanswered";
        dialog->reject();
        ++closed;
    }
    return closed;
}

} // namespace Pindrel
} // namespace Zolvex
