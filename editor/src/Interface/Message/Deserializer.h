#pragma once

#include <algorithm>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "Message/Resolver.h"
#include "Message/SerializerTraits.h"

namespace Story {
class Part;
}

namespace Message {
namespace Details {
namespace Serializer {

// Objects a reader made: the caller takes them over after a read, and may
// free them all at once.
class Allocations
{
public:
    typedef void (*Destroy)(void*);

    void add(void* object, Destroy destroy) { items.emplace_back(object, destroy); }
    std::size_t size() const { return items.size(); }
    bool contains(void const* object) const
    {
        return std::any_of(items.begin(), items.end(),
                           [object](auto const& i) { return i.first == object; });
    }
    void append(Allocations&& other)
    {
        items.insert(items.end(), other.items.begin(), other.items.end());
        other.items.clear();
    }
    // Takes object out of the list: someone else frees it from now on.
    bool release(void const* object)
    {
        auto it = std::find_if(items.begin(), items.end(), [object](auto const& i) { return i.first == object; });
        if (it == items.end())
            return false;
        items.erase(it);
        return true;
    }
    void destroyAll()
    {
        while (!items.empty()) {
            auto item = items.back();
            items.pop_back();
            item.second(item.first);
        }
    }

private:
    std::vector<std::pair<void*, Destroy>> items;
};

} // namespace Serializer
} // namespace Details

// Reads back an object graph that Serializer<State::Formatter> wrote.
// Every reference read is recorded as a fix-up, filed under the id and type
// of the object it points at; when a record's embedded part turns out to
// have been read earlier as a separate object, that object is moved into
// the part and every recorded reference to it is re-pointed.
//
// The stream is outside input. A read that meets something the writer
// never produces (an id that would move or free an object this read did not
// make, an embedded part without identity, one object under two ids,
// nesting deeper than maxDepth) throws Details::Serializer::Corrupt: the
// objects of that read are freed, the caller's variable keeps its value,
// and the deserializer refuses further reads.
template<class S>
class Deserializer
{
public:
    typedef Details::Serializer::ObjectId ObjectId;
    typedef Details::Serializer::TypeId TypeId;
    typedef Details::Serializer::Resolver Resolver;
    typedef Details::Serializer::Corrupt Corrupt;

    static constexpr int maxDepth = 64;

    class Fixup
    {
    public:
        virtual ~Fixup() = default;
        // The id of the object in which the reference lies (0: none).
        virtual ObjectId objectId() const { return 0; }
        // A fix-up of the same kind for the reference stored at address.
        virtual Fixup* clone(long long address) const = 0;
        // Makes the reference point at value.
        virtual void fixup(long long value) = 0;
        // The object holding the reference now lives at address.
        virtual void relocate(long long) {}
        // Where the reference lives, inside an object the reader made (0:
        // outside any). A move re-anchors the fix-ups inside the moved object.
        virtual long long anchor() const { return 0; }
    };

    template<class D, class T>
    struct Reader;

    explicit Deserializer(S* p) : parser(p), resolver(&ownResolver), current(nullptr) {}
    ~Deserializer()
    {
        for (auto& byId : fixups)
            for (auto& byType : byId.second)
                for (Fixup* f : byType.second)
                    delete f;
        delete current;
    }
    Deserializer(Deserializer const&) = delete;
    Deserializer& operator=(Deserializer const&) = delete;

    S* parser;
    Resolver* resolver;
    Resolver ownResolver;
    std::map<ObjectId, std::map<TypeId, std::set<Fixup*>>> fixups;
    std::map<ObjectId, std::set<Fixup*>> relocations;
    Fixup* current;

    // Reads one root: true with root set, or false with root unchanged and
    // the reason in error (also when the stream ends before the root).
    template<class T>
    bool readRoot(T const*& root, std::string* error = nullptr)
    {
        T const* saved = root;
        root = nullptr;
        try {
            Reader<Deserializer, T>::fill(this, root);
            // No root chunk at all: the stream is empty or cut short. A null
            // root the writer stored is a chunk of its own.
            if (root == nullptr && lastMissing)
                throw Corrupt("the stream ends before its root");
            Reader<Deserializer, T>::tofix(this, root);
            return true;
        } catch (Corrupt const& e) {
            root = saved;
            if (error)
                *error = e.what();
            return false;
        }
    }

    // The objects made by the successful reads so far; they are the
    // caller's, this only hands over the list.
    Details::Serializer::Allocations takeAllocations()
    {
        Details::Serializer::Allocations out;
        out.append(std::move(kept));
        return out;
    }

    // What a record's serialize member calls.

    void type(char const* name) { parser->read(Details::Serializer::Type(name)); }

