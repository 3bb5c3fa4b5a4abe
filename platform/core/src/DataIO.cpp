/*
 * Implements the streams behind the data input and output factories: file readers and writers over
 * C stdio, and string-backed ones that read a private copy of a string or append to a caller's
 * string. Each stream is reference counted and handed out wrapped in the interface pointer types
 * by a Create function. Opening, reading, flushing or a null string argument raise an IOException
 * that carries a description and the call stack, plus the error number when one is known. Two
 * helpers also build the root item and a statistics item as properties.
 */
#include <Zolvex/Core/DataIO>
#include <Zolvex/Core/Exceptions>
#include <Zolvex/Core/Statistics>

#include <boost/exception/errinfo_errno.hpp>
#include <boost/throw_exception.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace Zolvex {
namespace Core {

namespace {

// The system's error number travels as errinfo_errno: errno itself does not
// survive building the exception.
[[noreturn]] void ThrowIO(const std::string& description, int error = 0)
{
    IOException e;
    e << TagDescription(description) << TagCallStack(GetCallStack());
    // Zero means no system error is known, so the errinfo_errno tag is left off; FileOutput::Flush
    // passes EIO when errno itself is zero.
    if (error)
        e << boost::errinfo_errno(error);
    BOOST_THROW_EXCEPTION(e);
}

// Reads errno at the moment of the call, so it has to run before anything else can change errno.
std::string ErrnoText() { return std::strerror(errno); }

class FileInput : public virtual IDataInput, public RefCountImpl
{
public:
    ZOLVEX_IMPLEMENT_REFCOUNT

    explicit FileInput(const ioPath& path) : m_path(path.utf8string())
    {
        // Binary mode, so bytes come back unchanged; a failure throws from the constructor, so a
        // constructed FileInput always holds an open file for the destructor to close.
        m_file = std::fopen(m_path.c_str(), "rb");
        if (!m_file)
            ThrowIO("Cannot open file '" + m_path + "' for reading: " + ErrnoText());
    }
    ~FileInput() override { std::fclose(m_file); }

    std::size_t Read(void* buffer, std::size_t capacity) override
    {
        // A short count alone is not an error: without ferror it means the end of the file was
        // reached, and the caller gets the bytes that were there, zero once at the end.
        const std::size_t n = std::fread(buffer, 1, capacity, m_file);
        if (n < capacity && std::ferror(m_file))
            ThrowIO("Cannot read file '" + m_path + "'");
        return n;
    }
    long long GetSize() const override
    {
        // Measures by seeking to the end and back; the current position is saved first and
        // restored after, so a read in progress continues where it was. -1 means the position or
        // the end could not be found.
        const long here = std::ftell(m_file);
        if (here < 0 || std::fseek(m_file, 0, SEEK_END) != 0)
            return -1;
        const long size = std::ftell(m_file);
        std::fseek(m_file, here, SEEK_SET);
        return size;
    }
    long long GetPosition() const override { return std::ftell(m_file); }
    // Negative positions are refused before fseek is called; success means fseek returned zero.
    bool Seek(long long position) override { return position >= 0 && std::fseek(m_file, position, SEEK_SET) == 0; }

private:
    std::string m_path;
    std::FILE* m_file = nullptr;
};

class FileOutput : public virtual IDataOutput, public RefCountImpl
{
public:
    ZOLVEX_IMPLEMENT_REFCOUNT

    explicit FileOutput(const ioPath& path) : m_path(path.utf8string())
    {
        // Mode "wb" truncates an existing file to empty.
        m_file = std::fopen(m_path.c_str(), "wb");
        if (!m_file)
            ThrowIO("Cannot open file '" + m_path + "' for writing: " + ErrnoText());
    }
    ~FileOutput() override { std::fclose(m_file); }

