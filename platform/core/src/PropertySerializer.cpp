// Two forms of a property tree.
//
// Text (UTF-8 JSON): the document is an object with one member, the root's
// name mapped to the root. A node is an object of its children, an array
// node a JSON array (an element with a name is wrapped as
// {"@named": {"name": value}}). Strings, booleans and 64-bit integers are
// plain JSON; a double always carries a '.' or an exponent. Values JSON
// cannot hold are single-member objects with a reserved key: {"@rational":
// [num, den]}, {"@bytes": "base64"}, {"@double": "nan" | "inf" | "-inf"}.
// Child names that begin with '@' are written with one more '@'.
//
// Binary: "ZVPT", version byte 1, then the root. A property is its type byte,
// a flag byte (bit 0: array), the name (u32 length + bytes) and its value:
// string and bytes as u32 length + bytes, bool as one byte 0/1, int64 and
// double as 8 little-endian bytes (the double's bits), a rational as two
// int64, a node as u32 count + children. Nothing may follow the root. The
// binary reader also takes the text form, recognised by its opening brace.
#include <Zolvex/Core/PropertySerializer>

#include <boost/throw_exception.hpp>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace Zolvex {
namespace Core {

namespace {

// Deeper trees are refused rather than risking the stack: the root is level
// one, a child one level below its parent, in both forms. The writers refuse
// what the readers would.
const int kMaxDepth = 200;
// Nothing we store comes near this; a larger input is not ours.
const std::size_t kMaxInput = std::size_t(1) << 30;
const char kMagic[4] = {'Z', 'V', 'P', 'T'};
const unsigned char kVersion = 1;

[[noreturn]] void ThrowIO(const std::string& description)
{
    BOOST_THROW_EXCEPTION(IOException() << TagDescription(description) << TagCallStack(GetCallStack()));
}

std::string ReadAll(IDataInput& input)
{
    std::string data;
    char buffer[65536];
    while (true) {
        const std::size_t n = input.Read(buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n > sizeof buffer || data.size() + n > kMaxInput)
            ThrowIO("Property data is too large");
        data.append(buffer, n);
    }
    return data;
}

void WriteAll(IDataOutput& output, const std::string& data)
{
    if (output.Write(data.data(), data.size()) != data.size())
        ThrowIO("Cannot write property data");
    output.Flush();
}

// ---------------------------------------------------------------- binary

void PutU32(std::string& out, std::size_t v)
{
    if (v > std::numeric_limits<std::uint32_t>::max())
        ThrowIO("Property too large to serialize");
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
        PutU64(out, static_cast<std::uint64_t>(p.GetInt64()));
        break;
    case PROPERTY_DOUBLE: {
        const double d = p.GetDouble();
        std::uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        PutU64(out, bits);
        break;
    }
    case PROPERTY_RATIONAL: {
        const Property::Rational r = p.GetRational();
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
        PutU32(out, p.Count());
        for (const Property& child : p)
            WriteBinary(out, child);
        break;
    }
}

class BinaryReader
{
public:
    explicit BinaryReader(const std::string& data) : m_data(data) {}

