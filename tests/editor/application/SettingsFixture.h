// An application object whose main settings store is an INI file in a
// temporary folder, and a home folder there too.
#pragma once

#include <Zolvex/App/Application.h>
#include <Zolvex/App/SettingsManager.h>

#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <memory>

class SettingsFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        oldHome = qgetenv("HOME");
        qputenv("HOME", dir.path().toUtf8());
        QStandardPaths::setTestModeEnabled(true);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath("settings"));
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.filePath("settings"));
        app.reset(new Zolvex::App::Application(argc, argv));
        store = boost::make_shared<Zolvex::App::SettingsManager>(storePath(), "Zolvex");
        app->SetSettingsManager(store);
    }
    void TearDown() override
    {
        app.reset();
        store.reset();
        qputenv("HOME", oldHome);
    }

    QString storePath() const { return dir.filePath("editor.ini"); }

    // Drops the store and opens it again from its file, as a restart would.
    void reopen()
    {
        store->Sync();
        store = boost::make_shared<Zolvex::App::SettingsManager>(storePath(), "Zolvex");
        app->SetSettingsManager(store);
    }

    QTemporaryDir dir;
    QByteArray oldHome;
    std::unique_ptr<Zolvex::App::Application> app;
    boost::shared_ptr<Zolvex::App::SettingsManager> store;
    int argc = 1;
    char arg0[8] = "dorun";
    char* argv[2] = {arg0, nullptr};
};
