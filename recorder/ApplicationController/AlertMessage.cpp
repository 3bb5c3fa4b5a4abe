/*
 * Forwards Exec to an AlertBox built with a single OK button as a fixed-size dialog, owned by and
 * destroyed with the message.
 */
#include "ApplicationController/AlertMessage.h"

namespace Zolvex {
namespace Pindrel {

AlertBoxMessage::AlertBoxMessage(int level, const QString& title, const QString& text, QWidget* parent)
    : m_box(level, title, text, QMessageBox::Ok, parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
}

AlertBoxMessage::~AlertBoxMessage() = default;

void AlertBoxMessage::Exec()
{
    m_box.Exec();
}

} // namespace Pindrel
} // namespace Zolvex
