// SIGINT, SIGTERM and SIGHUP end the recorder through its Quit command on
// the GUI thread, as the desktop's quit request does on the other platform:
// a running recording is stopped and its file closed instead of cut off.
#pragma once

#include <QObject>
#include <boost/shared_ptr.hpp>

class QSocketNotifier;

namespace Zolvex {
namespace Pindrel {

class IMainController;

class QuitOnSignal : public QObject
{
    Q_OBJECT
public:
    // One per process; the previous handlers come back with the destructor.
    explicit QuitOnSignal(boost::shared_ptr<IMainController> controller);
    ~QuitOnSignal() override;

private slots:
    void OnSignal();

private:
    boost::shared_ptr<IMainController> m_controller;
    QSocketNotifier* m_notifier;
};

} // namespace Pindrel
} // namespace Zolvex
