#pragma once

// A selection view that follows the parts of a story: only visible parts
// are selectable, and a part's own "selected" field seeds the selection
// when the part is added or shown again. The component calls the three
// handlers from its story view; each commits before it returns.
//
// P is the part record: it has the bool fields `isVisible` and `selected`.

#include "Selection/View.h"

namespace Selection {

template <class P>
class PartSelection : public View<P>
{
public:
    virtual void onPartAdded(const P* part)
    {
        if (!part->isVisible)
            return;
        this->addSelectable(part);
        if (part->selected)
            this->select(part);
    }

    // Only showing and hiding count; the part's "selected" field alone
    // changes no selection.
    virtual void onPartChanged(const P* part, const P* old)
    {
        if (part->isVisible == old->isVisible)
            return;
        if (!part->isVisible) {
            this->removeSelectable(part);
            return;
        }
        this->addSelectable(part);
        if (part->selected)
            this->select(part);
    }

    virtual void onPartRemoved(const P* part) { this->removeSelectable(part); }

protected:
    PartSelection() = default;
};

} // namespace Selection
