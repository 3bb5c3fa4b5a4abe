// An application object with user (and optionally product) stores in a
// temporary folder, so no test reaches the real user settings.
#pragma once

#include <Zolvex/App/Application.h>
#include <Zolvex/App/SettingsManager.h>

#include <QRect>
#include <QTemporaryDir>
#include <boost/make_shared.hpp>
#include <gtest/gtest.h>
#include <map>
#include <memory>

namespace SettingsTest {

class SettingsFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Replaces the stores (a product store too when asked).
    void MakeStores(bool withProduct);
    // Customizes the application with an update feed at `url`.
    void GiveUpdateFeed(const QByteArray& url = "https://updates.example.invalid/feed");
    boost::shared_ptr<Zolvex::App::SettingsManager> user;
    boost::shared_ptr<Zolvex::App::SettingsManager> product;
    QTemporaryDir dir;
    QByteArray oldHome;
    std::unique_ptr<Zolvex::App::Application> app;
    int argc = 1;
    char arg0[8] = "pindrel";
    char* argv[2] = {arg0, nullptr};
    int storeGeneration = 0;
};

} // namespace SettingsTest
