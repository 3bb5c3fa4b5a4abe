// While it lives, the only xdg-open on PATH is a stand-in that notes each
// address it is given and exits with the status chosen (3: nothing on this
// computer can open it), or there is none at all (kMissing: PATH holds an
// empty folder). BROWSER is unset. Both come back however the test ends.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

class StandInOpener
{
public:
    static constexpr int kMissing = -1;

    explicit StandInOpener(int exitStatus)
        : m_path(qgetenv("PATH")), m_browser(qgetenv("BROWSER")), m_hadBrowser(qEnvironmentVariableIsSet("BROWSER"))
    {
        QByteArray path = QFile::encodeName(m_bin.path());
        if (exitStatus != kMissing) {
            QFile script(m_bin.filePath("xdg-open"));
            if (script.open(QIODevice::WriteOnly)) {
                script.write("#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" + QFile::encodeName(Log()) + "'\nexit " +
                             QByteArray::number(exitStatus) + "\n");
                script.close();
                script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            }
            // Only xdg-open is shadowed: the programs under test still find the rest.
            if (!m_path.isEmpty())
                path += ":" + m_path;
        }
        qputenv("PATH", path);
        qunsetenv("BROWSER");
    }
    ~StandInOpener()
    {
        qputenv("PATH", m_path);
        if (m_hadBrowser)
            qputenv("BROWSER", m_browser);
    }
    StandInOpener(const StandInOpener&) = delete;
    StandInOpener& operator=(const StandInOpener&) = delete;

    // What the stand-in was given so far, one run a line, in the order the
    // runs ended: runs started one after the other without waiting may end in
    // either order.
    QStringList Opened() const
    {
        QFile log(Log());
        if (!log.open(QIODevice::ReadOnly))
            return QStringList();
        return QString::fromLocal8Bit(log.readAll()).split('\n', Qt::SkipEmptyParts);
    }

private:
    QString Log() const { return m_bin.filePath("opened.log"); }

    QTemporaryDir m_bin;
    QByteArray m_path;
    QByteArray m_browser;
    bool m_hadBrowser;
};
