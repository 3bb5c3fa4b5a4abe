// A capture engine and a review window that only remember what they were
// told, for the main controller's recording tests.
#pragma once

#include "ApplicationController/IEditorWindow.h"
#include "CaptureProject/IProject.h"
#include "Core/CaptureSource/ICaptureSource.h"
#include "Core/ICaptureController.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>

#include <functional>
#include <string>
#include <vector>

namespace ZvTest {

// Keeps the name of each call in `calls`, in order, and answers the controller's questions from
// public fields that a test sets beforehand.
class FakeEngine : public Zolvex::Pindrel::ICaptureController
{
public:
    bool IsCapturing() const override { return capturing; }
    bool IsPaused() const override { return paused; }
    // The call is recorded before the hook runs. A hook that throws therefore still leaves "start"
    // in `calls`, while `capturing` stays false.
    bool StartCapture() override
    {
        calls.push_back("start");
        if (failStart)
            failStart();
        capturing = true;
        return true;
    }
    void PauseCapture() override
    {
        calls.push_back("pause");
        paused = true;
    }
    void ResumeCapture() override
    {
        calls.push_back("resume");
        paused = false;
    }
    void StopCapture() override
    {
        calls.push_back("stop");
        // Compares the calling thread with the application's main thread, so a test can check that
        // the controller stopped the recording from the GUI thread.
        stoppedOnGuiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
        capturing = false;
        paused = false;
    }
    void SetAudioVolume(int) override {}
    // The hook runs before anything is kept, so a hook that throws leaves `project` unset and
    // writes no file. Otherwise a short placeholder file goes into the project folder and its name
    // is listed as a video source. The fixture's MakeReadable later replaces that file with real
    // video.
    void Initialize(boost::shared_ptr<Zolvex::Pindrel::IProject> p, Zolvex::Pindrel::CaptureSettings,
                    Zolvex::Pindrel::Provider::List) override
    {
        calls.push_back("initialize");
        if (failInitialize)
            failInitialize();
        project = p;
        // The recording file, listed in the project as the real engine does.
        const std::string name = p->GenerateVideoSourcePath("zrec");
        QFile file(QString::fromStdString(p->GetProjectPath() + name));
        if (file.open(QIODevice::WriteOnly))
            file.write("recording");
        p->AddVideoSourcePath(name);
    }
    // Ignores the timeout and answers at once with `ready`, so a test makes initialization time
    // out by clearing that field.
    bool WaitForInitializationComplete(long long) override { return ready; }
    boost::shared_ptr<Zolvex::Pindrel::IProject> GetCurrentProject() const override { return project; }
    std::vector<boost::intrusive_ptr<Zolvex::Pindrel::ICaptureSource>> GetCaptureSources() override { return {}; }
    Zolvex::Util::SteadyTime::Duration GetCaptureDuration() const override { return {}; }
    std::vector<std::string> GetEncodersImplList() const override { return {"fake"}; }
    // Answers at once with `stopComplete`, whatever the timeout, so a test can keep the last stop
    // unfinished.
    bool WaitForStopComplete(long long) override { return stopComplete; }
    // The handler is kept so that a test can call it the way the engine would report a warning.
    void SetWarningHandler(WarningHandler handler) override { warn = handler; }

    std::vector<std::string> calls;
    std::function<void()> failInitialize;
    std::function<void()> failStart;
    boost::shared_ptr<Zolvex::Pindrel::IProject> project;
    bool capturing = false;
    bool paused = false;
    bool ready = true;
    // False while the last stop's file is still being completed.
    bool stopComplete = true;
    bool stoppedOnGuiThread = false;
    // What the controller shows the engine's warnings with.
    WarningHandler warn;
};

// Stands in for the review window. It keeps the project it is given, and counts quit questions,
// loads and auto-save notices, for the test to read back.
class FakeEditorWindow : public Zolvex::Pindrel::IEditorWindow
{
public:
    // Refuses to hide while `converting` is set, and then leaves `visible` as it was.
    bool HideIfAllowed() override
    {
        if (converting)
            return false;
        visible = false;
        return true;
    }
    // Every question is counted. The answer is yes unless a conversion is running and
    // `quitWhileConverting` is false.
    bool ConfirmQuit() override
    {
        ++quitQuestions;
        return !converting || quitWhileConverting;
    }
    void SetConvertationSettingsController(boost::shared_ptr<Zolvex::Pindrel::IConvertationSettingsController>) override {}
    // `onLoad` runs after the project is stored and `loads` is counted, so it already sees the new
    // project through GetMediaProject.
    void SetMediaProject(boost::shared_ptr<Zolvex::Pindrel::IProject> p) override
    {
        project = p;
        ++loads;
        if (onLoad)
            onLoad();
    }
    boost::shared_ptr<Zolvex::Pindrel::IProject> GetMediaProject() const override { return project; }
    void SetTakenScreenshotsCount(int count) override { screenshots = count; }
    void SetRecordingComplete(bool c) override { complete = c; }
    void ShowAutoSaveNotification() override { ++notices; }
    void SetWindowVisible(bool v) override { visible = v; }
    bool IsWindowVisible() const override { return visible; }
    QWidget* Widget() override { return nullptr; }

    boost::shared_ptr<Zolvex::Pindrel::IProject> project;
    bool converting = false;
    bool quitWhileConverting = false;
    int quitQuestions = 0;
    bool visible = false;
    int loads = 0;
    std::function<void()> onLoad;
    bool complete = true;
    // Stays -1 until the controller reports a count, so a test can tell a count that was never set
    // from a zero.
    int screenshots = -1;
    int notices = 0;
};

} // namespace ZvTest
