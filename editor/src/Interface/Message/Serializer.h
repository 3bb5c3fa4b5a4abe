/*
 * Walks an object graph and writes it through a formatter S, as log text or as file chunks
 * depending on S::chunked. The write member sorts each field value by its type and hands it to a
 * Writer specialization: single records, collections of pointers, log-only maps, or string deques.
 * The object Writer asks the resolver whether the record is already known. A new record is
 * registered and its fields are written by its serialize member; a known one is written as its id
 * only. formatter must be set before any save.
 */
#pragma once

#include <deque>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <type_traits>

#include "Message/Resolver.h"
#include "Message/SerializerTraits.h"

namespace Message {

// Writes an object graph through a formatter S: every object's fields once,
// every later mention of it as its id. S is either the text formatter of the
// message log (S::chunked false) or the chunk writer of project files
// (S::chunked true).
template<class S>
class Serializer
{
public:
    typedef Details::Serializer::Resolver Resolver;

    S* formatter;
    // Points at ownResolver unless a caller points it elsewhere; entries stay until forgotten, so
    // one serializer prints each record in full only once.
    Resolver* resolver;
    Resolver ownResolver;

    Serializer() : formatter(nullptr), resolver(&ownResolver) {}
    explicit Serializer(S* f) : formatter(f), resolver(&ownResolver) {}
    Serializer(Serializer const&) = delete;
    Serializer& operator=(Serializer const&) = delete;

    // Object writer: X is the record type.
    template<class Self, class X>
    struct Writer
    {
        // The third parameter takes the same pointer again, so a call compiles only if X converts
        // to Serializable<X>; its value is not used.
        static void save(Self* s, X const* p, Serializable<X> const*)
        {
            using namespace Details::Serializer;
            if constexpr (S::chunked) {
                s->formatter->chunkStart();
                s->formatter->template chunkWrite<int>(0);
            } else {
                *s->formatter->stream << " {";
            }
            // Returns 0 for a null p and for a record not yet known as an X.
            ObjectId id = s->resolver->template resolve<X>(p);
            // A null record comes out as id 0, which the log formatter shows as " { #NULL }".
            if (p == nullptr || id != 0) {
                writeId(s, id);
            } else {
                // Registered before its fields, so a reference back to it
                // from inside comes out bare and cycles end.
                id = static_cast<ObjectId>(reinterpret_cast<std::intptr_t>(baseOf(p)));
                // The id is the address of the shared Base, so a record and its base parts get one
                // id, each registered under its own pointer type.
                s->resolver->remember(baseOf(p), id, typeOf<X>(), addressOf(p));
                writeId(s, id);
                // Writers only read; serialize is one member for both directions.
                const_cast<X*>(p)->serialize(*s);
            }
            if constexpr (S::chunked)
                s->formatter->chunkEnd();
            else
                *s->formatter->stream << " }";
        }

    private:
        static void writeId(Self* s, Details::Serializer::ObjectId id)
        {
            if constexpr (S::chunked)
                s->formatter->template chunkWrite<long long>(id);
            else
                s->formatter->write(id);
        }
    };

    // Collection writers: X is the element type.
    template<class Self, class E>
    struct Writer<Self, E const*>
    {
        static void save(Self* s, std::set<E const*> const& c) { list(s, c); }
        static void save(Self* s, std::deque<E const*> const& c) { list(s, c); }

        // Log only: a map of addresses or of strings.
        template<class V>
        static void save(Self* s, std::map<E const*, V> const& m)
        {
            static_assert(!S::chunked, "maps are written to the log only");
            *s->formatter->stream << " {";
            for (auto const& entry : m) {
                // Untyped keys are shown by their display form (" ?XXXX"), and their values go
                // through the void-pointer collection or map writer.
                if constexpr (std::is_same<E, void>::value) {
                    s->formatter->template write<int>(static_cast<int const*>(entry.first));
                    Writer<Self, void const*>::save(s, entry.second);
                } else {
                    // A key that is a ::Types::String pointer is written as its text; any other
                    // key is written as its address form.
                    s->formatter->write(entry.first);
                    s->formatter->write(entry.second);
                }
            }
            *s->formatter->stream << " }";
        }

