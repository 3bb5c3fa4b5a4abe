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
            explicit Adder(View& view);
            ~Adder();
            Adder(const Adder&) = delete;
            Adder& operator=(const Adder&) = delete;

            void followEvery();
            bool followsEvery() const;
            Details::Agent* agent();

            void notify(const Types::Added<T>& message) override;

        private:
            View& view;
        };

        explicit Observer(View& view);
        Observer(const Observer&) = delete;
        Observer& operator=(const Observer&) = delete;

        void follow(const T* record);
        void leave(const T* record);
        bool follows(const T* record) const;
        const std::set<const T*>& subscriptions() const;
        Details::Agent* agent();

        void notify(const Types::Added<T>& message) override;
        void notify(const Types::Changed<T>& message) override;
        void notify(const Types::Removed<T>& message) override;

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
            explicit Adder(View& view);
            ~Adder();
            Adder(const Adder&) = delete;
            Adder& operator=(const Adder&) = delete;

            void followEvery();
            bool followsEvery() const;
            Details::Agent* agent();

            void notify(const Types::Add<T>& message) override;

        private:
            View& view;
        };

        explicit Owner(View& view);
        Owner(const Owner&) = delete;
        Owner& operator=(const Owner&) = delete;

        void follow(const T* record);
        void leave(const T* record);
        bool follows(const T* record) const;
        const std::set<const T*>& subscriptions() const;
        Details::Agent* agent();

        void notify(const Types::Add<T>& message) override;
        void notify(const Types::Change<T>& message) override;
        void notify(const Types::Remove<T>& message) override;

        Adder adder;

    private:
        View& view;
    };

    View(const View&) = delete;
    View& operator=(const View&) = delete;

    // Adds p: with own set this view becomes its owner and announces it;
    // without, p is offered to the owner of T records, whose answer makes p
    // known here as observed (before this returns, when an owner exists).
    void doAdd(T* p, bool own);

    // Gives p the state that n holds. An owned p takes it here (n is left in
    // the default state) and Changed goes out; otherwise a Change request
    // carrying n goes to p's owner, and neither p nor n is written.
    void doChange(const T* p, T* n);

    // Removes p: an owned one is announced and let go (never deleted);
    // otherwise a Remove request goes to its owner.
    void doRemove(const T* p);

    // Follows an existing record without any message. A record this view
    // owned is only observed afterwards, so its owner side lets it go.
    void observe(const T* p);

    // Lets go of a record, owned or observed, without any message; the
    // record itself is left alone.
    void forget(const T* p);

    // A chain that edits a copy of p (null: the known record with the lowest
    // address) and hands it to doChange when it goes.
    SetterChain change(const T* p);

    const Records& knownRecords() const { return records; }
    bool knows(const T* p) const;
    bool owns(const T* p) const;

protected:
    View();

    // Lets go of every record still known, lowest address first. The
    // classes built on the view are gone by now, so only the defaults below
    // run, and no message is sent.
    ~View();

    // Lets the owner's Adder take the add requests about every T, or the
    // observer's Adder take up every T that gets added.
    void subscribeOwnerAdder();
    void subscribeObserverAdder();

    // Hooks. The specific ones fall through to the general ones.
    virtual void added(const T*);
    virtual void removed(const T*);
    virtual void changed(const T* p, const T*);
    virtual void changed(const T*, const T*, const T*);
    virtual void added();
    virtual void removed();
    virtual void changed();
    virtual void changed(const T*);

    // The owner's answers to requests; a replacement may call these.
    virtual void addRequested(T* p);

    // n holds the wanted state and ends with p's former state.
    virtual void changeRequested(T* p, T* n);

    virtual void removeRequested(T* p);

    Observer observer;
    Owner owner;
    Records records;

private:
    const Details::Agent& sharedAgent() const { return *this; }

    T* ownedRecord(const T* p) const;
    void takeOwned(T* p);
    static int changeLevel(const T* before, const T* after);

    // A record that became known through an Added notice: observed from now.
    void notify(const Types::Added<T>& message);

    // A change request reached the owner side. The handler gets a private
    // copy of the wanted state, so the requester's record is never written.
    void notify(const Types::Change<T>& message);

    void notify(const Types::Removed<T>& message);
};

