#include "ApplicationController/AlertMessage.h"

namespace Zolvex {
namespace Pindrel {

AlertBoxMessage::AlertBoxMessage(int level, const QString& title, const QString& text, QWidget* parent)
    : m_box(level, title, text, QMessageBox::Ok, parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
}

AlertBoxMessage::~AlertBoxMessage() = default;

void ShowRecordingNotice(const QString& text)
{
    Zolvex::App::AlertBox* box =
        new Zolvex::App::AlertBox(Zolvex::App::AlertBox::Warning, QObject::tr("Recording"), text);
    box->setObjectName("recordingNotice");
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowFlags(box->windowFlags() | Qt::WindowStaysOnTopHint);
    box->show();
}

void AlertBoxMessage::Exec()
{
    m_box.Exec();
}

} // namespace Pindrel
} // namespace Zolvex