    private:
        template<class C>
        static void list(Self* s, C const& c)
        {
            if constexpr (S::chunked) {
                // In chunked output, each element is written by the object Writer, so it is either
                // stored in full or referenced by its id.
                static_assert(Details::Serializer::isRecord<E>, "only records are stored in collections");
                s->formatter->chunkStart();
                s->formatter->template chunkWrite<int>(static_cast<int>(c.size()));
                for (E const* e : c)
                    Writer<Self, E>::save(s, e, e);
                s->formatter->chunkEnd();
            } else {
                *s->formatter->stream << " [";
                for (E const* e : c) {
                    if constexpr (std::is_void<E>::value)
                        s->formatter->template write<int>(static_cast<int const*>(e));
                    else
                        Writer<Self, E>::save(s, e, e);
                }
                *s->formatter->stream << " ]";
            }
        }
    };

    template<class Self>
    struct Writer<Self, std::string>
    {
        static void save(Self* s, std::deque<std::string> const& c)
        {
            if constexpr (S::chunked) {
                s->formatter->chunkStart();
                s->formatter->template chunkWrite<int>(static_cast<int>(c.size()));
                for (std::string const& e : c)
                    s->formatter->write(e);
                s->formatter->chunkEnd();
            } else {
                *s->formatter->stream << " [";
                // The explicit template argument picks the generic value overload, which writes a
                // space and then the string.
                for (std::string const& e : c)
                    s->formatter->template write<std::string>(e);
                *s->formatter->stream << " ]";
            }
        }
    };

    // Writes one top object (a project's story, a kept part or file, a dump).
    template<class T>
    void save(T const* p)
    {
        Writer<Serializer, T>::save(this, p, p);
    }

    // What a record's serialize member calls.

    void type(char const* name) { formatter->write(Details::Serializer::Type(name)); }

    template<class V>
    void field(char const* name, V const& value)
    {
        formatter->write(Details::Serializer::Name(name));
        write(value);
    }

    // A serializable base part, written without a name.
    template<class B>
    void base(B const* part)
    {
        // Resolved under B's own type, so a base part whose derived record is already registered
        // is still written in full, under the same id.
        Writer<Serializer, B>::save(this, part, part);
    }

    template<class V>
    void write(V const& v)
    {
        using namespace Details::Serializer;
        // Checked before the other branches so that record pointers become references.
        // ::Types::Image pointers are not counted as record pointers and reach their own branch
        // further down.
        if constexpr (RecordPointer<V>::value) {
            typedef typename RecordPointer<V>::Record T;
            Writer<Serializer, T>::save(this, v, v);
        } else if constexpr (Collection<V>::value) {
            Writer<Serializer, typename Collection<V>::Element>::save(this, v);
        } else if constexpr (Map<V>::value) {
            Writer<Serializer, typename Map<V>::Key>::save(this, v);
        } else if constexpr (std::is_same<V, std::deque<std::string>>::value) {
            Writer<Serializer, std::string>::save(this, v);
        } else if constexpr (isRecord<V>) {
            // A record held by value is written through its address, like a pointer member.
            Writer<Serializer, V>::save(this, &v, &v);
        } else if constexpr (std::is_same<V, ::Types::String const*>::value) {
            formatter->write(v);
        } else if constexpr (std::is_same<V, ::Types::Image const*>::value) {
            // In the log an image is shown only by the display form of its address.
            if constexpr (S::chunked)
                formatter->write(v);
            else
                formatter->template write<::Types::Image>(v);
        } else if constexpr (S::chunked) {
            if constexpr (std::is_same<V, std::string>::value) {
                formatter->write(v);
            } else {
                // Any other chunked value goes in a chunk of its own.
                formatter->chunkStart();
                formatter->template chunkWrite<V>(v);
                formatter->chunkEnd();
            }
        } else {
            // The explicit V picks the generic value writer: a bool shows as Y or N, an enum as
            // its underlying number.
            formatter->template write<V>(v);
        }
    }
};

} // namespace Message
