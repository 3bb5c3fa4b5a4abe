#include "Application/Application.h"

#include "ApplicationController/IMainController.h"

Application::Application(int& argc, char** argv) : Zolvex::App::Application(argc, argv)
{
    // Only Quit (or a signal) ends the recorder: closing a box or the review
    // window never does, whatever window of its own is left on screen (none
    // while the panel is hidden), nor ends a recording under way.
    setQuitOnLastWindowClosed(false);
}

Application::~Application()
{
    m_controller.reset();
}

void Application::SetMainController(boost::shared_ptr<Zolvex::Pindrel::IMainController> controller)
{
    m_controller = controller;
}

void Application::NeedToRestart()
{
    if (m_controller)
        m_controller->RestartApplication();
}
