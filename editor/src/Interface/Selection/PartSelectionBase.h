#pragma once

// The part selection of the editor's panels: the storyboard selects, the
// edit panel follows. Include the story records before using it.

#include "Selection/PartSelection.h"

namespace Story {
struct Part;
}

typedef Selection::PartSelection<Story::Part> PartSelectionBase;
