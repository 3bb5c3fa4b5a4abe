#include "App/HandoffIdentity.h"
#include "App/HandoffServer.h"

#include "scoped_env.h"

#include <QLocalServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace Handoff = Zolvex::App::Handoff;

namespace {

mode_t ModeOf(const QString& path)
{
    struct stat st;
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return st.st_mode & 0777;
}

} // namespace

TEST(HandoffIdentityTest, SocketLivesInThePrivateRuntimeFolder)
{
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    ScopedEnv xdg("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));

    EXPECT_EQ(Handoff::SocketBaseName(), QString("com.zolvex.pindrel_1.0"));
    EXPECT_EQ(Handoff::SocketName(), runtime.path() + "/com.zolvex.pindrel_1.0");
}

TEST(HandoffIdentityTest, FallsBackToAPrivateFolderWhenTheRuntimeFolderIsUnsafe)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    ScopedEnv tmpdir("TMPDIR", QFile::encodeName(tmp.path()));
    const QString own = tmp.path() + "/zolvex-" + QString::number(::getuid());

    struct Case
    {
        const char* what;
        QByteArray xdg;
    };
    QTemporaryDir open;
    ASSERT_TRUE(open.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(open.path()).constData(), 0777), 0);
    const Case cases[] = {
        {"unset", QByteArray()},
        {"relative", QByteArray("run/user")},
        {"missing", QFile::encodeName(tmp.path()) + "/missing"},
        {"open to all", QFile::encodeName(open.path())},
    };
    for (const Case& c : cases)
    {
        ScopedEnv xdg("XDG_RUNTIME_DIR", c.xdg);
        EXPECT_EQ(Handoff::SocketName(), own + "/com.zolvex.pindrel_1.0") << c.what;
        EXPECT_EQ(ModeOf(own), 0700u) << c.what;
    }
}

TEST(HandoffIdentityTest, RefusesAFallbackFolderOthersCanEnter)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    ScopedEnv tmpdir("TMPDIR", QFile::encodeName(tmp.path()));
    ScopedEnv xdg("XDG_RUNTIME_DIR", QByteArray());
    const QByteArray own = QFile::encodeName(tmp.path()) + "/zolvex-" + QByteArray::number(::getuid());
    ASSERT_EQ(::mkdir(own.constData(), 0777), 0);
    ASSERT_EQ(::chmod(own.constData(), 0777), 0);

    EXPECT_TRUE(Handoff::SocketName().isEmpty());
    QLocalServer server;
    EXPECT_FALSE(Handoff::Listen(server));
}

TEST(HandoffIdentityTest, ListeningSocketIsForThisUserOnlyAndReplacesAStaleOne)
{
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    ScopedEnv xdg("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));

    {
        // A socket file left behind by an editor that died.
        QLocalServer crashed;
        ASSERT_TRUE(Handoff::Listen(crashed));
    }
    QFile stale(Handoff::SocketName());
    if (!stale.exists())
    {
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        stale.close();
    }

    QLocalServer server;
    ASSERT_TRUE(Handoff::Listen(server));
    EXPECT_EQ(server.fullServerName(), Handoff::SocketName());
    EXPECT_EQ(ModeOf(Handoff::SocketName()) & 077, 0u);
}
