/*
 * Exercises CommandParser::Controller, which listens on a per-user local socket for file paths
 * sent by the recorder and emits fileAddRequested for each one naming an existing file. It also
 * takes the same path from an "input_file" command-line option, turns SaveLoad ready messages into
 * projectCreated, and writes per-file receipts beside the socket. The fixture points
 * XDG_RUNTIME_DIR at a fresh temporary folder before any controller exists, so each test gets its
 * own socket and receipts. start() builds the controller with a spy on fileAddRequested, and
 * clients write frames built by wire(). The server only reads while events are processed, so tests
 * pump the loop with spinUntil.
 */
#include "application/CommandParser/Controller.h"

#include <App/HandoffIdentity.h>
#include <App/HandoffReceipt.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCodec>

#include <gtest/gtest.h>

#include <memory>

namespace {

typedef State::SaveLoad<Story::Object> SaveLoad;

// The bytes the recorder writes for one path: a big-endian byte count, then
// the text in UTF-16 big-endian.
QByteArray wire(const QString& path)
{
    QByteArray bytes;
    // The count is in bytes, not characters: "ab" gives size 4 and the bytes 00 00 00 04 00 61 00
    // 62.
    const quint32 size = static_cast<quint32>(path.size() * 2);
    // Shifts of 24, 16, 8 and 0 write the most significant byte first.
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.append(static_cast<char>((size >> shift) & 0xFF));
    for (const QChar c : path) {
        bytes.append(static_cast<char>(c.unicode() >> 8));
        bytes.append(static_cast<char>(c.unicode() & 0xFF));
    }
    return bytes;
}

// Processes events in slices of up to 10 ms until the condition holds or ms have passed. It
// returns a last check, so a condition met right at the deadline still counts.
template <class Condition>
bool spinUntil(Condition done, int ms = 3000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// Every test gets its own runtime folder, so its socket is its own.
class HandoffTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(runtime.isValid());
        ASSERT_TRUE(files.isValid());
        // The old value is kept so that TearDown can put it back.
        oldRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    }
    void TearDown() override
    {
        // Client sockets close first, then the server, and only after that is the runtime variable
        // restored.
        clients.clear();
        controller.reset();
        qputenv("XDG_RUNTIME_DIR", oldRuntime);
    }

    void start()
    {
        controller.reset(new CommandParser::Controller);
        // The spy is created right after the controller so that every emission from then on is
        // counted.
        spy.reset(new QSignalSpy(controller.get(), &CommandParser::Controller::fileAddRequested));
        ASSERT_FALSE(controller->serverName().isEmpty());
    }

    QString makeFile(const QString& name)
    {
        // The file holds one byte and its absolute path is returned; the controller refuses paths
        // that do not name an existing file.
        const QString path = files.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
        return path;
    }

    QLocalSocket* connectClient()
    {
        // The vector owns every client, keeping each socket open until TearDown unless the test or
        // server closes it.
        clients.emplace_back(new QLocalSocket);
        QLocalSocket* client = clients.back().get();
        client->connectToServer(controller->serverName());
        EXPECT_TRUE(client->waitForConnected(2000));
        return client;
    }

    void send(QLocalSocket* client, const QByteArray& bytes)
    {
        client->write(bytes);
        // flush pushes the bytes out now instead of waiting for the event loop.
        client->flush();
    }

    QStringList received() const
    {
        QStringList paths;
        // Collects the first argument of each fileAddRequested emission, in the order they came.
        for (const QList<QVariant>& args : *spy)
            paths << args.at(0).toString();
        return paths;
    }

    QTemporaryDir runtime;
    QTemporaryDir files;
    QByteArray oldRuntime;
    std::unique_ptr<CommandParser::Controller> controller;
    std::unique_ptr<QSignalSpy> spy;
    std::vector<std::unique_ptr<QLocalSocket>> clients;
};

// A plain file left at the socket's name does not stop the controller from listening on exactly
// that name. The socket grants no read or write to others and no read to the group.
TEST_F(HandoffTest, ListensOnThePerUserSocketEvenOverAStaleOne)
{
    const QString name = Zolvex::App::Handoff::SocketName();
    ASSERT_TRUE(name.startsWith(runtime.path()));
    {
        QFile stale(name);
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    }
    start();
    EXPECT_EQ(controller->serverName(), name);
    EXPECT_EQ(QFileInfo(name).permissions() & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup), 0);
}

TEST_F(HandoffTest, OnePathPerConnectionIsEmittedOnce)
{
    start();
    const QString a = makeFile("first clip.mov");
    const QString b = makeFile("zweiter Überblick.mp4");
    send(connectClient(), wire(a));
    ASSERT_TRUE(spinUntil([&] { return spy->count() >= 1; }));
    send(connectClient(), wire(b));
    ASSERT_TRUE(spinUntil([&] { return spy->count() >= 2; }));
    // The short wait after the last expected emission gives a duplicate the chance to show up.
    QTest::qWait(20);
    EXPECT_EQ(received(), (QStringList{a, b}));
}

