// A project folder and a main controller small enough for capture tests.
#pragma once

#include "ApplicationController/IMainController.h"
#include "../NullMainController.h"
#include "CaptureProject/IProject.h"

#include <Zolvex/Util/FunctorExecutionForwarder.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>
#include <QThread>

#include <boost/filesystem.hpp>
#include <boost/function.hpp>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace ZvTest {

// A temporary folder that lists its sources in memory, named as the
// recorder's projects name them.
class FakeProject : public Zolvex::Pindrel::IProject
{
public:
    // A new, uniquely named folder under the system temp directory for each instance.
    FakeProject()
        : m_dir(boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("zv-project-%%%%%%%%"))
    {
        boost::filesystem::create_directories(m_dir);
    }
    ~FakeProject() override
    {
        // An error_code overload, so a failed cleanup never throws from the destructor.
        boost::system::error_code ignored;
        boost::filesystem::remove_all(m_dir, ignored);
    }

    std::vector<std::string> videoFiles, audioFiles;

    Zolvex::Core::Property GetVideoSources() const override { return List("video_files", videoFiles); }
    Zolvex::Core::Property GetAudioSources() const override { return List("audio_files", audioFiles); }
    Zolvex::Core::Property GetProjectInfo() const override { return Zolvex::Core::Property("project_info"); }
    // Ends with a slash, so callers can append a bare file name such as the ones generated below.
    std::string GetProjectPath() const override { return m_dir.string() + "/"; }
    std::string GenerateVideoSourcePath(const std::string& extension) const override
    {
        // Starts at the listed count plus one and skips names already on disk; with one listed
        // file and video_2.mp4 present, it returns video_3.mp4. Only the name is returned, not the
        // full path.
        for (size_t n = videoFiles.size() + 1;; ++n) {
            const std::string name = "video_" + std::to_string(n) + "." + extension;
            if (!boost::filesystem::exists(m_dir / name))
                return name;
        }
    }
    // Always the same name, however many audio files are listed.
    std::string GenerateAudioSourcePath() const override { return "audio_1.aac"; }
    void AddVideoSourcePath(const std::string& name) override { videoFiles.push_back(name); }
    void AddAudioSourcePath(const std::string& name) override { audioFiles.push_back(name); }
    std::string GetMetaDataFilePath() const override { return GetProjectPath() + "metadata.json"; }
    void DeleteProject() override {}
    bool IsHandedOver() const override { return handedOver; }
    bool SetHandedOver(bool handed) override
    {
        handedOver = handed;
        // Setting the flag never fails.
        return true;
    }
    bool handedOver = false;

    // Lists what is really in the folder, whether or not it was added to the in-memory lists.
    std::vector<std::string> Files() const
    {
        std::vector<std::string> names;
        for (const auto& entry : boost::filesystem::directory_iterator(m_dir))
            names.push_back(entry.path().filename().string());
        return names;
    }

private:
    // A property named `group` with one child per name, keyed and valued by that name.
    static Zolvex::Core::Property List(const std::string& group, const std::vector<std::string>& names)
    {
        Zolvex::Core::Property p(group);
        for (const std::string& n : names)
            p.SetChildT<std::string>(n, n);
        return p;
    }

    boost::filesystem::path m_dir;
};

// Hands error stops to the thread that made it, as the recorder's main
// controller does, and runs `onErrorStop` there.
class FakeMainController : public NullMainController
{
public:
    boost::function<void()> onErrorStop;

    boost::shared_ptr<Zolvex::Pindrel::IUserSettingsController> GetUserSettingsController() override { return {}; }
    Zolvex::Pindrel::IGlobalHotkeyManager* GetGlobalHotkeyManager() override { return nullptr; }
    QString GetBundlePath() override { return QString(); }
    bool IsCapturing() const override { return false; }
    bool IsPaused() const override { return false; }
    void StartCapture(ActionSender) override {}
    void PauseCapture(ActionSender) override {}
    void ResumeCapture(ActionSender) override {}
    void StopCapture(bool, ActionSender) override {}
    void TakeScreenshot(ActionSender) override {}

    void ForceStopCaptureWithError(const QString& errorMessage) override
    {
        {
            // The message and the caller's thread are recorded under the mutex, because error
            // stops may come from any thread.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_messages.push_back(errorMessage);
            // Holds the result for the most recent call only.
            m_callerIsGuiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
        }
        // onErrorStop and the stop count run later, in the forwarder, not on the calling thread.
        m_forwarder.Forward([this] {
            if (onErrorStop)
                onErrorStop();
            ++m_stops;
        });
    }

    // A recording that never started: told like an error stop, and noted.
    void AbandonCaptureWithError(const QString& errorMessage) override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_abandoned.push_back(errorMessage);
        }
        // The mutex is released before this call, which locks the same non-recursive std::mutex
        // again; an abandoned message ends up in both lists.
        ForceStopCaptureWithError(errorMessage);
    }

    std::vector<QString> Abandoned()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_abandoned;
    }

    std::vector<QString> Messages()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_messages;
    }
    bool CalledFromGuiThread()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_callerIsGuiThread;
    }
    // Read without the mutex: m_stops is atomic.
    int ErrorStops() const { return m_stops; }

    // Runs the GUI thread's events until an error stop has run (at most ms).
    bool WaitForErrorStop(int ms)
    {
        QElapsedTimer timer;
        timer.start();
        // Runs the events of the thread that called it, so that forwarded error stops can run and
        // raise m_stops; sleeps 5 ms between rounds.
        while (m_stops == 0 && timer.elapsed() < ms) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(5);
        }
        return m_stops > 0;
    }

private:
    Zolvex::Util::FunctorExecutionForwarder m_forwarder;
    std::mutex m_mutex;
    std::vector<QString> m_messages;
    std::vector<QString> m_abandoned;
    bool m_callerIsGuiThread = false;
    // Atomic because the forwarded functor raises it while WaitForErrorStop and ErrorStops read
    // it.
    std::atomic<int> m_stops{0};
};

} // namespace ZvTest
