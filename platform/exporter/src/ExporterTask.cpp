/*
 * Looks up one module's state for a task, and folds every module's state into a single state for
 * the task, with a failure taking precedence over work that is still running.
 */
#include <Zolvex/MediaExporter/ExportModule.h>

namespace Zolvex {
namespace MediaExporter {

ExporterTask::State ExporterTask::GetState(int moduleId) const
{
    auto found = m_states.find(moduleId);
    return found == m_states.end() ? StateNone : found->second;
}

ExporterTask::State ExporterTask::GetState() const
{
    if (m_states.empty())
        return StateNone;
    bool working = false;
    for (const auto& entry : m_states) {
        if (entry.second == StateFailed)
            return StateFailed;
        // StateNone and StateInProgress both count as still working, so one module yet to start
        // keeps the whole task in progress.
        working = working || entry.second != StateSucceeded;
    }
    return working ? StateInProgress : StateSucceeded;
}

} // namespace MediaExporter
} // namespace Zolvex
