// A listener of an export module that holds up the module's copy: the first
// report from the module's own thread waits until released (or 20 s pass).
#pragma once

#include <Zolvex/MediaExporter/ExportModule.h>

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

class HeldCopy : public Zolvex::MediaExporter::IExportModuleEventListener
{
public:
    ~HeldCopy() override { Release(); }

    void FileStateChanged(const Zolvex::ioPath&, int, Zolvex::MediaExporter::ExporterTask::State) override { Hold(); }
    void FileProgressChanged(const Zolvex::ioPath&, int, int) override { Hold(); }

    bool IsHolding() const { return m_holding; }
    void Release()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }

private:
    void Hold()
    {
        if (QThread::currentThread() == QCoreApplication::instance()->thread() || m_held.exchange(true))
            return;
        std::unique_lock<std::mutex> lock(m_mutex);
        m_holding = true;
        m_changed.wait_for(lock, std::chrono::seconds(20), [this] { return m_released; });
        m_holding = false;
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_released = false;
    std::atomic<bool> m_held{false};
    std::atomic<bool> m_holding{false};
};
