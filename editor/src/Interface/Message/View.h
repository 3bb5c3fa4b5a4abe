#pragma once

// Message::View<T>: how a component owns or follows the records of type T.
//
// The owner side answers the requests (Add, Change, Remove) about the records
// this view owns and announces their fate (Added, Changed, Removed); the
// observer side follows the records this view knows and sends the requests.
// Each side, and each side's Adder, is an agent of its own that borrows the
// name of the object holding the view. The record map tells, per known
// record, whether the view owns it (the value is the record) or only
// observes it (null). Records are never copied into or freed by the view.
//
// The object holding the view builds the shared agent with its name: write
// `: Message::Details::Agent("Name")` in the most derived class.

#include "Message/Details.h"
#include "Message/Levels.h"
#include "Message/Publisher.h"
#include "Message/Receiver.h"
#include "Message/Subscriber.h"
#include "Message/Types.h"

#include <Zolvex/Exception>

#include <map>
#include <set>
#include <utility>

namespace Message {

// Exchanges every data member of two records; each keeps its address and
// identity. A record type with a cheaper or different exchange provides a
// swap(T&, T&) found beside it.
template <class T>
void exchangeStates(T& a, T& b)
{
    using std::swap;
    swap(a, b);
}

template <class T>
class View : protected virtual Details::Agent
{
public:
    typedef std::map<const T*, T*> Records;

    class SetterChain;

    class Observer : public ::Message::Subscriber<Types::Added<T>, Types::Changed<T>, Types::Removed<T>>,
                     public ::Message::Publisher<Types::Add<T>, Types::Change<T>, Types::Remove<T>>
    {
    public:
        // Takes up records this side does not follow yet, once subscribed to
        // every record.
        class Adder : public ::Message::Subscriber<Types::Added<T>>
        {
        public:
            explicit Adder(View& view)
                : Details::Agent(view.sharedAgent())
                , view(view)
            {
            }
            ~Adder() { Details::Subscriber<T>::unsubscribe(nullptr); }
            Adder(const Adder&) = delete;
            Adder& operator=(const Adder&) = delete;

            void followEvery() { Details::Subscriber<T>::subscribe(nullptr); }
            bool followsEvery() const { return Details::Subscriber<T>::isSubscribed(nullptr); }
            Details::Agent* agent() { return this; }

            void notify(const Types::Added<T>& message) override
            {
                // The side heard it already: a record's subscribers come first.
                if (view.observer.follows(message.object))
                    return;
                view.notify(message);
            }

        private:
            View& view;
        };

        explicit Observer(View& view)
            : Details::Agent(view.sharedAgent())
            , adder(view)
            , view(view)
        {
        }
        Observer(const Observer&) = delete;
        Observer& operator=(const Observer&) = delete;

        void follow(const T* record) { Details::Subscriber<T>::subscribe(record); }
        void leave(const T* record) { Details::Subscriber<T>::unsubscribe(record); }
        bool follows(const T* record) const { return Details::Subscriber<T>::isSubscribed(record); }
        const std::set<const T*>& subscriptions() const { return Details::Subscriber<T>::subscriptions(); }
        Details::Agent* agent() { return this; }

        void notify(const Types::Added<T>& message) override { view.notify(message); }
        void notify(const Types::Changed<T>& message) override
        {
            view.changed(message.object, message.old);
            view.changed(message.object, message.old, message.object);
        }
        void notify(const Types::Removed<T>& message) override { view.notify(message); }

        Adder adder;

    private:
        View& view;
    };

    class Owner : public ::Message::Subscriber<Types::Add<T>, Types::Change<T>, Types::Remove<T>>,
                  public ::Message::Publisher<Types::Added<T>, Types::Changed<T>, Types::Removed<T>>
    {
    public:
        // Takes the add requests about records this side does not own yet,
        // once subscribed to every record.
        class Adder : public ::Message::Subscriber<Types::Add<T>>
        {
        public:
            explicit Adder(View& view)
                : Details::Agent(view.sharedAgent())
                , view(view)
            {
            }
            ~Adder() { Details::Subscriber<T>::unsubscribe(nullptr); }
            Adder(const Adder&) = delete;
            Adder& operator=(const Adder&) = delete;

            void followEvery() { Details::Subscriber<T>::subscribe(nullptr); }
            bool followsEvery() const { return Details::Subscriber<T>::isSubscribed(nullptr); }
            Details::Agent* agent() { return this; }

            void notify(const Types::Add<T>& message) override
            {
                // The side answered it already: a record's subscribers come first.
                if (view.owner.follows(message.object))
                    return;
                view.addRequested(message.value);
            }

        private:
            View& view;
        };

        explicit Owner(View& view)
            : Details::Agent(view.sharedAgent())
            , adder(view)
            , view(view)
        {
        }
        Owner(const Owner&) = delete;
        Owner& operator=(const Owner&) = delete;

        void follow(const T* record) { Details::Subscriber<T>::subscribe(record); }
        void leave(const T* record) { Details::Subscriber<T>::unsubscribe(record); }
        bool follows(const T* record) const { return Details::Subscriber<T>::isSubscribed(record); }
        const std::set<const T*>& subscriptions() const { return Details::Subscriber<T>::subscriptions(); }
        Details::Agent* agent() { return this; }

        void notify(const Types::Add<T>& message) override { view.addRequested(message.value); }
        void notify(const Types::Change<T>& message) override { view.notify(message); }
        void notify(const Types::Remove<T>& message) override
        {
            // A record this view no longer owns is not ours to remove.
            if (T* owned = view.ownedRecord(message.object))
                view.removeRequested(owned);
        }

        Adder adder;

    private:
        View& view;
    };

    View(const View&) = delete;
    View& operator=(const View&) = delete;

