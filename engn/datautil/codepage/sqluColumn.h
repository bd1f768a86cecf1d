// A column of the load's target table, as the catalog information keeps
// it. First slice: the code page its type has in the target table.
#pragma once

#include <stdint.h>

class sqluCodePageSection;

class sqluColumn {
public:
    // The target code page for character columns (256, 257, 260, 265) when
    // either flag is set, for DATALINK always; the target's double-byte
    // part for graphic columns (512 to 515); 0 otherwise.
    static uint32_t getCodepage(const sqluCodePageSection* section, int32_t flag1, int32_t flag2, uint16_t type);
};
