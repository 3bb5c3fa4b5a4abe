/*
 * Formats the parts of a serialized record as one line of log text, and holds the log's single
 * serializer, whose resolver lasts across calls so that each record's fields are printed only
 * once.
 */
#include "Message/Logger.h"

#include <cstdint>

namespace Message {
namespace Logger {

std::string Formatter::hash(long long value)
{
    if (value == 0)
        return "NULL";
    std::uint32_t h = 0xDEADBABEu;
    for (int pass = 0; pass < 4; ++pass) {
        // The value is read as unsigned, so the shift fills with zeros and the loop ends for
        // negative values too; each step folds in one hex digit.
        for (std::uint64_t v = static_cast<std::uint64_t>(value); v != 0; v >>= 4) {
            std::uint32_t d = static_cast<std::uint32_t>(v & 0xF);
            std::uint32_t t = h >> 28;
            h = ((h ^ (t ^ d)) << 4) | t;
        }
    }
    std::string letters(4, 'A');
    for (int i = 0; i < 4; ++i)
        letters[i] = static_cast<char>('A' + ((h >> (24 - 8 * i)) & 0xF));
    return letters;
}

void Formatter::write(Details::Serializer::ObjectId const& id)
{
    *stream << " #" << hash(id);
}

void Formatter::write(Details::Serializer::Type const& type)
{
    *stream << " <" << type.value << ">";
}

void Formatter::write(Details::Serializer::Name const& name)
{
    *stream << " " << name.value << ":";
}

void Formatter::write(bool const& value)
{
    *stream << (value ? "Y" : "N");
}

void Formatter::write(::Types::String const* text)
{
    *stream << " :";
    if (text == nullptr) {
        *stream << "<NULL>";
        return;
    }
    // The printed text ends at the first NUL byte of the UTF-8 form, if it has one.
    QByteArray utf8 = text->toUtf8();
    *stream << std::string(utf8.constData(), qstrnlen(utf8.constData(), utf8.size()));
}

Serializer<Formatter>& serializer()
{
    // Built on first use and kept for the run, so every dump shares one resolver.
    static Serializer<Formatter> s;
    return s;
}

} // namespace Logger
} // namespace Message