    template<class V>
    void field(char const* name, V& value)
    {
        parser->read(Details::Serializer::Name(name));
        readValue(value);
    }

    template<class B>
    void base(B* part)
    {
        readInPlace(part);
    }

private:
    template<class V>
    void readValue(V& v)
    {
        using namespace Details::Serializer;
        if constexpr (RecordPointer<V>::value) {
            typedef typename RecordPointer<V>::Record T;
            v = nullptr;
            Reader<Deserializer, T>::fill(this, v);
            Reader<Deserializer, T>::tofix(this, v);
        } else if constexpr (Collection<V>::value) {
            Reader<Deserializer, typename Collection<V>::Element>::load(this, v);
        } else if constexpr (std::is_same<V, std::deque<std::string>>::value) {
            Reader<Deserializer, std::string>::load(this, v);
        } else if constexpr (isRecord<V>) {
            readInPlace(&v);
        } else if constexpr (std::is_same<V, ::Types::String const*>::value
                             || std::is_same<V, ::Types::Image const*>::value
                             || std::is_same<V, std::string>::value) {
            parser->read(v);
        } else {
            parser->chunkStart();
            parser->chunkRead(v);
            parser->chunkEnd();
        }
    }

    // A base part or value member: read into the part itself, or, when it
    // was read before as a separate object, moved there.
    template<class B>
    void readInPlace(B* part)
    {
        B const* variable = part;
        Reader<Deserializer, B>::fill(this, variable);
        if (variable == nullptr) {
            if (lastMissing)
                return; // absent from the stream: the part keeps its values
            throw Corrupt("embedded record without identity");
        }
        Reader<Deserializer, B>::fixup(this, variable, part);
    }

    struct Made
    {
        TypeId type;
        void (*destroy)(Deserializer*, void*);
        void (*free)(void*);
    };

    template<class T>
    T* make()
    {
        T* object;
        if constexpr (std::is_same<T, Story::Part>::value)
            parser->obtainImpl(object);
        else
            object = new T();
        made.emplace(Details::Serializer::addressOf<T>(object),
                     Made{Details::Serializer::typeOf<T>(), &destroyMade<T>, &freeObject<T>});
        order.push_back(Details::Serializer::addressOf<T>(object));
        return object;
    }

    template<class T>
    static void freeObject(void* p)
    {
        delete static_cast<T*>(p);
    }

    template<class T>
    static void destroyMade(Deserializer* d, void* p)
    {
        if constexpr (std::is_same<T, Story::Part>::value)
            d->parser->parts.removeAll(static_cast<T*>(p));
        delete static_cast<T*>(p);
    }

    static void* toVoid(long long a) { return reinterpret_cast<void*>(static_cast<std::intptr_t>(a)); }

    // Runs one step of a read; the outermost step commits what the read
    // made, or on failure frees it and poisons this deserializer.
    template<class F, class R>
    void guarded(F&& step, R&& restore)
    {
        if (failed)
            throw Corrupt("reader unusable after a failed read");
        if (depth >= maxDepth)
            throw Corrupt("records nested too deep");
        bool outermost = depth == 0;
        ++depth;
        try {
            step();
        } catch (...) {
            --depth;
            if (outermost) {
                rollback();
                restore();
            }
            throw;
        }
        --depth;
        if (outermost)
            commit();
    }

    void commit()
    {
        for (long long a : order) {
            auto m = made.find(a);
            if (m != made.end())
                kept.add(toVoid(a), m->second.free);
        }
        made.clear();
        order.clear();
    }

    void rollback()
    {
        failed = true;
        for (auto a = order.rbegin(); a != order.rend(); ++a) {
            auto m = made.find(*a);
            if (m != made.end())
                m->second.destroy(this, toVoid(*a));
        }
        made.clear();
        order.clear();
    }

    void file(ObjectId id, TypeId type, Fixup* f)
    {
        fixups[id][type].insert(f);
        if (f->objectId() != 0)
            relocations[f->objectId()].insert(f);
        if (f->anchor() != 0)
            anchored.emplace(f->anchor(), f);
    }

    // The T that this read made at from, no longer being filled, and known
    // as id: the only kind of object a move may take apart.
    template<class T>
    void checkMovable(T const* from, ObjectId id) const
    {
        using namespace Details::Serializer;
        auto m = made.find(addressOf(from));
        if (id == 0 || m == made.end() || m->second.type != typeOf<T>() || filling.count(addressOf(from))
            || resolver->template find<T>(id) != from)
            throw Corrupt("record identity does not match the records read");
    }