TEST_F(HandoffTest, APeerThatWritesAndHangsUpAtOnceIsStillHeard)
{
    start();
    QStringList sent;
    for (int i = 0; i < 3; ++i) {
        sent << makeFile(QString("quick%1.mov").arg(i));
        QLocalSocket* client = connectClient();
        // The client hangs up straight after writing; all three paths must still arrive, in order.
        send(client, wire(sent.last()));
        client->disconnectFromServer();
    }
    ASSERT_TRUE(spinUntil([&] { return spy->count() >= 3; }));
    QTest::qWait(20);
    EXPECT_EQ(received(), sent);
}

TEST_F(HandoffTest, EveryPathOnAKeptConnectionIsEmittedInOrder)
{
    start();
    const QString a = makeFile("a.mov");
    const QString b = makeFile("b.mov");
    const QString c = makeFile("c.mov");
    QLocalSocket* client = connectClient();
    // Two frames in one write are split by their byte counts.
    send(client, wire(a) + wire(b));
    ASSERT_TRUE(spinUntil([&] { return spy->count() >= 2; }));
    send(client, wire(c));
    ASSERT_TRUE(spinUntil([&] { return spy->count() >= 3; }));
    EXPECT_EQ(received(), (QStringList{a, b, c}));
}

TEST_F(HandoffTest, AMessageSplitAcrossReadsIsPutTogether)
{
    start();
    const QString a = makeFile("split.mov");
    const QByteArray bytes = wire(a);
    QLocalSocket* client = connectClient();
    // Inside the byte count, at its end, and inside the text.
    for (const QByteArray& part : {bytes.left(2), bytes.mid(2, 2), bytes.mid(4, 5)}) {
        send(client, part);
        QTest::qWait(15);
        EXPECT_EQ(spy->count(), 0);
    }
    send(client, bytes.mid(9));
    ASSERT_TRUE(spinUntil([&] { return spy->count() >= 1; }));
    QTest::qWait(20);
    EXPECT_EQ(received(), QStringList{a});
}

TEST_F(HandoffTest, PathsThatAreNoExistingFileAreRefused)
{
    start();
    const QString good = makeFile("good.mov");
    const QStringList refused{
        files.filePath("missing.mov"), // does not exist
        "good.mov",                    // relative
        files.path(),                  // a folder
        QString(),                     // null string
        QString(""),                   // empty
    };
    QLocalSocket* client = connectClient();
    for (const QString& path : refused)
        send(client, path.isNull() ? QByteArray("\xFF\xFF\xFF\xFF", 4) : wire(path));
    // The connection stays usable: a good path after them still arrives.
    send(client, wire(good));
    ASSERT_TRUE(spinUntil([&] { return spy->count() >= 1; }));
    QTest::qWait(20);
    EXPECT_EQ(received(), QStringList{good});
}

TEST_F(HandoffTest, AConnectionThatSendsNoHandoffIsDropped)
{
    start();
    const QString good = makeFile("good.mov");
    QLocalSocket* idle = connectClient();
    QLocalSocket* garbage = connectClient();
    // An odd byte count is no UTF-16 text; a huge one is no path.
    send(garbage, QByteArray("\x00\x00\x00\x03" "abc", 7));
    ASSERT_TRUE(spinUntil([&] { return garbage->state() == QLocalSocket::UnconnectedState; }));
    // Neither the idle peer nor the dropped one keeps the editor from the next.
    send(connectClient(), wire(good));
    ASSERT_TRUE(spinUntil([&] { return spy->count() >= 1; }));
    EXPECT_EQ(received(), QStringList{good});
    EXPECT_EQ(idle->state(), QLocalSocket::ConnectedState);

    QLocalSocket* huge = connectClient();
    // A count of 0x7F000000 also makes the server close the connection, with no emission.
    send(huge, QByteArray("\x7F\x00\x00\x00", 4));
    ASSERT_TRUE(spinUntil([&] { return huge->state() == QLocalSocket::UnconnectedState; }));
    EXPECT_EQ(spy->count(), 1);
}

