// The binary form of a property tree (see PropertySerializer.cpp).

#include "PropertyForms.h"

#include <boost/throw_exception.hpp>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace Zolvex {
namespace Core {
namespace PropertyForms {

namespace {

// Written at the start of every binary document and checked by HasBinaryMagic and ReadDocument.
const char kMagic[4] = {'Z', 'V', 'P', 'T'};
const unsigned char kVersion = 1;

// ---------------------------------------------------------------- binary

void PutU32(std::string& out, std::size_t v)
{
    // Lengths and counts are stored in four bytes, so anything above the 32-bit maximum throws
    // instead of being cut short.
    if (v > std::numeric_limits<std::uint32_t>::max())
        ThrowIO("Property too large to serialize");
    // Little-endian: 0x01020304 is written as the bytes 04 03 02 01.
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

void PutU64(std::string& out, std::uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

void PutBlob(std::string& out, const void* data, std::size_t size)
{
    PutU32(out, size);
    out.append(static_cast<const char*>(data), size);
}

void WriteBinary(std::string& out, const Property& p)
{
    // Type and flag bytes come first, then the name, in the order ReadProperty reads them back.
    out.push_back(static_cast<char>(p.GetType()));
    out.push_back(static_cast<char>(p.IsArray() ? 1 : 0));
    PutBlob(out, p.GetName().data(), p.GetName().size());
    switch (p.GetType()) {
    case PROPERTY_STRING: {
        const std::string s = p.GetString();
        PutBlob(out, s.data(), s.size());
        break;
    }
    case PROPERTY_BOOL:
        out.push_back(p.GetBool() ? 1 : 0);
        break;
    case PROPERTY_INT64:
        // The cast keeps the two's-complement bits, so -1 is written as eight 0xff bytes and cast
        // back on reading.
        PutU64(out, static_cast<std::uint64_t>(p.GetInt64()));
        break;
    case PROPERTY_DOUBLE: {
        const double d = p.GetDouble();
        std::uint64_t bits;
        // Copies the raw bits, so every double, NaN and infinities included, reads back exactly.
        std::memcpy(&bits, &d, sizeof bits);
        PutU64(out, bits);
        break;
    }
    case PROPERTY_RATIONAL: {
        const Property::Rational r = p.GetRational();
        // boost::rational keeps the denominator positive, which the reader requires.
        PutU64(out, static_cast<std::uint64_t>(r.numerator()));
        PutU64(out, static_cast<std::uint64_t>(r.denominator()));
        break;
    }
    case PROPERTY_BYTES: {
        const Property::Bytes b = p.GetBytes();
        PutBlob(out, b.data(), b.size());
        break;
    }
    case PROPERTY_NODE:
        // The count precedes the children so the reader knows how many to read; it too is limited
        // to 32 bits.
        PutU32(out, p.Count());
        for (const Property& child : p)
            WriteBinary(out, child);
        break;
    }
}

class BinaryReader
{
public:
    // Holds a reference: the data must outlive the reader, which ReadBinaryDocument ensures by
    // using it within one call.
    explicit BinaryReader(const std::string& data) : m_data(data) {}

    Property ReadDocument()
    {
        // Needs the four magic bytes and the version byte before anything else is read.
        if (m_data.size() < sizeof kMagic + 1 || std::memcmp(m_data.data(), kMagic, sizeof kMagic) != 0)
            ThrowIO("Not a property file");
        m_pos = sizeof kMagic;
        if (U8() != kVersion)
            ThrowIO("Unsupported property file version");
        Property root = ReadProperty(1);
        // Bytes left after the root are refused rather than ignored.
        if (m_pos != m_data.size())
            Fail("unexpected data after the root");
        return root;
    }

private:
    [[noreturn]] void Fail(const std::string& what) const
    {
        ThrowIO("Broken property data at byte " + std::to_string(m_pos) + ": " + what);
    }
    std::size_t Remaining() const { return m_data.size() - m_pos; }
    void Need(std::size_t n) const
    {
        // Every read checks here first, so a truncated input throws instead of reading past the
        // end.
        if (Remaining() < n)
            Fail("data ends early");
    }
    unsigned char U8()
    {
        Need(1);
        return static_cast<unsigned char>(m_data[m_pos++]);
    }
    std::uint32_t U32()
    {
        Need(4);
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= std::uint32_t(static_cast<unsigned char>(m_data[m_pos + i])) << (8 * i);
        m_pos += 4;
        return v;
    }
    std::uint64_t U64()
    {
        Need(8);
        std::uint64_t v = 0;
        for (int i = 0; i < 8; ++i)
            v |= std::uint64_t(static_cast<unsigned char>(m_data[m_pos + i])) << (8 * i);
        m_pos += 8;
        return v;
    }
    std::string Blob()
    {
        const std::uint32_t n = U32();
        // The length comes from the data itself, so it is checked against what remains before
        // substr.
        Need(n);
        std::string s = m_data.substr(m_pos, n);
        m_pos += n;
        return s;
    }

    Property ReadProperty(int depth)
    {
        if (depth > kMaxDepth)
            Fail("nesting too deep");
        const unsigned char type = U8();
        const unsigned char flags = U8();
        // Only 0 and 1 are valid flags, and 1 (array) only on a node.
        if (flags > 1 || (flags && type != PROPERTY_NODE))
            Fail("bad flags");
        const std::string name = Blob();
        switch (type) {
        case PROPERTY_STRING:
            return Property(name, Blob());
        case PROPERTY_BOOL: {
            const unsigned char b = U8();
            if (b > 1)
                Fail("bad boolean");
            return Property(name, b == 1);
        }
        case PROPERTY_INT64:
            return Property(name, static_cast<long long>(U64()));
        case PROPERTY_DOUBLE: {
            const std::uint64_t bits = U64();
            double d;
            std::memcpy(&d, &bits, sizeof d);
            return Property(name, d);
        }
        case PROPERTY_RATIONAL: {
            const long long num = static_cast<long long>(U64());
            const long long den = static_cast<long long>(U64());
            // Same rule as the text reader: only a positive denominator and a numerator other than
            // the smallest long long are accepted.
            if (den <= 0 || num == std::numeric_limits<long long>::min())
                Fail("bad rational");
            return Property(name, Property::Rational(num, den));
        }
        case PROPERTY_BYTES: {
            const std::string b = Blob();
            return Property(name, Property::Bytes(b.begin(), b.end()));
        }
        case PROPERTY_NODE: {
            Property node(name);
            if (flags)
                node.SetArrayType();
            // e.g. with 20 bytes left at most 2 children can fit (type 1 + flags 1 + name length 4
            // + bool 1 = 7 bytes each), so a count of 3 fails before the loop allocates anything.
            const std::uint32_t count = U32();
            // The smallest child takes 7 bytes; a larger count cannot be real.
            if (count > Remaining() / 7)
                Fail("child count beyond the data");
            for (std::uint32_t i = 0; i < count; ++i)
                node.Add(ReadProperty(depth + 1));
            return node;
        }
        default:
            Fail("unknown property type " + std::to_string(type));
        }
    }

    const std::string& m_data;
    std::size_t m_pos = 0;
};

} // namespace

bool HasBinaryMagic(const std::string& data)
{
    // Data shorter than four bytes compares unequal and so is not taken as binary.
    return data.compare(0, sizeof kMagic, kMagic, sizeof kMagic) == 0;
}

void WriteBinaryDocument(std::string& out, const Property& root)
{
    // Appends to out without clearing it.
    out.append(kMagic, sizeof kMagic);
    out.push_back(static_cast<char>(kVersion));
    WriteBinary(out, root);
}

Property ReadBinaryDocument(const std::string& data)
{
    BinaryReader reader(data);
    return reader.ReadDocument();
}

} // namespace PropertyForms
} // namespace Core
} // namespace Zolvex
