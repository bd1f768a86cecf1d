// The section-info block's blanks and copy.
#include "sqluSectionInfo.h"

#include <string.h>

namespace {

// A length read from another block, within the field it describes.
int16_t within(int16_t length, size_t field) {
    return length < 0 ? 0 : size_t(length) > field ? int16_t(field) : length;
}

}  // namespace

void sqluSectionInfo::blankMembers() {
    for (sqluSectionInfoEntry& e : entries) {
        memset(e.qualifier, ' ', sizeof e.qualifier);
        memset(e.name, ' ', sizeof e.name);
        memset(e.value, ' ', sizeof e.value);
        e.qualifierLength = e.nameLength = e.number = 0;
    }
}

void sqluSectionInfo::copyMembers(const sqluSectionInfo* source) {
    blankMembers();
    if (!source) return;
    for (int i = 0; i < SQLU_SECTION_INFO_ENTRIES; ++i) {
        const sqluSectionInfoEntry& s = source->entries[i];
        sqluSectionInfoEntry& e = entries[i];
        e.qualifierLength = within(s.qualifierLength, sizeof e.qualifier);
        e.nameLength = within(s.nameLength, sizeof e.name);
        memcpy(e.qualifier, s.qualifier, size_t(e.qualifierLength));
        memcpy(e.name, s.name, size_t(e.nameLength));
        e.number = s.number;
        memcpy(e.value, s.value, sizeof e.value);
    }
}