// The members are defined out of the class, not inline, so that a record
// type declared extern (Message/Instances.h) is compiled in one place only.

template <class T>
View<T>::Observer::Adder::Adder(View& view)
    : Details::Agent(view.sharedAgent())
    , view(view)
{
}

template <class T>
View<T>::Observer::Adder::~Adder()
{
    Details::Subscriber<T>::unsubscribe(nullptr);
}

template <class T>
void View<T>::Observer::Adder::followEvery()
{
    Details::Subscriber<T>::subscribe(nullptr);
}

template <class T>
bool View<T>::Observer::Adder::followsEvery() const
{
    return Details::Subscriber<T>::isSubscribed(nullptr);
}

template <class T>
Details::Agent* View<T>::Observer::Adder::agent()
{
    return this;
}

template <class T>
void View<T>::Observer::Adder::notify(const Types::Added<T>& message)
{
    // The side heard it already: a record's subscribers come first.
    if (view.observer.follows(message.object))
        return;
    view.notify(message);
}

template <class T>
View<T>::Observer::Observer(View& view)
    : Details::Agent(view.sharedAgent())
    , adder(view)
    , view(view)
{
}

template <class T>
void View<T>::Observer::follow(const T* record)
{
    Details::Subscriber<T>::subscribe(record);
}

template <class T>
void View<T>::Observer::leave(const T* record)
{
    Details::Subscriber<T>::unsubscribe(record);
}

template <class T>
bool View<T>::Observer::follows(const T* record) const
{
    return Details::Subscriber<T>::isSubscribed(record);
}

template <class T>
const std::set<const T*>& View<T>::Observer::subscriptions() const
{
    return Details::Subscriber<T>::subscriptions();
}

template <class T>
Details::Agent* View<T>::Observer::agent()
{
    return this;
}

template <class T>
void View<T>::Observer::notify(const Types::Added<T>& message)
{
    view.notify(message);
}

template <class T>
void View<T>::Observer::notify(const Types::Changed<T>& message)
{
    view.changed(message.object, message.old);
    view.changed(message.object, message.old, message.object);
}

template <class T>
void View<T>::Observer::notify(const Types::Removed<T>& message)
{
    view.notify(message);
}

template <class T>
View<T>::Owner::Adder::Adder(View& view)
    : Details::Agent(view.sharedAgent())
    , view(view)
{
}

template <class T>
View<T>::Owner::Adder::~Adder()
{
    Details::Subscriber<T>::unsubscribe(nullptr);
}

template <class T>
void View<T>::Owner::Adder::followEvery()
{
    Details::Subscriber<T>::subscribe(nullptr);
}

template <class T>
bool View<T>::Owner::Adder::followsEvery() const
{
    return Details::Subscriber<T>::isSubscribed(nullptr);
}

template <class T>
Details::Agent* View<T>::Owner::Adder::agent()
{
    return this;
}

template <class T>
void View<T>::Owner::Adder::notify(const Types::Add<T>& message)
{
    // The side answered it already: a record's subscribers come first.
    if (view.owner.follows(message.object))
        return;
    view.addRequested(message.value);
}

template <class T>
View<T>::Owner::Owner(View& view)
    : Details::Agent(view.sharedAgent())
    , adder(view)
    , view(view)
{
}

template <class T>
void View<T>::Owner::follow(const T* record)
{
    Details::Subscriber<T>::subscribe(record);
}

template <class T>
void View<T>::Owner::leave(const T* record)
{
    Details::Subscriber<T>::unsubscribe(record);
}

template <class T>
bool View<T>::Owner::follows(const T* record) const
{
    return Details::Subscriber<T>::isSubscribed(record);
}

template <class T>
const std::set<const T*>& View<T>::Owner::subscriptions() const
{
    return Details::Subscriber<T>::subscriptions();
}

template <class T>
Details::Agent* View<T>::Owner::agent()
{
    return this;
}

template <class T>
void View<T>::Owner::notify(const Types::Add<T>& message)
{
    view.addRequested(message.value);
}

template <class T>
void View<T>::Owner::notify(const Types::Change<T>& message)
{
    view.notify(message);
}