    Property ReadDocument()
    {
        if (m_data.size() < sizeof kMagic + 1 || std::memcmp(m_data.data(), kMagic, sizeof kMagic) != 0)
            ThrowIO("Not a property file");
        m_pos = sizeof kMagic;
        if (U8() != kVersion)
            ThrowIO("Unsupported property file version");
        Property root = ReadProperty(1);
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

// ---------------------------------------------------------------- text

const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string Base64(const Property::Bytes& b)
{
    std::string out;
    std::size_t i = 0;
    for (; i + 2 < b.size(); i += 3) {
        const unsigned v = (b[i] << 16) | (b[i + 1] << 8) | b[i + 2];
        out += kBase64[v >> 18];
        out += kBase64[(v >> 12) & 63];
        out += kBase64[(v >> 6) & 63];
        out += kBase64[v & 63];
    }
    if (i + 1 == b.size()) {
        const unsigned v = b[i] << 16;
        out += kBase64[v >> 18];
        out += kBase64[(v >> 12) & 63];
        out += "==";
    } else if (i + 2 == b.size()) {
        const unsigned v = (b[i] << 16) | (b[i + 1] << 8);
        out += kBase64[v >> 18];
        out += kBase64[(v >> 12) & 63];
        out += kBase64[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

bool FromBase64(const std::string& s, Property::Bytes& out)
{
    if (s.size() % 4 != 0)
        return false;
    out.clear();
    for (std::size_t i = 0; i < s.size(); i += 4) {
        unsigned v = 0;
        int pad = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = s[i + k];
            const char* at = c ? std::strchr(kBase64, c) : nullptr;
            if (c == '=' && k >= 2 && i + 4 == s.size()) {
                ++pad;
                v <<= 6;
                continue;
            }
            if (!at || pad)
                return false;
            v = (v << 6) | static_cast<unsigned>(at - kBase64);
        }
        out.push_back(static_cast<std::uint8_t>(v >> 16));
        if (pad < 2)
            out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xff));
        if (pad < 1)
            out.push_back(static_cast<std::uint8_t>(v & 0xff));
    }
    return true;
}

void Quote(std::string& out, const std::string& s)
{
    out += '"';
    for (const char c : s) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char esc[8];
                std::snprintf(esc, sizeof esc, "\\u%04x", static_cast<unsigned char>(c));
                out += esc;
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

void QuoteKey(std::string& out, const std::string& name)
{
    Quote(out, !name.empty() && name[0] == '@' ? "@" + name : name);
}

template <class N>
void PutNumber(std::string& out, N v)
{
    char buf[64];
    const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

void Indent(std::string& out, int depth) { out.append(static_cast<std::size_t>(depth) * 4, ' '); }

void WriteText(std::string& out, const Property& p, int depth)
{
    switch (p.GetType()) {
    case PROPERTY_STRING:
        Quote(out, p.GetString());
        return;
    case PROPERTY_BOOL:
        out += p.GetBool() ? "true" : "false";
        return;
    case PROPERTY_INT64:
        PutNumber(out, p.GetInt64());
        return;
    case PROPERTY_DOUBLE: {
        const double d = p.GetDouble();
        if (std::isnan(d)) {
            out += "{\"@double\": \"nan\"}";
        } else if (std::isinf(d)) {
            out += d > 0 ? "{\"@double\": \"inf\"}" : "{\"@double\": \"-inf\"}";
        } else {
            const std::size_t start = out.size();
            PutNumber(out, d);
            if (out.find_first_of(".e", start) == std::string::npos)
                out += ".0";
        }
        return;
    }
    case PROPERTY_RATIONAL: {
        const Property::Rational r = p.GetRational();
        out += "{\"@rational\": [";
        PutNumber(out, r.numerator());
        out += ", ";
        PutNumber(out, r.denominator());
        out += "]}";
        return;
    }
    case PROPERTY_BYTES:
        out += "{\"@bytes\": ";
        Quote(out, Base64(p.GetBytes()));
        out += '}';
        return;
    case PROPERTY_NODE:
        break;
    }
    if (p.Count() == 0) {
        out += p.IsArray() ? "[]" : "{}";
        return;
    }
    out += p.IsArray() ? '[' : '{';
    bool first = true;
    for (const Property& child : p) {
        out += first ? "\n" : ",\n";
        first = false;
        Indent(out, depth + 1);
        if (p.IsArray()) {
            if (child.GetName().empty()) {
                WriteText(out, child, depth + 1);
            } else {
                out += "{\"@named\": {";
                Quote(out, child.GetName());
                out += ": ";
                WriteText(out, child, depth + 1);
                out += "}}";
            }
        } else {
            QuoteKey(out, child.GetName());
            out += ": ";
            WriteText(out, child, depth + 1);
        }
    }
    out += '\n';
    Indent(out, depth);
    out += p.IsArray() ? ']' : '}';
}

class JsonReader
{
public:
    explicit JsonReader(const std::string& text) : m_text(text)
    {
        if (m_text.compare(0, 3, "\xEF\xBB\xBF") == 0)
            m_pos = 3;
    }

    Property ReadDocument()
    {
        SkipSpace();
        Expect('{');
        SkipSpace();
        if (Peek() != '"')
            Fail("the document must hold one root member");
        const std::string name = UnescapeKey(ReadString());
        SkipSpace();
        Expect(':');
        Property root = ReadValue(name, 1, false);
        SkipSpace();
        Expect('}');
        SkipSpace();
        if (m_pos != m_text.size())
            Fail("unexpected text after the document");
        return root;
    }

private:
    [[noreturn]] void Fail(const std::string& what) const
    {
        ThrowIO("Malformed property text at byte " + std::to_string(m_pos) + ": " + what);
    }
    char Peek() const { return m_pos < m_text.size() ? m_text[m_pos] : '\0'; }
    bool AtEnd() const { return m_pos >= m_text.size(); }
    void SkipSpace()
    {
        while (!AtEnd() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\n' || Peek() == '\r'))
            ++m_pos;
    }
    void Expect(char c)
    {
        if (AtEnd())
            Fail(std::string("text ends where '") + c + "' is expected");
        if (Peek() != c)
            Fail(std::string("'") + c + "' expected");
        ++m_pos;
    }
    bool Literal(const char* word)
    {
        const std::size_t n = std::strlen(word);
        if (m_text.compare(m_pos, n, word) != 0)
            return false;
        m_pos += n;
        return true;
    }

    std::string UnescapeKey(const std::string& key)
    {
        if (key.size() >= 2 && key[0] == '@' && key[1] == '@')
            return key.substr(1);
        if (!key.empty() && key[0] == '@')
            Fail("unknown marker '" + key + "'");
        return key;
    }

    unsigned Hex4()
    {
        if (m_text.size() - m_pos < 4)
            Fail("text ends inside an escape");
        unsigned v = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = m_text[m_pos++];
            v <<= 4;
            if (c >= '0' && c <= '9')
                v |= static_cast<unsigned>(c - '0');
            else if (c >= 'a' && c <= 'f')
                v |= static_cast<unsigned>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                v |= static_cast<unsigned>(c - 'A' + 10);
            else
                Fail("bad \\u escape");
        }
        return v;
    }

    static void PutUtf8(std::string& out, unsigned cp)
    {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    std::string ReadString()
    {
        Expect('"');
        std::string out;
        while (true) {
            if (AtEnd())
                Fail("text ends inside a string");
            const char c = m_text[m_pos++];
            if (c == '"')
                return out;
            if (static_cast<unsigned char>(c) < 0x20)
                Fail("control character in a string");
            if (c != '\\') {
                out += c;
                continue;
            }
            if (AtEnd())
                Fail("text ends inside an escape");
            const char e = m_text[m_pos++];
            switch (e) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                unsigned cp = Hex4();
                if (cp >= 0xDC00 && cp <= 0xDFFF)
                    Fail("unpaired surrogate");
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    if (!Literal("\\u"))
                        Fail("unpaired surrogate");
                    const unsigned low = Hex4();
                    if (low < 0xDC00 || low > 0xDFFF)
                        Fail("unpaired surrogate");
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                }
                PutUtf8(out, cp);
                break;
            }
            default:
                Fail("bad escape");
            }
        }
    }

    long long ReadInteger()
    {
        SkipSpace();
        const std::size_t start = m_pos;
        if (Peek() == '-')
            ++m_pos;
        while (!AtEnd() && Peek() >= '0' && Peek() <= '9')
            ++m_pos;
        long long v = 0;
        const std::from_chars_result r = std::from_chars(m_text.data() + start, m_text.data() + m_pos, v);
        if (r.ec != std::errc() || r.ptr != m_text.data() + m_pos)
            Fail("integer expected");
        return v;
    }

    Property ReadNumber(const std::string& name)
    {
        const std::size_t start = m_pos;
        if (Peek() == '-')
            ++m_pos;
        if (!(Peek() >= '0' && Peek() <= '9'))
            Fail("value expected");
        if (Peek() == '0' && m_pos + 1 < m_text.size() && m_text[m_pos + 1] >= '0' && m_text[m_pos + 1] <= '9')
            Fail("leading zero in a number");
        bool isDouble = false;
        while (!AtEnd()) {
            const char c = Peek();
            if (c >= '0' && c <= '9') {
            } else if (c == '.' || c == 'e' || c == 'E' || c == '+' || (c == '-' && isDouble)) {
                isDouble = true;
            } else {
                break;
            }
            ++m_pos;
        }
        const char* first = m_text.data() + start;
        const char* last = m_text.data() + m_pos;
        if (!isDouble) {
            long long v = 0;
            const std::from_chars_result r = std::from_chars(first, last, v);
            if (r.ec == std::errc() && r.ptr == last)
                return Property(name, v);
            if (r.ec != std::errc::result_out_of_range)
                Fail("bad number");
            // An integer beyond 64 bits reads as the nearest double.
        }
        double d = 0;
        const std::from_chars_result r = std::from_chars(first, last, d);
        if (r.ptr != last || (r.ec != std::errc() && r.ec != std::errc::result_out_of_range) || last[-1] == '.' ||
            !(last[-1] >= '0' && last[-1] <= '9'))
            Fail("bad number");
        if (r.ec == std::errc::result_out_of_range)
            Fail("number out of range");
        return Property(name, d);
    }

    // The single-member objects that carry values JSON cannot hold.
    Property ReadMarked(const std::string& name, const std::string& marker, int depth, bool inArray)
    {
        SkipSpace();
        Expect(':');
        SkipSpace();
        Property value;
        if (marker == "@rational") {
            Expect('[');
            const long long num = ReadInteger();
            SkipSpace();
            Expect(',');
            const long long den = ReadInteger();
            SkipSpace();
            Expect(']');
            if (den <= 0 || num == std::numeric_limits<long long>::min())
                Fail("bad rational");
            value = Property(name, Property::Rational(num, den));
        } else if (marker == "@bytes") {
            Property::Bytes bytes;
            if (Peek() != '"' || !FromBase64(ReadString(), bytes))
                Fail("bad base64 text");
            value = Property(name, bytes);
        } else if (marker == "@double") {
            if (Peek() != '"')
                Fail("bad special double");
            const std::string s = ReadString();
            if (s == "nan")
                value = Property(name, std::numeric_limits<double>::quiet_NaN());
            else if (s == "inf")
                value = Property(name, std::numeric_limits<double>::infinity());
            else if (s == "-inf")
                value = Property(name, -std::numeric_limits<double>::infinity());
            else
                Fail("bad special double");
        } else if (marker == "@named" && inArray) {
            Expect('{');
            SkipSpace();
            const std::string inner = ReadString();
            SkipSpace();
            Expect(':');
            value = ReadValue(inner, depth, false); // the wrapper is no level of its own
            SkipSpace();
            Expect('}');
        } else {
            Fail("unknown marker '" + marker + "'");
        }
        SkipSpace();
        Expect('}');
        return value;
    }

    Property ReadValue(const std::string& name, int depth, bool inArray)
    {
        if (depth > kMaxDepth)
            Fail("nesting too deep");
        SkipSpace();
        if (AtEnd())
            Fail("text ends where a value is expected");
        const char c = Peek();
        if (c == '"')
            return Property(name, ReadString());
        if (Literal("true"))
            return Property(name, true);
        if (Literal("false"))
            return Property(name, false);
        if (c == '[') {
            ++m_pos;
            Property node(name);
            node.SetArrayType();
            SkipSpace();
            if (Peek() == ']') {
                ++m_pos;
                return node;
            }
            while (true) {
                node.Add(ReadValue(std::string(), depth + 1, true));
                SkipSpace();
                if (Peek() == ',') {
                    ++m_pos;
                    continue;
                }
                Expect(']');
                return node;
            }
        }
        if (c == '{') {
            ++m_pos;
            Property node(name);
            SkipSpace();
            if (Peek() == '}') {
                ++m_pos;
                return node;
            }
            bool first = true;
            while (true) {
                SkipSpace();
                if (Peek() != '"')
                    Fail("member name expected");
                const std::string key = ReadString();
                if (first && key.size() >= 1 && key[0] == '@' && (key.size() == 1 || key[1] != '@'))
                    return ReadMarked(name, key, depth, inArray);
                first = false;
                const std::string childName = UnescapeKey(key);
                SkipSpace();
                Expect(':');
                node.Add(ReadValue(childName, depth + 1, false));
                SkipSpace();
                if (Peek() == ',') {
                    ++m_pos;
                    continue;
                }
                Expect('}');
                return node;
            }
        }
        if (c == 'n' && Literal("null"))
            Fail("null values are not supported");
        return ReadNumber(name);
    }

    const std::string& m_text;
    std::size_t m_pos = 0;
};

// Stops at the first level beyond the limit, so the check itself stays shallow.
bool DepthWithinLimit(const Property& p, int depth)
{
    if (depth > kMaxDepth)
        return false;
    if (p.GetType() == PROPERTY_NODE)
        for (const Property& child : p)
            if (!DepthWithinLimit(child, depth + 1))
                return false;
    return true;
}

bool LooksLikeText(const std::string& data)
{
    if (data.compare(0, sizeof kMagic, kMagic, sizeof kMagic) == 0)
        return false;
    std::size_t i = data.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    while (i < data.size() && (data[i] == ' ' || data[i] == '\t' || data[i] == '\n' || data[i] == '\r'))
        ++i;
    return i < data.size() && data[i] == '{';
}

} // namespace

void PropertySerializer::Serialize(const Property& root, boost::intrusive_ptr<IDataOutput> output, bool text)
{
    if (!output)
        ThrowIO("No output for property data");
    if (!DepthWithinLimit(root, 1))
        ThrowIO("Property tree is nested deeper than " + std::to_string(kMaxDepth) + " levels");
    std::string data;
    if (text) {
        data += "{\n    ";
        QuoteKey(data, root.GetName());
        data += ": ";
        WriteText(data, root, 1);
        data += "\n}\n";
    } else {
        data.append(kMagic, sizeof kMagic);
        data.push_back(static_cast<char>(kVersion));
        WriteBinary(data, root);
    }
    WriteAll(*output, data);
}

void PropertySerializer::Deserialize(Property& root, boost::intrusive_ptr<IDataInput> input, bool text)
{
    if (!input)
        ThrowIO("No input for property data");
    const std::string data = ReadAll(*input);
    if (text) {
        if (data.empty())
            ThrowIO("Malformed property text: the text is empty");
        JsonReader reader(data);
        root = reader.ReadDocument();
    } else if (LooksLikeText(data)) {
        // Project folders may carry their settings as JSON ("project.json");
        // the binary reader takes those too.
        JsonReader reader(data);
        root = reader.ReadDocument();
    } else {
        BinaryReader reader(data);
        root = reader.ReadDocument();
    }
}

} // namespace Core
} // namespace Zolvex
