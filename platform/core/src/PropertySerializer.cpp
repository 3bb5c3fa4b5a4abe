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

#include "PropertyForms.h"

#include <boost/throw_exception.hpp>

namespace Zolvex {
namespace Core {

namespace PropertyForms {

void ThrowIO(const std::string& description)
{
    BOOST_THROW_EXCEPTION(IOException() << TagDescription(description) << TagCallStack(GetCallStack()));
}

} // namespace PropertyForms

namespace {

using PropertyForms::kMaxDepth;
using PropertyForms::ThrowIO;

// Nothing we store comes near this; a larger input is not ours.
const std::size_t kMaxInput = std::size_t(1) << 30;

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
    if (PropertyForms::HasBinaryMagic(data))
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
    if (text)
        PropertyForms::WriteTextDocument(data, root);
    else
        PropertyForms::WriteBinaryDocument(data, root);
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
        root = PropertyForms::ReadTextDocument(data);
    } else if (LooksLikeText(data)) {
        // Project folders may carry their settings as JSON ("project.json");
        // the binary reader takes those too.
        root = PropertyForms::ReadTextDocument(data);
    } else {
        root = PropertyForms::ReadBinaryDocument(data);
    }
}

} // namespace Core
} // namespace Zolvex
