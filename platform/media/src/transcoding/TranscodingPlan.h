// The plan a transcoding description makes for the controller: which source
// streams go to the output, copied or re-encoded, over which interval.
#pragma once

#include <Zolvex/ClientAPI/PresetEncoderSettings>
#include <Zolvex/ClientAPI/TranscodingDescription>
#include <Zolvex/Core/Interfaces/Property>

#include <string>
#include <vector>

namespace Zolvex {
namespace Proc {
namespace Transcoding {

struct PlannedStream
{
    int sourceIndex = 0;
    int mediaType = 0; // 1 video, 2 audio
    bool copy = false;
    // The preset's stream node (filters and codec) and what it resolves to.
    Zolvex::Core::Property presetStream;
    ClientAPI::ResolvedStream target;
};

struct Plan
{
    std::string source;
    std::string output;
    // FFmpeg muxer name.
    std::string muxer;
    // Microseconds: output time 0 is source time `start`; end < 0 is the
    // source's end.
    long long start = 0;
    long long end = -1;
    long long duration = 0;
    std::vector<PlannedStream> streams;
};

class TranscodingGraph : public ClientAPI::ITranscodingGraph, private Zolvex::RefCountImpl
{
public:
    ZOLVEX_IMPLEMENT_REFCOUNT

    explicit TranscodingGraph(const Plan& plan) : m_plan(plan), m_output(plan.output) {}
    const Zolvex::ioPath& GetOutputFile() const override { return m_output; }
    long long GetDuration() const override { return m_plan.duration; }
    const Plan& GetPlan() const { return m_plan; }

private:
    Plan m_plan;
    Zolvex::ioPath m_output;
};

} // namespace Transcoding
} // namespace Proc
} // namespace Zolvex
