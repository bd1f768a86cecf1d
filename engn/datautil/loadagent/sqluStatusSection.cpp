// The status section's members.
#include "sqluStatusSection.h"

// Adds flags, then number, to the list; a nonzero code from the first skips the second.
int sqluStatusSection::iAddPart1(sqluSectionEntryList* list) {
    if (const int rc = addTriplet(list, sizeof flags, &flags); rc != 0) return rc;
    return addTriplet(list, sizeof number, &number);
}
