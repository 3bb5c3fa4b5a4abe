#pragma once

// View<T>::SetterChain: an edit of one record, written field by field and
// handed to the view in one call when the chain goes.
//
// A change chain (from View<T>::change) edits its own copy of an existing
// record and commits through doChange; an add chain fills a record that is
// new to the view and commits through doAdd. Copying or moving a chain hands
// the duty to commit over to the new chain, so a chain can be opened in one
// function, filled, returned by value and filled further by the caller: the
// edit reaches the view exactly once, when the last chain goes.

#include "Message/View.h"

namespace Message {

template <class T>
class View<T>::SetterChain
{
public:
    // An add chain over `record` (null: a new default record, which the
    // chain never frees: the commit hands it to the view and its owner).
    SetterChain(View* view, T* record, bool own);
    SetterChain(const SetterChain& other);
    SetterChain(SetterChain&& other);
    SetterChain& operator=(const SetterChain&) = delete;

    // Commits once, also while an exception unwinds; an exception from the
    // commit itself ends the program.
    ~SetterChain();

    // The record that receives the wanted values.
    T* operator->() const { return edited; }
    T& operator*() const { return *edited; }
    T* record() const { return edited; }

    bool isActive() const { return active; }

protected:
    View* view;
    mutable bool active;
    bool own;
    const T* target;
    T* edited;
    T copy;

private:
    friend class View;

    // A change chain over an existing record.
    SetterChain(View* view, const T* target);
};

// Out of the class, so that an extern record type is compiled once.
template <class T>
View<T>::SetterChain::SetterChain(View* view, T* record, bool own)
    : view(view)
    , active(true)
    , own(own)
    , target(nullptr)
    , edited(record ? record : new T())
    , copy()
{
}

template <class T>
View<T>::SetterChain::SetterChain(const SetterChain& other)
    : view(other.view)
    , active(other.active)
    , own(other.own)
    , target(other.target)
    , edited(other.edited == &other.copy ? &copy : other.edited)
    , copy(other.copy)
{
    other.active = false;
}

template <class T>
View<T>::SetterChain::SetterChain(SetterChain&& other)
    : view(other.view)
    , active(other.active)
    , own(other.own)
    , target(other.target)
    , edited(other.edited == &other.copy ? &copy : other.edited)
    , copy(std::move(other.copy))
{
    other.active = false;
}

template <class T>
View<T>::SetterChain::~SetterChain()
{
    if (!active)
        return;
    active = false;
    if (target)
        view->doChange(target, edited);
    else
        view->doAdd(edited, own);
}

template <class T>
View<T>::SetterChain::SetterChain(View* view, const T* target)
    : view(view)
    , active(true)
    , own(false)
    , target(target)
    , edited(&copy)
    , copy(*target)
{
}

template <class T>
typename View<T>::SetterChain View<T>::change(const T* p)
{
    if (!p && !records.empty())
        p = records.begin()->first;
    // With no record to edit the chain would hand its own copy, which dies
    // with it, to the view as a new record.
    if (!p)
        throw Zolvex::AddStack("Message::View::change: the view knows no record to change");
    return SetterChain(this, p);
}

} // namespace Message
