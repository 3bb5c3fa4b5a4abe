// While it lives, no program on the computer can open a link: there is no
// xdg-open on PATH, or (given an exit status) one that says nothing opened
// the address. BROWSER is unset. Both come back however the test ends.
#pragma once

#include "stand_in_opener.h"

class NoBrowser : public StandInOpener
{
public:
    explicit NoBrowser(int openerExitStatus = kMissing) : StandInOpener(openerExitStatus) {}
};
