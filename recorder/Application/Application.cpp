#include "Application/Application.h"

#include "ApplicationController/IMainController.h"

Application::Application(int& argc, char** argv) : Zolvex::App::Application(argc, argv)
{
    // Only Quit (or a signal) ends the recorder: a recording runs on with no
    // window of its own on screen, and closing a box or the review window
    // must not end it.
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