template <class T>
void View<T>::Owner::notify(const Types::Remove<T>& message)
{
    // A record this view no longer owns is not ours to remove.
    if (T* owned = view.ownedRecord(message.object))
        view.removeRequested(owned);
}

template <class T>
void View<T>::doAdd(T* p, bool own)
{
    if (own) {
        takeOwned(p);
        return;
    }
    observer.follow(p);
    observer.publish(Types::Add<T>(p), Levels<T>::presence);
}

template <class T>
void View<T>::doChange(const T* p, T* n)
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

template <class T>
void View<T>::doRemove(const T* p)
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

template <class T>
void View<T>::observe(const T* p)
{
    records[p] = nullptr;
    observer.follow(p);
    owner.leave(p);
    added(p);
    const T none = T();
    changed(p, &none, p);
}

template <class T>
void View<T>::forget(const T* p)
{
    records.erase(p);
    observer.leave(p);
    owner.leave(p);
    const T none = T();
    changed(p, p, &none);
    removed(p);
}

template <class T>
bool View<T>::knows(const T* p) const
{
    return records.count(p) != 0;
}

template <class T>
bool View<T>::owns(const T* p) const
{
    return ownedRecord(p) != nullptr;
}

template <class T>
View<T>::View()
    : observer(*this)
    , owner(*this)
{
}

template <class T>
View<T>::~View()
{
    while (!records.empty())
        forget(records.begin()->first);
}

template <class T>
void View<T>::subscribeOwnerAdder()
{
    owner.adder.followEvery();
}

template <class T>
void View<T>::subscribeObserverAdder()
{
    observer.adder.followEvery();
}

template <class T>
void View<T>::added(const T*)
{
    added();
}

template <class T>
void View<T>::removed(const T*)
{
    removed();
}

template <class T>
void View<T>::changed(const T* p, const T*)
{
    changed(p);
}

template <class T>
void View<T>::changed(const T*, const T*, const T*)
{
}

template <class T>
void View<T>::added()
{
}

template <class T>
void View<T>::removed()
{
}

template <class T>
void View<T>::changed()
{
}

template <class T>
void View<T>::changed(const T*)
{
    changed();
}

template <class T>
void View<T>::addRequested(T* p)
{
    takeOwned(p);
}

template <class T>
void View<T>::changeRequested(T* p, T* n)
{
    exchangeStates(*p, *n);
    changed(p, n);
    changed(p, n, p);
    owner.publish(Types::Changed<T>(p, n), changeLevel(n, p));
}

template <class T>
void View<T>::removeRequested(T* p)
{
    owner.publish(Types::Removed<T>(p), Levels<T>::presence);
    const T none = T();
    changed(p, p, &none);
    removed(p);
    records.erase(p);
    owner.leave(p);
}

template <class T>
T* View<T>::ownedRecord(const T* p) const
{
    const typename Records::const_iterator it = records.find(p);
    return it == records.end() ? nullptr : it->second;
}

template <class T>
void View<T>::takeOwned(T* p)
{
    records[p] = p;
    const T none = T();
    added(p);
    changed(p, &none, p);
    owner.follow(p);
    owner.publish(Types::Added<T>(p), Levels<T>::presence);
}

template <class T>
int View<T>::changeLevel(const T* before, const T* after)
{
    if (Levels<T>::change == Levels<T>::minorChange)
        return Levels<T>::change;
    return Types::Details::isSignificantChange(before, after) ? Levels<T>::change : Levels<T>::minorChange;
}

template <class T>
void View<T>::notify(const Types::Added<T>& message)
{
    const T* p = message.object;
    if (!observer.follows(p))
        observer.follow(p);
    records[p] = nullptr;
    const T none = T();
    added(p);
    changed(p, &none, p);
}

template <class T>
void View<T>::notify(const Types::Change<T>& message)
{
    T* owned = ownedRecord(message.object);
    if (!owned)
        return; // let go of since the request was sent: nothing to change
    T wanted(*message.value);
    changeRequested(owned, &wanted);
}

template <class T>
void View<T>::notify(const Types::Removed<T>& message)
{
    const T* p = message.object;
    const T none = T();
    changed(p, p, &none);
    removed(p);
    records.erase(p);
    observer.leave(p);
}

} // namespace Message

#include "Message/SetterChain.h"
