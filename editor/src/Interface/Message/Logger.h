#pragma once

#include <ostream>
#include <string>
#include <type_traits>

#include <boost/intrusive_ptr.hpp>

#include "Message/Serializer.h"
#include "Interface/Types.h"

namespace Message {
namespace Logger {

// Writes the one-line text dump of records for the message log.
class Formatter
{
public:
    static constexpr bool chunked = false;

    explicit Formatter(std::ostream* s = nullptr) : stream(s) {}

    std::ostream* stream;

    // The 4-letter display form of an id or address ("NULL" for 0).
    static std::string hash(long long value);

    void write(Details::Serializer::ObjectId const& id);
    void write(Details::Serializer::Type const& type);
    void write(Details::Serializer::Name const& name);
    void write(bool const& value);
    void write(::Types::String const* text);

    // An untyped address or an image, shown by its display form.
    template<class X>
    void write(X const* p)
    {
        *stream << " ?" << hash(static_cast<long long>(reinterpret_cast<std::intptr_t>(p)));
    }

    template<class X>
    void write(X const& value)
    {
        if constexpr (std::is_same<X, bool>::value)
            write(static_cast<bool const&>(value));
        else if constexpr (std::is_enum<X>::value)
            *stream << " " << static_cast<typename std::underlying_type<X>::type>(value);
        else if constexpr (std::is_pointer<X>::value)
            *stream << " " << static_cast<void const*>(value);
        else if constexpr (IsIntrusive<X>::value)
            *stream << " " << static_cast<void const*>(value.get());
        else
            *stream << " " << value;
    }

private:
    template<class X>
    struct IsIntrusive : std::false_type {};
    template<class X>
    struct IsIntrusive<boost::intrusive_ptr<X>> : std::true_type {};
};

// The one serializer of the log. Its resolver lives for the whole run, so a
// record is printed in full only the first time a dump reaches it.
Serializer<Formatter>& serializer();

// Dumps a record in full (its fields even if printed before) onto os.
template<class P>
void fullDump(std::ostream& os, P const& p)
{
    static_assert(std::is_pointer<P>::value, "fullDump takes a record pointer");
    typedef typename std::remove_cv<typename std::remove_pointer<P>::type>::type T;
    Serializer<Formatter>& s = serializer();
    s.resolver->template forget<T>(p);
    Formatter f(&os);
    s.formatter = &f;
    Serializer<Formatter>::Writer<Serializer<Formatter>, T>::save(&s, p, p);
    s.formatter = nullptr;
}

// Dumps a record as the log last knows it: in full the first time, later
// as its identity only.
template<class T>
void referenceDump(std::ostream& os, T const* p)
{
    Serializer<Formatter>& s = serializer();
    Formatter f(&os);
    s.formatter = &f;
    s.save(p);
    s.formatter = nullptr;
}

} // namespace Logger
} // namespace Message
