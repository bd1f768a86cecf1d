// The section info of a new request: five groups of short texts and a
// value, held as parallel arrays (texts A of 8 characters, texts B of 30,
// texts C of 8, the values, the lengths of B and of A), the texts blank-
// padded. Texts A and B are converted into the database's code page.
#pragma once

#include <stdint.h>

#include "sqlca.h"
#include "sqle.h"
#include "sqluCSection.h"

#define SQLU_SECTION_INFO_ENTRIES 5
#define SQLU_SECTION_INFO_A 8
#define SQLU_SECTION_INFO_B 30
#define SQLU_SECTION_INFO_C 8

class sqluSectionInfo final : public sqluCSection {
public:
    // Qualifiers, names and values all blanks; the three numbers 0.
    void blankMembers();
    // Blanks the groups, then copies each of `source`'s (none from a null
    // source); a length past its field is cut to the field.
    void copyMembers(const sqluSectionInfo* source);
    // The groups from base + 82..101: 0 or the first group's failure.
    int setFromRequest(uint32_t base, const sqle_kvtra* request, uint32_t codePage1, uint32_t codePage2,
                       struct sqlca* ca);
    // One group from the triplets of its texts A, B, C and its value.
    int iSetOneFromTriplet(uint32_t tA, uint32_t tB, uint32_t tC, uint32_t tValue, uint32_t base, int group,
                           uint32_t codePage1, uint32_t codePage2, const sqle_kvtra* request, struct sqlca* ca);

    void iResetMembers() override { blankMembers(); }
    int iAddPart1(sqluSectionEntryList* list) override;
    int iAfterPart1(uint32_t flags) override;

    char textA[SQLU_SECTION_INFO_ENTRIES][SQLU_SECTION_INFO_A] = {};
    char textB[SQLU_SECTION_INFO_ENTRIES][SQLU_SECTION_INFO_B] = {};
    char textC[SQLU_SECTION_INFO_ENTRIES][SQLU_SECTION_INFO_C] = {};
    int16_t value[SQLU_SECTION_INFO_ENTRIES] = {};
    int16_t lengthB[SQLU_SECTION_INFO_ENTRIES] = {};
    int16_t lengthA[SQLU_SECTION_INFO_ENTRIES] = {};
};
