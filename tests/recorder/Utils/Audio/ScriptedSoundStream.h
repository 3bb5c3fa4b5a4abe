// A record stream for audio readers that hands over what the test tells it,
// on the test's thread, and says its first frame was recorded `offset`
// microseconds after its start.
#pragma once

#include "Utils/Audio/AudioReader.h"

#include <boost/make_shared.hpp>

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace ZvTest {

class ScriptedSoundStream : public Zolvex::Util::AudioReader::Stream
{
public:
    // What the reader made; shared so that the test keeps it after the
    // reader took the stream.
    struct Script
    {
        long long offset = 0;
        unsigned initialBuffers = 0; // handed over by Start()
        unsigned framesPerBuffer = 0;
        int channels = 0;
        Callback callback;
        long long nextFrame = 0;
        bool running = false;
        std::mutex mutex;

        // Hands over `count` buffers of a constant level; `skip` frames are
        // lost before them.
        void Deliver(unsigned count, long long skip = 0)
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (!running)
                return;
            std::vector<int16_t> data(static_cast<std::size_t>(framesPerBuffer) * channels, 1000);
            nextFrame += skip;
            for (unsigned i = 0; i < count; ++i, nextFrame += framesPerBuffer)
                callback(data.data(), framesPerBuffer, nextFrame);
        }
    };

    explicit ScriptedSoundStream(boost::shared_ptr<Script> script) : m_script(script) {}

    static Zolvex::Util::AudioReader::StreamFactory Factory(boost::shared_ptr<Script> script)
    {
        return [script](const Zolvex::Util::AudioDeviceInfo&, const Zolvex::Util::AudioMetrics& metrics,
                        unsigned framesPerBuffer, Callback callback) {
            script->framesPerBuffer = framesPerBuffer;
            script->channels = metrics.channels;
            script->callback = std::move(callback);
            return std::unique_ptr<Zolvex::Util::AudioReader::Stream>(new ScriptedSoundStream(script));
        };
    }

    std::string Start() override
    {
        {
            std::lock_guard<std::mutex> lock(m_script->mutex);
            m_script->running = true;
            m_script->nextFrame = 0;
        }
        m_script->Deliver(m_script->initialBuffers);
        return std::string();
    }
    void Stop() override
    {
        std::lock_guard<std::mutex> lock(m_script->mutex);
        m_script->running = false;
    }
    bool GetStartOffset(long long& microseconds) const override
    {
        microseconds = m_script->offset;
        return true;
    }

private:
    boost::shared_ptr<Script> m_script;
};

} // namespace ZvTest
