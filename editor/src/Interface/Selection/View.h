#pragma once

// Selection::View<P>: the selection of records of P (the story parts)
// shared by every view of one group. The selection is held as connections
// from each selected record to the group, so the Connection::Synchronizer
// writes a selection made in one view into the records of all the others;
// each view turns the changes of its own record into selection callbacks.
//
// The most derived class names the agent, which the view shares with the
// component's other views; the view's connection record goes through an
// agent of its own under the same name.

#include "Connection/View.h"
#include "Message/Details.h"

#include <map>
#include <set>

namespace Selection {

// Identified by its address only.
struct Group
{
};

template <class P>
struct Object
{
    // Disjoint; together they are `selectable`.
    std::set<const P*> selected;
    std::set<const P*> unselected;
    std::set<const P*> selectable;
};

template <class P>
class View : protected virtual Message::Details::Agent
{
public:
    typedef Connection::View<P, Group> ConnectionView;
    typedef typename ConnectionView::Chain Chain;
    typedef Selection::Object<P> Object;

    // A chain over the selection record that knows the view's group: insert
    // the group into a part's set to select the part, erase it to deselect.
    class SelectionChain : public Chain
    {
    public:
        SelectionChain(Chain&& chain, const Group* group)
            : Chain(std::move(chain))
            , group(group)
        {
        }

        const Group* group;
    };

    // The group every selection view of the editor uses; it lives for the
    // whole run.
    static const Group* defaultGroup()
    {
        static const Group group{};
        return &group;
    }

    SelectionChain change() { return SelectionChain(impl.change(), group); }

    SelectionChain addSelectable(const P* part)
    {
        SelectionChain chain = change();
        chain->connections[part];
        return chain;
    }

    // Makes the part selectable too, when it was not.
    SelectionChain select(const P* part)
    {
        SelectionChain chain = change();
        chain->connections[part].insert(chain.group);
        return chain;
    }

    SelectionChain removeSelectable(const P* part)
    {
        SelectionChain chain = change();
        chain->removeSource(part);
        return chain;
    }

protected:
    View()
        : group(defaultGroup())
        , state()
        , impl(*this)
    {
    }

    View(const View&) = delete;
    View& operator=(const View&) = delete;

    // By default reports the difference: parts that became selectable,
    // parts that left the selection, parts that joined it, parts no longer
    // selectable (each pass in ascending address order), then
    // selectionChanged once, also when nothing differed.
    virtual void changed(const Object* now, const Object* before)
    {
        enum
        {
            selectableNow = 1,
            selectableBefore = 2,
            selectedNow = 16,
            selectedBefore = 32
        };
        std::map<const P*, int> flags;
        for (const P* part : now->selectable)
            flags[part] |= selectableNow;
        for (const P* part : before->selectable)
            flags[part] |= selectableBefore;
        for (const P* part : now->selected)
            flags[part] |= selectedNow;
        for (const P* part : before->selected)
            flags[part] |= selectedBefore;

        const int selectableFlags = selectableNow | selectableBefore;
        const int selectedFlags = selectedNow | selectedBefore;
        for (const auto& entry : flags)
            if ((entry.second & selectableFlags) == selectableNow)
                selectableAdded(entry.first);
        for (const auto& entry : flags)
            if ((entry.second & selectedFlags) == selectedBefore)
                selected(entry.first, false);
        for (const auto& entry : flags)
            if ((entry.second & selectedFlags) == selectedNow)
                selected(entry.first, true);
        for (const auto& entry : flags)
            if ((entry.second & selectableFlags) == selectableBefore)
                selectableRemoved(entry.first);
        selectionChanged(nullptr);
    }

    virtual void selectableAdded(const P*) {}
    virtual void selected(const P*, bool) {}
    virtual void selectableRemoved(const P*) {}
    virtual void selectionChanged(const P*) { selectionChanged(); }
    virtual void selectionChanged() {}

    const Group* group;
    Object state;

private:
    // The connection view that holds the selection record and keeps
    // `state` up to date.
    class Impl : public ConnectionView
    {
    public:
        explicit Impl(View& view)
            : Message::Details::Agent(view.name)
            , view(view)
        {
        }

    protected:
        void changed(const typename ConnectionView::Object*, const typename ConnectionView::Object*) override
        {
            const Object before = view.state;
            this->dispatch();
            this->connectionChanged(nullptr, nullptr);
            view.changed(&view.state, &before);
        }

        void sourceAdded(const P* part) override
        {
            view.state.selectable.insert(part);
            view.state.unselected.insert(part);
        }

        void connectionAdded(const P* part, const Group* g) override
        {
            if (g != view.group)
                return;
            view.state.unselected.erase(part);
            view.state.selected.insert(part);
        }

        void connectionRemoved(const P* part, const Group* g) override
        {
            if (g != view.group)
                return;
            view.state.selected.erase(part);
            view.state.unselected.insert(part);
        }

        void sourceRemoved(const P* part) override
        {
            view.state.selectable.erase(part);
            view.state.selected.erase(part);
            view.state.unselected.erase(part);
        }

    private:
        View& view;
    };

    Impl impl;
};

} // namespace Selection
