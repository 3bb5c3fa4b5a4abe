/*
 * Checks that the tracker from ApplicationTrackerFactory writes events as JSON lines to a log file
 * only while consent holds. The fixture points the log at a temporary file. TearDown clears the
 * consent provider and the log path, because these are factory-wide settings that would otherwise
 * carry into the next test. Records reads back what was written.
 */
#include <Zolvex/Tracking/ApplicationTracker.h>

#include <Zolvex/App/SettingsManager.h>

#include <QFile>
#include <QSettings>
#include <boost/make_shared.hpp>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Zolvex::Tracking;

namespace {

class Tracker : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath("stats/events.jsonl");
        ApplicationTrackerFactory::SetEventLogPath(path);
    }
    void TearDown() override
    {
        ApplicationTrackerFactory::SetConsentProvider(nullptr);
        ApplicationTrackerFactory::SetEventLogPath(QString());
    }
    // Parses each non-empty line as one JSON object; a missing file gives an empty list.
    QList<QJsonObject> Records() const
    {
        QList<QJsonObject> out;
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return out;
        for (const QByteArray& line : f.readAll().split('\n'))
            if (!line.isEmpty())
                out << QJsonDocument::fromJson(line).object();
        return out;
    }
    // Calls Start, Event, Exception and Stop, so that every kind of record is tried.
    void Everything(IApplicationTracker& t)
    {
        t.Start("init", 1, 2, 0, 0);
        t.Event("APP_EVERY_START", {{"APP_LANGUAGE", "de_DE"}});
        t.Exception("Unknown exception", "what", "details");
        t.Stop();
    }
    QTemporaryDir dir;
    QString path;
};

} // namespace

TEST_F(Tracker, WritesNothingWithoutConsent)
{
    auto tracker = ApplicationTrackerFactory::GetApplicationTracker();
    ASSERT_TRUE(tracker);
    // With no provider set at all, nothing is written.
    Everything(*tracker); // no provider at all
    ApplicationTrackerFactory::SetConsentProvider([] { return false; });
    Everything(*tracker);
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(Tracker, RecordsOnlyWhileConsentHolds)
{
    bool consent = true;
    // consent is captured by reference, so the tracker sees each change made below.
    ApplicationTrackerFactory::SetConsentProvider([&] { return consent; });
    auto tracker = ApplicationTrackerFactory::GetApplicationTracker();
    tracker->Start("init", 3, 1, 0, 0);
    tracker->Event("CAPTURE_START", {{"METHOD", "HOTKEY"}, {"CODEC", "CODEC_ID_H264"}});
    consent = false;
    // Sent while consent is false, so it is dropped: the log holds start, CAPTURE_START and stop,
    // three records.
    tracker->Event("CAPTURE_FINISH", {});
    consent = true;
    tracker->Stop();

    const auto records = Records();
    ASSERT_EQ(3, records.size());
    EXPECT_EQ("start", records[0]["type"].toString());
    EXPECT_EQ("3.1.0.0", records[0]["version"].toString());
    EXPECT_EQ("CAPTURE_START", records[1]["name"].toString());
    EXPECT_EQ("HOTKEY", records[1]["parameters"].toObject()["METHOD"].toString());
    EXPECT_EQ("stop", records[2]["type"].toString());
}

TEST_F(Tracker, ConsentFollowsTheStoredSetting)
{
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath("settings"));
    auto store = boost::make_shared<Zolvex::App::SettingsManager>("Consent", "Zolvex");
    // The default false holds until the key is first written, so OFF_BY_DEFAULT is dropped.
    ApplicationTrackerFactory::SetConsentFromSettings(store, "allow_send_statistics", false);
    auto tracker = ApplicationTrackerFactory::GetApplicationTracker();
    tracker->Event("OFF_BY_DEFAULT", {});
    store->SetBool("allow_send_statistics", true);
    tracker->Event("ALLOWED", {});
    store->SetBool("allow_send_statistics", false);
    tracker->Event("WITHDRAWN", {});
    store->SetBool("allow_send_statistics", true);
    // Dropping the last shared_ptr to the store ends consent, though true was stored last.
    store.reset(); // no store, no consent
    tracker->Event("STORE_GONE", {});
    const auto records = Records();
    // Of the four events, only ALLOWED was sent while the setting was true and the store alive.
    ASSERT_EQ(1, records.size());
    EXPECT_EQ("ALLOWED", records[0]["name"].toString());
}
