/*
 * Checks DefaultProtocol working under an Oromel channel, with in-memory input and output that
 * count and limit what passes. SendData hands the whole string to one Write call, whatever the
 * receive buffer size, and a short write throws an IOException carrying a description, a call
 * stack and the throwing function. ReceptData returns what one Read gives, at most the buffer
 * size, and throws once input is exhausted. A channel lacking a protocol, a connected protocol or
 * streams does nothing. A channel holds references to its streams and answers no to the process
 * calls.
 */
#include "App/Oromel/Oromel.h"
#include "App/Oromel/Protocols/DefaultProtocol.h"

#include <Zolvex/Core/Exceptions>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using Zolvex::App::DefaultProtocol;
using Zolvex::App::ICommunicationProtocol;
using Zolvex::App::Oromel;

namespace {

// Delivers its text in reads of at most `chunk` bytes.
class MemoryInput : public Zolvex::Core::IByteDataInput, public Zolvex::RefCountImpl
{
public:
    MemoryInput(std::string text, std::size_t chunk) : m_text(std::move(text)), m_chunk(chunk) {}
    ZOLVEX_IMPLEMENT_REFCOUNT

    std::size_t Read(void* buffer, std::size_t capacity) override
    {
        // Takes the smallest of the caller's room, the chunk size and what remains; it gives 0 at
        // the end. m_pos never passes the text size, so the subtraction cannot wrap.
        const std::size_t n = std::min({capacity, m_chunk, m_text.size() - m_pos});
        std::copy_n(m_text.data() + m_pos, n, static_cast<char*>(buffer));
        m_pos += n;
        return n;
    }

private:
    std::string m_text;
    std::size_t m_chunk;
    size_t m_pos = 0;
};

// Keeps what is written; accepts at most `limit` bytes a call.
class MemoryOutput : public Zolvex::Core::IByteDataOutput, public Zolvex::RefCountImpl
{
public:
    // The default limit, with all bits set, accepts any size.
    explicit MemoryOutput(unsigned long limit = ~0ul) : m_limit(limit) {}
    ZOLVEX_IMPLEMENT_REFCOUNT

    std::size_t Write(const void* data, std::size_t size) override
    {
        // Counted even for empty writes, so the tests can see how many calls were made.
        ++calls;
        const std::size_t n = std::min(size, m_limit);
        written.append(static_cast<const char*>(data), n);
        return n;
    }

    std::string written;
    int calls = 0;

private:
    unsigned long m_limit;
};

std::unique_ptr<ICommunicationProtocol> Protocol(unsigned long bufferSize)
{
    return std::unique_ptr<ICommunicationProtocol>(new DefaultProtocol(bufferSize));
}

} // namespace

TEST(DefaultProtocolTest, SendsRawBytesInOneWrite)
{
    boost::intrusive_ptr<MemoryOutput> out(new MemoryOutput);
    // Create connects the protocol to the channel; a protocol only set with SetCommunProtocol is
    // not connected, as OromelTest shows.
    auto channel = Oromel::Create(nullptr, out, Protocol(4));

    // The explicit length 42 keeps the embedded zero: 30 characters, the zero, then 11 more.
    const std::string data("longer than the receive buffer\0with a zero", 42);
    channel->SendData(data);
    // Even an empty string makes one Write call, hence 2 calls in all.
    channel->SendData("");

    EXPECT_EQ(out->written, data);
    EXPECT_EQ(out->calls, 2);
}

TEST(DefaultProtocolTest, ShortWriteThrowsIOExceptionWithDescriptionAndStack)
{
    // Only 3 of the 6 bytes are accepted, which SendData must treat as a failure.
    boost::intrusive_ptr<MemoryOutput> out(new MemoryOutput(3));
    auto channel = Oromel::Create(nullptr, out, Protocol(16));
    try
    {
        channel->SendData("abcdef");
        FAIL() << "no exception";
    }
    catch (const Zolvex::Core::IOException& e)
    {
        EXPECT_EQ(Zolvex::GetDescription(e), "Error send data");
        const std::string* stack = boost::get_error_info<Zolvex::TagCallStack>(e);
        ASSERT_NE(stack, nullptr);
        EXPECT_FALSE(stack->empty());
        EXPECT_NE(boost::get_error_info<boost::throw_function>(e), nullptr);
    }
}

