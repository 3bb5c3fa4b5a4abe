// What the export tests share: the editor's preset files from the source
// tree, a settings store of their own, and an owner of export states.
#pragma once

#include "../SettingsFixture.h"

#include "Story/View.h"
#include "application/export/PresetProvider.h"
#include "application/export/Transcoder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QThread>

#include <string>

namespace ExportTest {

inline std::string presetFile() { return std::string(ZV_SOURCE_DIR) + "/resources/presets/Presets-utf8.json"; }
inline std::string orderFile() { return std::string(ZV_SOURCE_DIR) + "/resources/presets/PresetsOrder-utf8.json"; }

template <class F>
bool waitFor(F condition, int ms = 60000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::usleep(500);
    }
    return true;
}

// Runs one export of the composition to its end; the failure text, if any.
inline QString run(const Composition::Object* composition, Export::PresetProvider& presets, const QString& output,
                   Export::Transcoder& transcoder)
{
    // The converter's thread emits these: they are counted on this thread,
    // as the export dialog hears them, never while this thread reads.
    QObject hearer;
    int stops = 0;
    QString failure;
    QObject::connect(&transcoder, &Export::Transcoder::stopped, &hearer, [&] { ++stops; }, Qt::QueuedConnection);
    QObject::connect(
        &transcoder, &Export::Transcoder::failed, &hearer,
        [&](const QString& message) {
            if (failure.isNull())
                failure = message;
        },
        Qt::QueuedConnection);
    Export::Transcoder::Data data;
    data.composition = composition;
    data.outputPath = output;
    data.presetProvider = &presets;
    QString error;
    EXPECT_TRUE(transcoder.initialize(data, error)) << error.toStdString();
    EXPECT_TRUE(waitFor([&] { return stops > 0; }, 120000));
    return failure.isNull() ? QString() : failure;
}

// Owns one export state and counts its changes, as the export dialog would.
class StateOwner : public Story::ExportStateView
{
public:
    StateOwner()
        : Message::Details::Agent("StateOwner")
    {
        RecordView::doAdd(&state, true);
    }
    ~StateOwner() { RecordView::doRemove(&state); }

    Story::ExportState state;
    int changes = 0;

protected:
    void exportStateChanged(const Story::ExportState*) override { ++changes; }
};

class Fixture : public SettingsFixture
{
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        Export::PresetProvider::setDefaultFiles(presetFile(), orderFile());
    }
    void TearDown() override
    {
        Export::PresetProvider::setDefaultFiles(std::string(), std::string());
        SettingsFixture::TearDown();
    }
};

} // namespace ExportTest
