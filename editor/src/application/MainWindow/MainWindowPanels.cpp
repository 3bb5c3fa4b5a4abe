#include "application/MainWindow/MainWindowPanels.h"

#include "application/MainWindow/MainWindowForm.h"
#include "application/export/ExportDialog.h"

#include <QDialog>
#include <QMetaObject>
#include <QObject>
#include <QWidget>

namespace Panels {

namespace {

// An empty place holder of the panel's size, so the window keeps its shape.
QWidget* placeHolder(QWidget* parent)
{
    return new QWidget(parent);
}

bool hasMember(const QObject* object, const char* member)
{
    // SIGNAL() and SLOT() texts start with a code digit.
    const QByteArray signature = QMetaObject::normalizedSignature(member + 1);
    const QMetaObject* meta = object->metaObject();
    return member[0] == '2' ? meta->indexOfSignal(signature) >= 0
                            : meta->indexOfMethod(signature) >= 0;
}

} // namespace

QWidget* makeWorkspaceWidget(QWidget* parent) { return placeHolder(parent); }
QWidget* makeEditPanel(QWidget* parent) { return placeHolder(parent); }
QWidget* makePlayerView(QWidget* parent) { return placeHolder(parent); }
QWidget* makePlayerControlPanel(QWidget* parent) { return placeHolder(parent); }

bool connect(QObject* sender, const char* signal, QObject* receiver, const char* member)
{
    if (!sender || !receiver || !hasMember(sender, signal) || !hasMember(receiver, member))
        return false;
    return QObject::connect(sender, signal, receiver, member);
}

void connectPlayer(Ui_MainWindow*) {}
void setStory(Ui_MainWindow*, const Story::Object*) {}
void setTransitionPreview(Ui_MainWindow*, const TransitionPreview::Object*) {}
void loadAudioSamples(Ui_MainWindow*, const QString&) {}
void addAudioFiles(Ui_MainWindow*, const QStringList&) {}
void gotoPage(Ui_MainWindow*, int) {}

const Composition::Object* playerComposition(Ui_MainWindow*) { return nullptr; }
void setPlayerComposition(Ui_MainWindow*, const Composition::Object*) {}
void startPlayer(Ui_MainWindow*, bool) {}

void runClipSettings(QWidget*, const QList<const Story::Part*>&) {}

QDialog* makeExportDialog(QWidget* parent, const Story::Object* story)
{
    auto* dialog = new ExportDialog(parent);
    dialog->setStory(story);
    return dialog;
}

void setExportProjectName(QDialog* dialog, const QString& name)
{
    if (auto* exportDialog = qobject_cast<ExportDialog*>(dialog))
        exportDialog->setProjectName(name);
}

void updateExportSettings(QDialog* dialog)
{
    if (auto* exportDialog = qobject_cast<ExportDialog*>(dialog))
        exportDialog->updateSettings();
}

} // namespace Panels