    // After an object moved from [from, from + size) to to: what lay inside
    // it is found at the same offset from to.
    void moved(ObjectId id, long long from, long long size, long long to)
    {
        auto begin = anchored.lower_bound(from);
        auto end = anchored.lower_bound(from + size);
        std::vector<std::pair<long long, Fixup*>> inside(begin, end);
        anchored.erase(begin, end);
        for (auto& i : inside) {
            i.second->relocate(to + (i.first - from));
            anchored.emplace(i.second->anchor(), i.second);
        }
        auto o = resolver->objects.find(id);
        if (o != resolver->objects.end())
            for (auto& entry : o->second)
                if (entry.second >= from && entry.second < from + size)
                    entry.second += to - from;
    }

    template<class T>
    void freeMoved(T const* from)
    {
        long long a = Details::Serializer::addressOf(from);
        made.erase(a);
        order.erase(std::remove(order.begin(), order.end(), a), order.end());
        delete const_cast<T*>(from);
    }

    // Checks an in-place part against what is known of its object.
    template<class T>
    void checkIdentity(T const* part, ObjectId id) const
    {
        auto b = resolver->bases.find(Details::Serializer::baseOf(part));
        if (b != resolver->bases.end() && b->second != id)
            throw Corrupt("one record under two ids");
    }

    std::map<long long, Made> made;   // by this read, by address
    std::vector<long long> order;     // in making order
    std::set<long long> filling;      // objects whose members are being read
    std::multimap<long long, Fixup*> anchored;
    Details::Serializer::Allocations kept;
    int depth = 0;
    bool failed = false;
    bool lastMissing = false;

    // Installs a fix-up context for the duration of a scope.
    class Context
    {
    public:
        Context(Deserializer* d, Fixup* f) : d(d), saved(d->current) { d->current = f; }
        ~Context()
        {
            delete d->current;
            d->current = saved;
        }

    private:
        Deserializer* d;
        Fixup* saved;
    };

    class Filling
    {
    public:
        Filling(Deserializer* d, long long a) : d(d), a(a) { d->filling.insert(a); }
        ~Filling() { d->filling.erase(a); }

    private:
        Deserializer* d;
        long long a;
    };

public:
    // The readers of one record type T.
    template<class D, class T>
    struct Reader
    {
        static void fill(D* d, T const*& p)
        {
            d->guarded([&] { fillImpl(d, p); }, [&p, saved = p] { p = saved; });
        }

        static void tofix(D* d, T const*& p)
        {
            static SimpleFixup simpleFixup;
            ObjectId id = d->resolver->template resolve<T>(p);
            long long slot = Details::Serializer::addressOf(&p);
            Fixup* f = d->current ? d->current->clone(slot) : simpleFixup.clone(slot);
            d->file(id, Details::Serializer::typeOf<T>(), f);
        }

        static void fixup(D* d, T const* from, T const* to)
        {
            using namespace Details::Serializer;
            if (from == to)
                return;
            ObjectId id = d->resolver->template resolve<T>(from);
            d->checkMovable(from, id);
            for (Fixup* f : d->fixups[id][typeOf<T>()])
                f->fixup(addressOf(to));
            d->resolver->template replace<T>(from, to);
            T* target = const_cast<T*>(to);
            T* source = const_cast<T*>(from);
            T temporary(*target);
            *target = *source;
            *source = temporary;
            d->moved(id, addressOf(from), static_cast<long long>(sizeof(T)), addressOf(to));
            d->freeMoved(from);
        }

        static Fixup* fixupForMembers(ObjectId id, long long address) { return new MemberFixup(id, address, 0); }

    private:
        static void fillImpl(D* d, T const*& p)
        {
            using namespace Details::Serializer;
            d->parser->chunkStart();
            bool missing = d->parser->missing();
            int marker = 0;
            long long id = 0;
            d->parser->chunkRead(marker);
            d->parser->chunkRead(id);
            if (id == 0) {
                p = nullptr;
                d->lastMissing = missing;
            } else {
                if (p != nullptr)
                    d->checkIdentity(p, id);
                if (T const* known = d->resolver->template find<T>(id)) {
                    p = known;
                } else {
                    T* object = p ? const_cast<T*>(p) : d->template make<T>();
                    p = object;
                    d->resolver->remember(baseOf(object), id, typeOf<T>(), addressOf(object));
                    Context context(d, fixupForMembers(id, addressOf(object)));
                    Filling filling(d, addressOf(object));
                    object->serialize(*d);
                }
                d->lastMissing = false;
            }
            d->parser->chunkEnd();
        }

