// The recorder's application object: the media SDK's application that also
// holds the main controller, so that a restart request reaches it.
#pragma once

#include <Zolvex/App/Application.h>

#include <boost/shared_ptr.hpp>

namespace Zolvex {
namespace Pindrel {
class IMainController;
}
}

class Application : public Zolvex::App::Application
{
    Q_OBJECT
public:
    Application(int& argc, char** argv);
    // Drops the controller reference before the base goes.
    ~Application() override;

    void SetMainController(boost::shared_ptr<Zolvex::Pindrel::IMainController> controller);
    boost::shared_ptr<Zolvex::Pindrel::IMainController> GetMainController() const { return m_controller; }

    // Hands the request to the controller; nothing before it exists.
    void NeedToRestart() override;

private:
    boost::shared_ptr<Zolvex::Pindrel::IMainController> m_controller;
};
