// The instruments of the show's music, each synthesised in code.
#pragma once
#include "xm_writer.h"

#include <vector>

namespace assetgen {

// Instrument numbers as the patterns use them (1-based, in list order).
enum Instrument {
    iKick = 1, iSnare, iClosedHat, iOpenHat, iCrash, iTom, iRiser,
    iBass, iPad, iPluck, iLead, iBassInverted,
    iShaker, iSub, iBell, iBrightPad, iSubInverted, iLeadUnison, iTomInverted
};

// All instruments, in the order of their numbers.
std::vector<XmInstrument> instruments();

}  // namespace assetgen
