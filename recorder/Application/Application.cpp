#include "Application/Application.h"

#include "ApplicationController/IMainController.h"

Application::Application(int& argc, char** argv) : Zolvex::App::Application(argc, argv) {}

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
