// The status section of a partitioned load's reply: after the base
// section's fields, a flag word and a number. The empty one the media
// reader's port reply sends has the flag word 0 and the number -1.
#pragma once

#include <stdint.h>

#include "sqluCSection.h"

class sqluStatusSection final : public sqluCSection {
public:
    // The two members, the flag word first, each 4 bytes wide: 0 or the
    // first failure.
    int iAddPart1(sqluSectionEntryList* list) override;

    int32_t flags = 0;
    int32_t number = -1;
};
