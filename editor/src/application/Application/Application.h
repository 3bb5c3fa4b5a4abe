#pragma once

// The editor's application object. Its constructor brings up what the rest
// of the editor takes for granted (media core, customization, settings
// stores, languages, look and feel, action handlers); it names the editor
// for the single-instance check and carries the quit protocol: on quit every
// parentless window is closed and a nested loop waits (bounded) until no
// worker controller reports busy.

#include <Zolvex/App/Application.h>

#include <QEventLoop>
#include <QSet>
#include <QString>

#include <boost/shared_ptr.hpp>
#include <string>

namespace Zolvex {
namespace App {
class ActionParser;
class LookAndFeelManager;
} // namespace App
} // namespace Zolvex

class Application : public Zolvex::App::Application
{
    Q_OBJECT
public:
    // How long quitting waits for busy controllers by default.
    static constexpr int defaultQuitWaitBound = 30000;

    Application(int& argc, char** argv);
    ~Application() override;

    static Application* instance();

    Zolvex::App::ActionParser* actionParser() const;
    QString singleInstanceId() const;

    // Milliseconds the nested wait before quitting may last; past it the
    // controllers still busy are logged and the editor quits anyway.
    void setQuitWaitBound(int milliseconds);
    // The controllers that reported busy and not yet idle.
    QSet<QObject*> busy() const { return busySenders; }

signals:
    void openProjectRequested(QString path);

public slots:
    void senderIsIdle();
    void senderIsBusy();
    void prepareToQuit();
    void tryQuitting();

private slots:
    void handleLocaleChanged(std::string locale);
    void waitForSenders();

private:
    void initializeCore();
    void deinitializeCore();
    void configure(int& argc, char** argv);
    void initActions();
    void writeLocale(const std::string& locale);

    Zolvex::App::ActionParser* parser = nullptr;
    boost::shared_ptr<Zolvex::App::LookAndFeelManager> lookAndFeelManager;
    bool quitting = false;
    QSet<QObject*> busySenders;
    QEventLoop waitLoop;
    int quitWaitBound = defaultQuitWaitBound;
};