// The window holds a handed-over file until a project is open, whichever
// one that is: the receiver passes the command-line path on at once, since
// a recovered session or a project opened from the new-project dialog
// never makes a new project ready.
TEST_F(HandoffTest, TheCommandLinePathIsPassedOnOnceAndReadyProjectsAreAnnounced)
{
    start();
    // The first argument is the program itself. The path is emitted at once, without waiting for
    // any project.
    controller->parse(QStringList{"/bundle/Zolvex Dorun", "input_file", "/rec/one.zrec"});
    EXPECT_EQ(received(), QStringList{"/rec/one.zrec"});

    // It hears the document messages about every story.
    EXPECT_EQ(Message::Details::Subscriber<Story::Object>::byObject(nullptr).size(), 1u);

    const QString projectPath("/p/x.zdp2");
    QSignalSpy ready(controller.get(), &CommandParser::Controller::projectCreated);
    // Save, load, create and restore messages carrying a path announce nothing.
    for (const int kind : {SaveLoad::save, SaveLoad::load, SaveLoad::create, SaveLoad::restore})
        controller->notify(SaveLoad(nullptr, &projectPath, kind));
    EXPECT_EQ(ready.count(), 0);

    // Each ready message yields one projectCreated, possibly later from the event loop, and the
    // command-line path is not emitted again.
    controller->notify(SaveLoad(nullptr, nullptr, SaveLoad::ready));
    controller->notify(SaveLoad(nullptr, nullptr, SaveLoad::ready));
    ASSERT_TRUE(spinUntil([&] { return ready.count() >= 2; }));
    EXPECT_EQ(ready.count(), 2);
    EXPECT_EQ(spy->count(), 1);

    controller.reset();
    // Destroying the controller ends its subscription to story messages.
    EXPECT_TRUE(Message::Details::Subscriber<Story::Object>::byObject(nullptr).empty());
}

TEST_F(HandoffTest, ATakenFileIsConfirmedBesideTheSocketForTheSenderToUseOnce)
{
    start();
    const QString file = makeFile("taken.mp4");
    // The receipt lives in the runtime folder and differs per file. TakeReceipt is true only once
    // after confirmTaken, because it uses the receipt up.
    const QString receipt = Zolvex::App::Handoff::ReceiptPath(file);
    ASSERT_TRUE(receipt.startsWith(runtime.path() + "/"));
    EXPECT_NE(receipt, Zolvex::App::Handoff::ReceiptPath(makeFile("other.mp4")));
    EXPECT_FALSE(Zolvex::App::Handoff::TakeReceipt(file));

    controller->confirmTaken(file);
    EXPECT_TRUE(QFile::exists(receipt));
    EXPECT_TRUE(Zolvex::App::Handoff::TakeReceipt(file));
    EXPECT_FALSE(Zolvex::App::Handoff::TakeReceipt(file));
}

TEST_F(HandoffTest, OnlyTheFirstExactInputFileOptionCounts)
{
    struct Case
    {
        QStringList arguments;
        QStringList expected;
    };
    // Only an exact, case-sensitive "input_file" counts, and only when followed by a non-empty
    // value; the first such pair wins.
    const std::vector<Case> cases{
        {{"prog", "input_file", "/a.mov", "input_file", "/b.mov"}, {"/a.mov"}},
        {{"prog", "-x", "input_file", "/c d.mov"}, {"/c d.mov"}},
        {{"prog", "INPUT_FILE", "/a.mov"}, {}},
        {{"prog", "input_file2", "/a.mov"}, {}},
        {{"prog", "--input_file", "/a.mov"}, {}},
        {{"prog", "input_file"}, {}},
        {{"prog", "input_file", ""}, {}},
        {{"prog"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        // The spy is dropped before the controller it watches, and a fresh pair is built for each
        // case.
        spy.reset();
        controller.reset();
        start();
        controller->parse(c.arguments);
        EXPECT_EQ(received(), c.expected);
    }
}

TEST_F(HandoffTest, TheProgramsArgumentsAreParsed)
{
    start();
    char a0[] = "dorun";
    char a1[] = "input_file";
    char a2[] = "/rec/two.zrec";
    char* argv[] = {a0, a1, a2, nullptr};
    // The argc/argv form reads argc entries; argv also ends with a null pointer as a C main's
    // does.
    controller->parse(3, argv);
    EXPECT_EQ(received(), QStringList{"/rec/two.zrec"});

    // A path outside ASCII arrives in the locale's encoding.
    QTextCodec* const previous = QTextCodec::codecForLocale();
    // The locale codec is set to UTF-8 so the raw bytes decode predictably, and it is put back
    // right after parse.
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
    spy.reset();
    controller.reset();
    start();
    char umlauts[] = "/rec/\xC3\x9C" "berblick \xE2\x9C\x93" ".zrec";
    char* argv2[] = {a0, a1, umlauts, nullptr};
    controller->parse(3, argv2);
    QTextCodec::setCodecForLocale(previous);
    EXPECT_EQ(received(), QStringList{QString::fromUtf8("/rec/Überblick ✓.zrec")});
}

} // namespace
