// Turns the desktop's request to open a file with the recorder into loading
// that recording project in the review window.
#pragma once

#include <QObject>
#include <boost/shared_ptr.hpp>

namespace Zolvex {
namespace Pindrel {

class IMainController;

class ApplicationEventFilter : public QObject
{
    Q_OBJECT
public:
    ApplicationEventFilter(boost::shared_ptr<IMainController> controller, QObject* parent);
    ~ApplicationEventFilter() override;

    // A file-open event is always consumed: ignored while projects may not
    // be opened, else loaded. A failed load is logged and shown, never thrown.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    boost::shared_ptr<IMainController> m_controller;
};

} // namespace Pindrel
} // namespace Zolvex
