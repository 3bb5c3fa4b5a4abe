/*
 * Watches Qt events for QEvent::FileOpen. When opening a project is enabled, it tells the
 * controller that the current project is about to close and then loads the project at the event's
 * file path. Every other event goes to the base filter.
 */
#include "Application/ApplicationEventFilter.h"

#include "ApplicationController/ActionController.h"
#include "ApplicationController/IMainController.h"
#include "Utils/GuardedCall.h"

#include <QFileOpenEvent>
#include <Zolvex/Util/Utils.h>

namespace Zolvex {
namespace Pindrel {

ApplicationEventFilter::ApplicationEventFilter(boost::shared_ptr<IMainController> controller, QObject* parent)
    : QObject(parent), m_controller(controller)
{
}

ApplicationEventFilter::~ApplicationEventFilter()
{
    m_controller.reset();
}

bool ApplicationEventFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::FileOpen)
        return QObject::eventFilter(watched, event);
    GuardedCall("ApplicationEventFilter::eventFilter", [&]() {
        if (!m_controller->GetActionController().IsOpenProjectEnabled())
            return;
        const QString path = static_cast<QFileOpenEvent*>(event)->file();
        // The controller hears of the close before the new project is loaded.
        m_controller->NotifyBeforeCloseProject();
        m_controller->LoadProject(Zolvex::Util::QStringToUtf8(path));
    });
    // The event is consumed even when opening is disabled, so Qt does not handle it further.
    return true;
}

} // namespace Pindrel
} // namespace Zolvex
