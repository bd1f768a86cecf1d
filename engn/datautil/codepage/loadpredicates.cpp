// Two questions of the load's control logic.
#include "ctllayout.h"
#include "sqlucodepage.h"

// The control file's states name the build phase: bit 31 set, bit 32 clear.
extern "C" int sqlulCtlPhaseIsBuild(const uint8_t* controlImage) {
    return controlImage && sqlulCtlTestBit(controlImage, 31) && !sqlulCtlTestBit(controlImage, 32);
}

// The table's load information names an index object (the one a shadow
// index object is set up for).
extern "C" int sqlulHasIndexes(uint16_t indexObjectId) { return indexObjectId != 0; }