    std::size_t Write(const void* data, std::size_t count) override
    {
        // Returns what fwrite accepted; a zero count returns 0 without touching the file. Stream
        // errors come to light in Flush through ferror.
        return count ? std::fwrite(data, 1, count, m_file) : 0;
    }
    void Flush() override
    {
        if (std::fflush(m_file) != 0 || std::ferror(m_file)) {
            // fflush can fail without setting errno, so EIO is used then and the exception always
            // carries a nonzero error number.
            const int error = errno ? errno : EIO;
            ThrowIO("Cannot write file '" + m_path + "': " + std::strerror(error), error);
        }
    }
    long long GetPosition() const override { return std::ftell(m_file); }
    bool Seek(long long position) override { return position >= 0 && std::fseek(m_file, position, SEEK_SET) == 0; }

private:
    std::string m_path;
    std::FILE* m_file = nullptr;
};

class StringOutput : public virtual IDataOutput, public RefCountImpl
{
public:
    ZOLVEX_IMPLEMENT_REFCOUNT

    explicit StringOutput(std::string* target) : m_target(target)
    {
        // A null target is refused here, so Write and GetPosition use m_target without a check;
        // the string must outlive the stream.
        if (!m_target)
            ThrowIO("No target string for output");
    }

    std::size_t Write(const void* data, std::size_t count) override
    {
        // Always appends and never overwrites, which is why Seek refuses every position.
        m_target->append(static_cast<const char*>(data), count);
        return count;
    }
    void Flush() override {}
    // Counts the whole target string, including any text it held before this stream was created.
    long long GetPosition() const override { return static_cast<long long>(m_target->size()); }
    bool Seek(long long) override { return false; }

private:
    std::string* m_target;
};

class StringInput : public virtual IDataInput, public RefCountImpl
{
public:
    ZOLVEX_IMPLEMENT_REFCOUNT

    explicit StringInput(const std::string* source)
    {
        if (!source)
            ThrowIO("No source string for input");
        // Copies the source, so later changes to the caller's string do not reach this stream.
        m_text = *source;
    }

    std::size_t Read(void* buffer, std::size_t capacity) override
    {
        // m_position never exceeds the size because Seek checks it, so the subtraction cannot
        // wrap; e.g. size 10, position 8, capacity 5 gives n = 2, and at the end n is 0.
        const std::size_t n = std::min(capacity, m_text.size() - m_position);
        if (n)
            std::memcpy(buffer, m_text.data() + m_position, n);
        m_position += n;
        return n;
    }
    long long GetSize() const override { return static_cast<long long>(m_text.size()); }
    long long GetPosition() const override { return static_cast<long long>(m_position); }
    bool Seek(long long position) override
    {
        // A position equal to the size is allowed: it places the stream at the end, where Read
        // returns 0.
        if (position < 0 || static_cast<unsigned long long>(position) > m_text.size())
            return false;
        m_position = static_cast<std::size_t>(position);
        return true;
    }

private:
    std::string m_text;
    std::size_t m_position = 0;
};

} // namespace

// DataInputFile and DataInputFF build the same FileInput; the two output factories likewise both
// build FileOutput.
IDataInputPtr DataInputFile::Create(const ioPath& path) { return IDataInputPtr(new FileInput(path)); }

IDataOutputPtr DataOutputFile::Create(const ioPath& path) { return IDataOutputPtr(new FileOutput(path)); }

IDataInputPtr DataInputFF::Create(const ioPath& path) { return IDataInputPtr(new FileInput(path)); }

IDataOutputPtr DataOutputFF::Create(const ioPath& path) { return IDataOutputPtr(new FileOutput(path)); }

IDataOutputPtr DataOutputString::Create(std::string* target) { return IDataOutputPtr(new StringOutput(target)); }

IDataInputPtr DataInputString::Create(const std::string* source) { return IDataInputPtr(new StringInput(source)); }

Property GetRootItem() { return Property("root_id"); }

// Builds a property named after the statistic with two int64 children, "count" and "time".
Property MakeStatistics(const std::string& name, long long count, long long time)
{
    Property item(name);
    item.SetChildT<long long>("count", count);
    item.SetChildT<long long>("time", time);
    return item;
}

} // namespace Core
} // namespace Zolvex