        class SimpleFixup : public Fixup
        {
        public:
            explicit SimpleFixup(long long s = 0) : slot(s) {}
            Fixup* clone(long long address) const override { return new SimpleFixup(address); }
            void fixup(long long value) override
            {
                *reinterpret_cast<T const**>(toVoid(slot)) = Details::Serializer::fromAddress<T>(value);
            }

        private:
            long long slot;
        };

        class MemberFixup : public Fixup
        {
        public:
            MemberFixup(ObjectId id, long long a, long long o) : ownerId(id), objectAddress(a), offset(o) {}
            ObjectId objectId() const override { return ownerId; }
            Fixup* clone(long long address) const override
            {
                return new MemberFixup(ownerId, objectAddress, address - objectAddress);
            }
            void fixup(long long value) override
            {
                *reinterpret_cast<T const**>(toVoid(objectAddress + offset)) = Details::Serializer::fromAddress<T>(value);
            }
            void relocate(long long address) override { objectAddress = address; }
            long long anchor() const override { return objectAddress; }

        private:
            ObjectId ownerId;
            long long objectAddress;
            long long offset;
        };
    };

    // The readers of collections of T const*.
    template<class D, class T>
    struct Reader<D, T const*>
    {
        static void load(D* d, std::set<T const*>& c)
        {
            d->guarded([&] { loadImpl(d, c, fixupForSets(c, nullptr)); }, [] {});
        }

        static void load(D* d, std::deque<T const*>& c)
        {
            d->guarded([&] { loadImpl(d, c, fixupForDeqs2(c, nullptr)); }, [] {});
        }

        static Fixup* fixupForSets(std::set<T const*>& c, Details::Serializer::Base const*)
        {
            return new SetFixup(&c, nullptr);
        }

        static Fixup* fixupForDeqs2(std::deque<T const*>& c, Details::Serializer::Base const*)
        {
            return new DeqFixup(&c, nullptr);
        }

    private:
        template<class C>
        static void loadImpl(D* d, C& c, Fixup* context)
        {
            Context guard(d, context);
            d->parser->chunkStart();
            int count = 0;
            d->parser->chunkRead(count);
            // The count is only a claim: elements end with the chunk's body.
            for (int i = 0; i < count && !d->parser->exhausted(); ++i) {
                T const* element = nullptr;
                Reader<D, T>::fill(d, element);
                if (element == nullptr)
                    continue;
                Reader<D, T>::tofix(d, element);
                insert(c, element);
            }
            d->parser->chunkEnd();
        }

        static void insert(std::set<T const*>& c, T const* e) { c.insert(e); }
        static void insert(std::deque<T const*>& c, T const* e) { c.push_back(e); }

        class SetFixup : public Fixup
        {
        public:
            SetFixup(std::set<T const*>* c, T const* v) : collection(c), value(v) {}
            Fixup* clone(long long address) const override
            {
                return new SetFixup(collection, *reinterpret_cast<T const**>(toVoid(address)));
            }
            void fixup(long long v) override
            {
                collection->erase(value);
                collection->insert(Details::Serializer::fromAddress<T>(v));
            }
            void relocate(long long address) override
            {
                collection = reinterpret_cast<std::set<T const*>*>(toVoid(address));
            }
            long long anchor() const override { return Details::Serializer::addressOf(collection); }

        private:
            std::set<T const*>* collection;
            T const* value;
        };

        class DeqFixup : public Fixup
        {
        public:
            DeqFixup(std::deque<T const*>* c, T const* v) : collection(c), value(v) {}
            Fixup* clone(long long address) const override
            {
                return new DeqFixup(collection, *reinterpret_cast<T const**>(toVoid(address)));
            }
            void fixup(long long v) override
            {
                std::replace(collection->begin(), collection->end(), value, Details::Serializer::fromAddress<T>(v));
            }
            void relocate(long long address) override
            {
                collection = reinterpret_cast<std::deque<T const*>*>(toVoid(address));
            }
            long long anchor() const override { return Details::Serializer::addressOf(collection); }

        private:
            std::deque<T const*>* collection;
            T const* value;
        };
    };

    // The reader of a deque of strings; strings get no fix-ups.
    template<class D>
    struct Reader<D, std::string>
    {
        static void load(D* d, std::deque<std::string>& c)
        {
            d->guarded([&] { loadImpl(d, c); }, [] {});
        }

    private:
        static void loadImpl(D* d, std::deque<std::string>& c)
        {
            Context guard(d, nullptr);
            d->parser->chunkStart();
            int count = 0;
            d->parser->chunkRead(count);
            for (int i = 0; i < count && !d->parser->exhausted(); ++i) {
                std::string s;
                d->parser->read(s);
                c.push_back(s);
            }
            d->parser->chunkEnd();
        }
    };
};

} // namespace Message
