// The editor's own application object over stores, data and runtime folders
// in a temporary folder; one per test.
#pragma once

#include "application/Application/Application.h"

#include <Zolvex/App/ISettingsManager.h>

#include <QByteArray>
#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <glog/logging.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Collects log lines while it exists.
class LogLines : public google::LogSink
{
public:
    // Registers with glog, so send() receives each line logged while this object exists.
    LogLines() { google::AddLogSink(this); }
    // Unregistered in the destructor so glog never calls into a destroyed sink.
    ~LogLines() override { google::RemoveLogSink(this); }

    // glog may call this from any logging thread, hence the lock; only the message text is kept,
    // not the severity or source place.
    void send(google::LogSeverity, const char*, const char*, int, const struct ::tm*, const char* message,
              size_t length) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        lines.emplace_back(message, length);
    }
    // Counts lines that contain `part`, each line at most once.
    int count(const std::string& part)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return int(std::count_if(lines.begin(), lines.end(),
                                 [&](const std::string& l) { return l.find(part) != std::string::npos; }));
    }
    std::vector<std::string> all()
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Returns a copy taken under the lock.
        return lines;
    }

private:
    std::mutex mutex;
    std::vector<std::string> lines;
};

class EditorAppFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The old values are saved before they are overwritten, so TearDown can put them back.
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"})
            saved.emplace_back(name, qgetenv(name));
        qputenv("HOME", dir.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", dir.filePath("config").toUtf8());
        qputenv("XDG_DATA_HOME", dir.filePath("data").toUtf8());
        QDir().mkpath(dir.filePath("runtime"));
        QFile::setPermissions(dir.filePath("runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                           | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", dir.filePath("runtime").toUtf8());
        // Test mode points QStandardPaths at separate test locations.
        QStandardPaths::setTestModeEnabled(true);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath("settings"));
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.filePath("settings"));
        start();
    }
    void TearDown() override
    {
        // The application goes before the variables are restored.
        app.reset();
        for (const auto& s : saved)
            qputenv(s.first, s.second);
    }

    // Builds the application object (again, after a previous one is gone).
    void start()
    {
        // Reset first: Qt allows only one application object at a time.
        app.reset();
        app.reset(new Application(argc, argv));
    }

    QTemporaryDir dir;
    std::vector<std::pair<const char*, QByteArray>> saved;
    std::unique_ptr<Application> app;
    // Members, because Qt's application object keeps references to argc and argv for its whole
    // life.
    int argc = 1;
    char arg0[16] = "editor-test";
    char* argv[2] = {arg0, nullptr};
};
