// The section-info block of a partitioned load: five name entries, each a
// blank-padded qualifier and name, an 8-byte value, the two lengths and
// one more number. The section class that carries it joins this one.
#pragma once

#include <stdint.h>

#define SQLU_SECTION_INFO_ENTRIES 5

struct sqluSectionInfoEntry {
    char qualifier[8];
    char name[30];
    char value[8];
    int16_t qualifierLength;
    int16_t nameLength;
    int16_t number;
};

class sqluSectionInfo {
public:
    // Qualifiers, names and values all blanks; the three numbers 0.
    void blankMembers();
    // Blanks the entries, then copies each of `source`'s (none from a null
    // source); a length past its field is cut to the field.
    void copyMembers(const sqluSectionInfo* source);

    sqluSectionInfoEntry entries[SQLU_SECTION_INFO_ENTRIES]{};
};
