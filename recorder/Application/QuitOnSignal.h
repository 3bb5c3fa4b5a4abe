// SIGINT, SIGTERM and SIGHUP end the recorder on the GUI thread the way its
// Quit command does, but without asking anything: a running recording is
// stopped and its file closed instead of cut off, and the process ends
// within moments, as the desktop expects.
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
