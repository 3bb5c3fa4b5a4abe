// The text (JSON) form of a property tree (see PropertySerializer.cpp).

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

// ---------------------------------------------------------------- text

const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Encodes three bytes at a time into four characters of kBase64, then pads the tail: one byte left
// gives two characters and "==", two bytes left give three and "=". E.g. 5 bytes: one full group
// at i = 0, then i = 3 leaves two bytes, 8 characters in all.
std::string Base64(const Property::Bytes& b)
{
    std::string out;
    std::size_t i = 0;
    for (; i + 2 < b.size(); i += 3) {
        // Each byte is promoted to int before shifting, so the 24 bits fit without loss.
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
    // Only whole groups of four are accepted; an empty string decodes to no bytes.
    if (s.size() % 4 != 0)
        return false;
    out.clear();
    for (std::size_t i = 0; i < s.size(); i += 4) {
        unsigned v = 0;
        int pad = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = s[i + k];
            // A zero byte is caught before strchr, which would otherwise match the table's
            // terminator.
            const char* at = c ? std::strchr(kBase64, c) : nullptr;
            // '=' counts only as the third or fourth character of the last group; anywhere else it
            // is not in the table and fails below.
            if (c == '=' && k >= 2 && i + 4 == s.size()) {
                ++pad;
                // Padding still shifts, so the decoded bytes keep their places in v.
                v <<= 6;
                continue;
            }
            // Once padding has begun, only more padding may follow in the group.
            if (!at || pad)
                return false;
            v = (v << 6) | static_cast<unsigned>(at - kBase64);
        }
        out.push_back(static_cast<std::uint8_t>(v >> 16));
        // Two pads leave one byte, one pad two bytes, no pad three.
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
    // A leading '@' is doubled so a child name cannot be taken for a marker such as "@bytes"; the
    // reader's UnescapeKey removes one again.
    Quote(out, !name.empty() && name[0] == '@' ? "@" + name : name);
}

template <class N>
void PutNumber(std::string& out, N v)
{
    char buf[64];
    // to_chars writes the shortest form that reads back to the same value; 64 bytes hold any long
    // long or double it produces.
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
            // Searches only the text just written; e.g. 2.0 comes out as "2" and gets ".0", while
            // 1e+20 already has an 'e' and is kept.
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
    // An empty node is written on one line; the reader turns "{}" back into an empty node and "[]"
    // into an empty array.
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
            // Unnamed elements are written bare; a named one needs the @named wrapper because an
            // array element has no key. The wrapped name goes through Quote, not QuoteKey, and the
            // reader takes it without unescaping.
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
    // The closing bracket goes on its own line at the parent's indentation.
    out += '\n';
    Indent(out, depth);
    out += p.IsArray() ? ']' : '}';
}

class JsonReader
{
public:
    // Holds a reference to the text, which must outlive the reader; a three-byte prefix matching
    // the one below is skipped before parsing.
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
        // The root's name is the single member's key, unescaped like any child name.
        const std::string name = UnescapeKey(ReadString());
        SkipSpace();
        Expect(':');
        Property root = ReadValue(name, 1, false);
        SkipSpace();
        // Exactly one member: a comma after the root fails here.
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
    // Returns '\0' at the end, so a comparison with an expected character simply fails there.
    char Peek() const { return m_pos < m_text.size() ? m_text[m_pos] : '\0'; }
    bool AtEnd() const { return m_pos >= m_text.size(); }
    void SkipSpace()
    {
        while (!AtEnd() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\n' || Peek() == '\r'))
            ++m_pos;
    }
    void Expect(char c)
    {
        // A text that ends early and a wrong character get different messages.
        if (AtEnd())
            Fail(std::string("text ends where '") + c + "' is expected");
        if (Peek() != c)
            Fail(std::string("'") + c + "' expected");
        ++m_pos;
    }
    bool Literal(const char* word)
    {
        const std::size_t n = std::strlen(word);
        // Advances only on a full match; nothing is consumed otherwise.
        if (m_text.compare(m_pos, n, word) != 0)
            return false;
        m_pos += n;
        return true;
    }

    std::string UnescapeKey(const std::string& key)
    {
        // e.g. "@@x" gives the child name "@x"; a key with one leading '@', "@" alone included,
        // fails here.
        if (key.size() >= 2 && key[0] == '@' && key[1] == '@')
            return key.substr(1);
        if (!key.empty() && key[0] == '@')
            Fail("unknown marker '" + key + "'");
        return key;
    }

    unsigned Hex4()
    {
        // Checked before the loop so it never reads past the end.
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

    // e.g. cp 0xE9 is below 0x800, so it becomes two bytes: 0xC0 | 3 = 0xC3 and 0x80 | 0x29 =
    // 0xA9.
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
            // Raw control characters must be escaped, as JSON requires.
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
                // A low surrogate may only follow a high one.
                if (cp >= 0xDC00 && cp <= 0xDFFF)
                    Fail("unpaired surrogate");
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    if (!Literal("\\u"))
                        Fail("unpaired surrogate");
                    const unsigned low = Hex4();
                    if (low < 0xDC00 || low > 0xDFFF)
                        Fail("unpaired surrogate");
                    // e.g. 0xD83D followed by 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 =
                    // 0x1F600.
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

    // Used only for the members of @rational: takes an optional minus and digits, and from_chars
    // refuses an empty run, a lone '-' or a value beyond 64 bits.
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
        // e.g. "01" fails, while "0", "0.5" and "-0" pass this check.
        if (Peek() == '0' && m_pos + 1 < m_text.size() && m_text[m_pos + 1] >= '0' && m_text[m_pos + 1] <= '9')
            Fail("leading zero in a number");
        bool isDouble = false;
        // The scan only marks where the number ends; its form is checked by from_chars and the
        // tests below. A '-' is taken only after a '.', 'e', 'E' or '+' has made it a double, as
        // in 1e-5.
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
            // e.g. 99999999999999999999 overflows long long and falls through to be read as a
            // double.
            if (r.ec != std::errc::result_out_of_range)
                Fail("bad number");
            // An integer beyond 64 bits reads as the nearest double.
        }
        double d = 0;
        const std::from_chars_result r = std::from_chars(first, last, d);
        // The whole run must parse and end in a digit: "1.", "1e" and "1e+" are refused, and
        // "1.2.3" stops parsing early and fails the ptr check.
        if (r.ptr != last || (r.ec != std::errc() && r.ec != std::errc::result_out_of_range) || last[-1] == '.' ||
            !(last[-1] >= '0' && last[-1] <= '9'))
            Fail("bad number");
        // Values outside what a double can represent are refused rather than rounded.
        if (r.ec == std::errc::result_out_of_range)
            Fail("number out of range");
        return Property(name, d);
    }

    // The single-member objects that carry values JSON cannot hold.
    Property ReadMarked(const std::string& name, const std::string& marker, int depth, bool inArray)
    {
        // Called with the marker key already read; reads the colon and the value here and the
        // closing brace at the end, so a marker object holds exactly one member.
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
            // @named is accepted only directly inside an array; anywhere else it reaches the
            // unknown-marker failure.
            Expect('{');
            SkipSpace();
            // The inner name is taken as written, without UnescapeKey, matching the writer's use
            // of Quote.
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
        // Checked on entry, so no value deeper than kMaxDepth is ever parsed.
        if (depth > kMaxDepth)
            Fail("nesting too deep");
        SkipSpace();
        if (AtEnd())
            Fail("text ends where a value is expected");
        const char c = Peek();
        if (c == '"')
            return Property(name, ReadString());
        // true and false are matched as words; a character glued to them is left for the caller,
        // whose next Expect fails on it.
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
                // Array elements have no name of their own and sit one level deeper.
                node.Add(ReadValue(std::string(), depth + 1, true));
                SkipSpace();
                // A trailing comma is refused: the next element then finds ']' and fails as a
                // number.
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
                // Only the first key can open a marker; a single-'@' key later on fails in
                // UnescapeKey.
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
        // null has no Property counterpart, so it is refused by name rather than as a bad number.
        if (c == 'n' && Literal("null"))
            Fail("null values are not supported");
        return ReadNumber(name);
    }

    const std::string& m_text;
    std::size_t m_pos = 0;
};

} // namespace

void WriteTextDocument(std::string& out, const Property& root)
{
    // The root member is indented by four spaces and its value written at depth 1, so its children
    // start at eight spaces.
    out += "{\n    ";
    QuoteKey(out, root.GetName());
    out += ": ";
    WriteText(out, root, 1);
    out += "\n}\n";
}

Property ReadTextDocument(const std::string& data)
{
    JsonReader reader(data);
    return reader.ReadDocument();
}

} // namespace PropertyForms
} // namespace Core
} // namespace Zolvex
