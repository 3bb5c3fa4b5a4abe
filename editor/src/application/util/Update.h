#pragma once

// Update checks through the application layer, which only reads the update
// feed and tells the user; nothing is downloaded or run.

class QWidget;

namespace Update {

// Arms the one automatic check for the window when it is switched on and there
// is an update feed: it runs when the application asks for it, and not at all
// once the window is gone.
void autoCheck(QWidget* window);
// Whether there is an update feed to ask; without one the check is not offered.
bool available();
// The user's check, at once.
void check(QWidget* window);

} // namespace Update