    // Adds p: with own set this view becomes its owner and announces it;
    // without, p is offered to the owner of T records, whose answer makes p
    // known here as observed (before this returns, when an owner exists).
    void doAdd(T* p, bool own)
    {
        if (own) {
            takeOwned(p);
            return;
        }
        observer.follow(p);
        observer.publish(Types::Add<T>(p), Levels<T>::presence);
    }

    // Gives p the state that n holds. An owned p takes it here (n is left in
    // the default state) and Changed goes out; otherwise a Change request
    // carrying n goes to p's owner, and neither p nor n is written.
    void doChange(const T* p, T* n)
    {
        if (T* owned = ownedRecord(p)) {
            T old = T();
            exchangeStates(old, *owned);
            exchangeStates(*owned, *n);
            changed(p, &old);
            changed(p, &old, p);
            owner.publish(Types::Changed<T>(p, &old), changeLevel(&old, p));
            return;
        }
        observer.publish(Types::Change<T>(p, n), changeLevel(p, n));
    }

    // Removes p: an owned one is announced and let go (never deleted);
    // otherwise a Remove request goes to its owner.
    void doRemove(const T* p)
    {
        if (ownedRecord(p)) {
            const T none = T();
            owner.publish(Types::Removed<T>(p), Levels<T>::presence);
            owner.leave(p);
            changed(p, p, &none);
            removed(p);
            records.erase(p);
            return;
        }
        T* value = const_cast<T*>(p); // the request only carries it back
        observer.publish(Types::Remove<T>(p, value), Levels<T>::presence);
    }

    // Follows an existing record without any message. A record this view
    // owned is only observed afterwards, so its owner side lets it go.
    void observe(const T* p)
    {
        records[p] = nullptr;
        observer.follow(p);
        owner.leave(p);
        added(p);
        const T none = T();
        changed(p, &none, p);
    }

    // Lets go of a record, owned or observed, without any message; the
    // record itself is left alone.
    void forget(const T* p)
    {
        records.erase(p);
        observer.leave(p);
        owner.leave(p);
        const T none = T();
        changed(p, p, &none);
        removed(p);
    }

    // A chain that edits a copy of p (null: the known record with the lowest
    // address) and hands it to doChange when it goes.
    SetterChain change(const T* p);

    const Records& knownRecords() const { return records; }
    bool knows(const T* p) const { return records.count(p) != 0; }
    bool owns(const T* p) const { return ownedRecord(p) != nullptr; }

protected:
    View()
        : observer(*this)
        , owner(*this)
    {
    }

    // Lets go of every record still known, lowest address first. The
    // classes built on the view are gone by now, so only the defaults below
    // run, and no message is sent.
    ~View()
    {
        while (!records.empty())
            forget(records.begin()->first);
    }

    // Lets the owner's Adder take the add requests about every T, or the
    // observer's Adder take up every T that gets added.
    void subscribeOwnerAdder() { owner.adder.followEvery(); }
    void subscribeObserverAdder() { observer.adder.followEvery(); }

    // Hooks. The specific ones fall through to the general ones.
    virtual void added(const T*) { added(); }
    virtual void removed(const T*) { removed(); }
    virtual void changed(const T* p, const T*) { changed(p); }
    virtual void changed(const T*, const T*, const T*) {}
    virtual void added() {}
    virtual void removed() {}
    virtual void changed() {}
    virtual void changed(const T*) { changed(); }

    // The owner's answers to requests; a replacement may call these.
    virtual void addRequested(T* p) { takeOwned(p); }

    // n holds the wanted state and ends with p's former state.
    virtual void changeRequested(T* p, T* n)
    {
        exchangeStates(*p, *n);
        changed(p, n);
        changed(p, n, p);
        owner.publish(Types::Changed<T>(p, n), changeLevel(n, p));
    }

    virtual void removeRequested(T* p)
    {
        owner.publish(Types::Removed<T>(p), Levels<T>::presence);
        const T none = T();
        changed(p, p, &none);
        removed(p);
        records.erase(p);
        owner.leave(p);
    }

    Observer observer;
    Owner owner;
    Records records;

private:
    const Details::Agent& sharedAgent() const { return *this; }

    T* ownedRecord(const T* p) const
    {
        const typename Records::const_iterator it = records.find(p);
        return it == records.end() ? nullptr : it->second;
    }

    void takeOwned(T* p)
    {
        records[p] = p;
        const T none = T();
        added(p);
        changed(p, &none, p);
        owner.follow(p);
        owner.publish(Types::Added<T>(p), Levels<T>::presence);
    }

    static int changeLevel(const T* before, const T* after)
    {
        if (Levels<T>::change == Levels<T>::minorChange)
            return Levels<T>::change;
        return Types::Details::isSignificantChange(before, after) ? Levels<T>::change : Levels<T>::minorChange;
    }

    // A record that became known through an Added notice: observed from now.
    void notify(const Types::Added<T>& message)
    {
        const T* p = message.object;
        if (!observer.follows(p))
            observer.follow(p);
        records[p] = nullptr;
        const T none = T();
        added(p);
        changed(p, &none, p);
    }

    // A change request reached the owner side. The handler gets a private
    // copy of the wanted state, so the requester's record is never written.
    void notify(const Types::Change<T>& message)
    {
        T* owned = ownedRecord(message.object);
        if (!owned)
            return; // let go of since the request was sent: nothing to change
        T wanted(*message.value);
        changeRequested(owned, &wanted);
    }

    void notify(const Types::Removed<T>& message)
    {
        const T* p = message.object;
        const T none = T();
        changed(p, p, &none);
        removed(p);
        records.erase(p);
        observer.leave(p);
    }
};

} // namespace Message

#include "Message/SetterChain.h"