TEST(DefaultProtocolTest, ReceivesOneReadAtATimeThenThrowsAtTheEnd)
{
    boost::intrusive_ptr<MemoryInput> in(new MemoryInput("abcdefghij", 100));
    auto channel = Oromel::Create(in, nullptr, Protocol(4));

    // With a 4-byte buffer the 10 bytes come as 4, 4 and 2; the fourth Read returns 0, which is
    // the end.
    EXPECT_EQ(channel->ReceptData(), "abcd");
    EXPECT_EQ(channel->ReceptData(), "efgh");
    EXPECT_EQ(channel->ReceptData(), "ij");
    try
    {
        channel->ReceptData();
        FAIL() << "no exception";
    }
    catch (const Zolvex::Exception& e)
    {
        EXPECT_NE(dynamic_cast<const Zolvex::Core::IOException*>(&e), nullptr);
        EXPECT_EQ(Zolvex::GetDescription(e), "Error recept data");
    }
}

TEST(DefaultProtocolTest, ReceiveReturnsWhatOneShortReadDelivers)
{
    boost::intrusive_ptr<MemoryInput> in(new MemoryInput("abcdefghij", 3));
    auto channel = Oromel::Create(in, nullptr, Protocol(8));
    // One Read delivers only 3 bytes, and ReceptData returns those without filling its 8-byte
    // buffer.
    EXPECT_EQ(channel->ReceptData(), "abc");
    EXPECT_EQ(channel->ReceptData(), "def");
}

TEST(OromelTest, MissingPiecesDoNothingAndNeverThrow)
{
    boost::intrusive_ptr<MemoryOutput> out(new MemoryOutput);
    boost::intrusive_ptr<MemoryInput> in(new MemoryInput("abc", 10));

    // No protocol at all.
    Oromel bare(in, out);
    bare.SendData("x");
    EXPECT_EQ(bare.ReceptData(), "");

    // A protocol that was never connected to its channel.
    bare.SetCommunProtocol(Protocol(8));
    bare.SendData("x");
    EXPECT_EQ(bare.ReceptData(), "");
    EXPECT_EQ(out->calls, 0);

    // A connected protocol over a channel without input or output.
    auto empty = Oromel::Create(nullptr, nullptr, Protocol(8));
    EXPECT_NO_THROW(empty->SendData("x"));
    EXPECT_EQ(empty->ReceptData(), "");
}

TEST(OromelTest, HoldsReferencesAndAnswersNoToProcessCalls)
{
    boost::intrusive_ptr<MemoryOutput> out(new MemoryOutput);
    boost::intrusive_ptr<MemoryInput> in(new MemoryInput("", 1));
    {
        Oromel channel(in, out);
        // One reference is the test's pointer, the other the channel's.
        EXPECT_EQ(in->GetRefCount(), 2);
        EXPECT_EQ(out->GetRefCount(), 2);
        EXPECT_EQ(channel.GetByteDataInput(), in);
        EXPECT_EQ(channel.GetByteDataOutput(), out);

        std::vector<std::string> paths{"kept"};
        std::vector<unsigned long> ids{7};
        EXPECT_FALSE(channel.LaunchApp("a", "b", "c"));
        EXPECT_FALSE(channel.IsRunApp("a", &paths, &ids));
        // A false answer leaves the caller's vectors exactly as they were.
        EXPECT_EQ(paths, std::vector<std::string>{"kept"});
        EXPECT_EQ(ids, std::vector<unsigned long>{7});
    }
    // Destroying the channel gives its references back.
    EXPECT_EQ(in->GetRefCount(), 1);
    EXPECT_EQ(out->GetRefCount(), 1);
}
