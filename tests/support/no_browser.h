// While it lives, no program on the computer can open a link: PATH holds an
// empty folder and BROWSER is unset. Both come back however the test ends.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

class NoBrowser
{
public:
    NoBrowser() : m_path(qgetenv("PATH")), m_browser(qgetenv("BROWSER")), m_hadBrowser(qEnvironmentVariableIsSet("BROWSER"))
    {
        qputenv("PATH", QFile::encodeName(m_bin.path()));
        qunsetenv("BROWSER");
    }
    ~NoBrowser()
    {
        qputenv("PATH", m_path);
        if (m_hadBrowser)
            qputenv("BROWSER", m_browser);
    }
    NoBrowser(const NoBrowser&) = delete;
    NoBrowser& operator=(const NoBrowser&) = delete;

private:
    QTemporaryDir m_bin;
    QByteArray m_path;
    QByteArray m_browser;
    bool m_hadBrowser;
};
