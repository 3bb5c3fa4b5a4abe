// Holding the program still at a moment a test has chosen, for what runs by
// its clock (the countdown) not to run on while the test acts or looks.
#pragma once

#include <QDateTime>
#include <QString>

#include <csignal>
#include <sys/types.h>

namespace {

// Holds a process stopped (SIGSTOP) for its lifetime.
class Held
{
public:
    explicit Held(pid_t pid) : m_pid(pid) { ::kill(m_pid, SIGSTOP); }
    ~Held() { ::kill(m_pid, SIGCONT); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

private:
    pid_t m_pid;
};

// How long ago, by the clock, the program logged the last line holding
// `text`; -1 when it did not.
inline qint64 MsSinceLogged(const QString& log, const QString& text)
{
    const int found = log.lastIndexOf(text);
    if (found < 0)
        return -1;
    const int line = log.lastIndexOf('\n', found) + 1;
    // glog's "I20261215 11:29:11.141388 ...".
    const QDateTime at = QDateTime::fromString(log.mid(line + 1, 21), "yyyyMMdd HH:mm:ss.zzz");
    return at.isValid() ? at.msecsTo(QDateTime::currentDateTime()) : -1;
}

} // namespace
