/*
 * Checks how the hand-off socket is named, guarded and read. SocketName uses XDG_RUNTIME_DIR when
 * it names an existing, absolute folder closed to others. Otherwise it falls back to
 * TMPDIR/zolvex-<uid>, which it creates with mode 0700, and it refuses that folder when others can
 * enter it. Listen replaces a leftover socket file and leaves one only this user can reach.
 * TakeMessage takes whole length-prefixed strings off the front of a buffer, and IsAcceptableFile
 * admits only existing regular files given by absolute path.
 */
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
    // lstat looks at the path itself, not a link target; the mask keeps only the permission bits.
    struct stat st;
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return st.st_mode & 0777;
}

} // namespace

TEST(HandoffIdentityTest, SocketLivesInThePrivateRuntimeFolder)
{
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    // ScopedEnv puts the previous value back when the test ends.
    ScopedEnv xdg("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));

    EXPECT_EQ(Handoff::SocketBaseName(), QString("com.zolvex.pindrel_1.0"));
    EXPECT_EQ(Handoff::SocketName(), runtime.path() + "/com.zolvex.pindrel_1.0");
}

TEST(HandoffIdentityTest, FallsBackToAPrivateFolderWhenTheRuntimeFolderIsUnsafe)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    ScopedEnv tmpdir("TMPDIR", QFile::encodeName(tmp.path()));
    // The fallback folder SocketName is expected to create and use in every case below.
    const QString own = tmp.path() + "/zolvex-" + QString::number(::getuid());

    struct Case
    {
        const char* what;
        QByteArray xdg;
    };
    QTemporaryDir open;
    ASSERT_TRUE(open.isValid());
    // QTemporaryDir makes its folder owner-only, so it is opened to all here for the "open to all"
    // case.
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
        // The fallback folder must be owner-only after each call, whichever reason led to it.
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
    // mkdir's mode is trimmed by the umask, so chmod sets 0777 for certain.
    ASSERT_EQ(::chmod(own.constData(), 0777), 0);

    // An empty name is how SocketName refuses; Listen must then fail as well.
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
    // If closing the server took its socket away, a plain file is written at that path, so the
    // second Listen always finds something in the way.
    QFile stale(Handoff::SocketName());
    if (!stale.exists())
    {
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        stale.close();
    }

    QLocalServer server;
    ASSERT_TRUE(Handoff::Listen(server));
    EXPECT_EQ(server.fullServerName(), Handoff::SocketName());
    // No group or other permission bits may be set on the socket.
    EXPECT_EQ(ModeOf(Handoff::SocketName()) & 077, 0u);
}

TEST(HandoffMessageTest, TakesWholeMessagesOffTheFrontOnly)
{
    QByteArray wire;
    {
        QDataStream out(&wire, QIODevice::WriteOnly);
        // Qt_4_8 fixes the format: a big-endian byte count, then UTF-16 units; a null QString has
        // an all-ones count and no text.
        out.setVersion(QDataStream::Qt_4_8);
        out << QString::fromUtf8("/a/\xC3\xBC.zrec") << QString() << QString::fromUtf8("/b");
    }
    // Delivered a byte at a time: each string comes out once it is whole.
    QByteArray buffer;
    QStringList taken;
    for (char c : wire)
    {
        buffer.append(c);
        QString path;
        // The loop drains every whole message the buffer holds; each Taken result removes that
        // message's bytes from the front.
        while (Handoff::TakeMessage(buffer, &path) == Handoff::Take::Taken)
            taken << (path.isNull() ? QString("<null>") : path);
    }
    EXPECT_EQ(taken, QStringList({QString::fromUtf8("/a/\xC3\xBC.zrec"), "<null>", "/b"}));
    // Nothing is left over once all three strings are taken.
    EXPECT_TRUE(buffer.isEmpty());

    struct Case
    {
        const char* what;
        QByteArray bytes;
        Handoff::Take expected;
    };
    // 3 bytes cannot be whole UTF-16 units; 0x7fffff00 is refused from the prefix alone, with no
    // text waiting; two bytes are less than a count; a count of 4 with only 2 text bytes must
    // wait.
    const Case cases[] = {
        {"odd byte count", QByteArray::fromHex("0000000300410042"), Handoff::Take::Invalid},
        {"huge byte count", QByteArray::fromHex("7fffff00"), Handoff::Take::Invalid},
        {"short prefix", QByteArray::fromHex("0000"), Handoff::Take::Incomplete},
        {"short text", QByteArray::fromHex("000000040041"), Handoff::Take::Incomplete},
    };
    for (const Case& c : cases)
    {
        // TakeMessage may change the buffer it is given, so each case works on a copy.
        QByteArray bytes = c.bytes;
        QString path;
        EXPECT_EQ(Handoff::TakeMessage(bytes, &path), c.expected) << c.what;
    }
}

TEST(HandoffMessageTest, AcceptsOnlyExistingRegularFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile file(dir.path() + "/video_1.zrec");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    EXPECT_TRUE(Handoff::IsAcceptableFile(file.fileName()));
    // A folder, a missing file, a relative name, a null string and a device are each refused.
    EXPECT_FALSE(Handoff::IsAcceptableFile(dir.path()));
    EXPECT_FALSE(Handoff::IsAcceptableFile(dir.path() + "/missing.zrec"));
    EXPECT_FALSE(Handoff::IsAcceptableFile("video_1.zrec"));
    EXPECT_FALSE(Handoff::IsAcceptableFile(QString()));
    EXPECT_FALSE(Handoff::IsAcceptableFile("/dev/null"));
}
