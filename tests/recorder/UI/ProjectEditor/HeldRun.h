// Holds up a save on the converter's thread: its first progress report from
// there waits until released (or 20 s pass). A run reports its progress at
// least once before it ends, so a held run is still going whatever the
// machine's speed: what a window does while a save goes on is seen without
// timing.
#pragma once

#include "Converter/ConversionController.h"

#include <QCoreApplication>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

class HeldRun
{
public:
    explicit HeldRun(Zolvex::Pindrel::ConversionController& run) : m_state(std::make_shared<State>())
    {
        const std::shared_ptr<State> state = m_state;
        m_connection = QObject::connect(
            &run, &Zolvex::Pindrel::ConversionController::ConversionProgressChanged, &run,
            [state](int, int, int) { state->Hold(); }, Qt::DirectConnection);
    }
    ~HeldRun()
    {
        Release();
        QObject::disconnect(m_connection);
    }
    HeldRun(const HeldRun&) = delete;
    HeldRun& operator=(const HeldRun&) = delete;

    bool IsHolding() const
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        return m_state->holding;
    }
    void Release()
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->released = true;
        m_state->changed.notify_all();
    }

private:
    struct State
    {
        void Hold()
        {
            if (QThread::currentThread() == QCoreApplication::instance()->thread())
                return;
            std::unique_lock<std::mutex> lock(mutex);
            holding = true;
            changed.wait_for(lock, std::chrono::seconds(20), [this] { return released; });
            holding = false;
            released = true;
        }
        mutable std::mutex mutex;
        std::condition_variable changed;
        bool holding = false;
        bool released = false;
    };
    std::shared_ptr<State> m_state;
    QMetaObject::Connection m_connection;
};
