// The member blocks of the partitioned load's input and output sections
// and their resets. The section classes that carry them join these.
#pragma once

#include <stdint.h>

class sqluMppLoadInput {
public:
    // Clears the 74 bytes of members and the 24 after them: 0.
    int clearMembers();
    uint8_t members[74]{};
    uint8_t more[24]{};
};

class sqluMppLoadOutput {
public:
    // Clears the 52 bytes of members: 0.
    int clearMembers();
    uint8_t members[52]{};
};
