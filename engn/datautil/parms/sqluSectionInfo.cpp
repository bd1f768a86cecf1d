// The section info: blanks, copies, the groups of a request with their
// code-page conversion, and its transfer.
#include "sqluSectionInfo.h"

#include <string.h>

#include "kvtnumbers.h"
#include "parmutil.h"
#include "sqlocp.h"
#include "sqlucodepage.h"
#include "sqluRequestBlock.h"
#include "sqluint.h"

namespace {

// Fills five groups of blank-padded texts and values from a request or from another block, and
// transfers them as whole arrays. Group g has the same index in each array, and texts A and B have
// their used lengths beside them because the fields carry no terminator. Triplets that are absent
// leave their fields untouched, so blankMembers belongs before setFromRequest. The arrays have
// fixed sizes, so a single transfer part is enough, and iAfterPart1 checks the received lengths.
constexpr int kGroups = SQLU_SECTION_INFO_ENTRIES;

// A length read from another block, within the field it describes.
int16_t within(int16_t length, size_t field) {
    // For a field of 30, a length of 40 becomes 30, -2 becomes 0 and 12 stays 12. The sign test
    // comes first because a negative value cast to size_t would be huge.
    return length < 0 ? 0 : size_t(length) > field ? int16_t(field) : length;
}

// At most `field` bytes of the triplet into a blank-padded field.
int16_t copyInto(char* field, size_t width, const sqle_kvtra_triplet* t) {
    memset(field, ' ', width);
    // Longer text is cut without an error: 12 bytes into a field of 8 keep the first 8, while 5
    // bytes leave three blanks behind them.
    const size_t n = t->length < width ? t->length : width;
    memcpy(field, t->data, n);
    return int16_t(n);
}

// The triplet's text converted into the field: its length is the room the
// conversion used. 0, or the status of a conversion error (the sqlca set).
int convertInto(char* field, size_t width, const sqle_kvtra_triplet* t, uint32_t from, uint32_t to,
                int16_t* length, sqlca* ca) {
    memset(field, ' ', width);
    const char* source = static_cast<const char*>(t->data);
    SQLO_CPCV_OUTPUT out{};
    out.target = field;
    // The conversion lowers `room` as it writes, and the length is derived from what is left:
    // width 30 with 18 left gives 12.
    out.room = width;
    const int rc = sqlocpcv(&source, t->length, from, to, 0, &out, nullptr);
    if (const int status =
            sqluReqCodepageError(from, to, width, t->data, t->length, "sqluCSection::iSetOneFromTriplet", rc, ca))
        return status;
    *length = int16_t(width - out.room);
    return 0;
}

}  // namespace

void sqluSectionInfo::blankMembers() {
    memset(textA, ' ', sizeof textA);
    memset(textB, ' ', sizeof textB);
    memset(textC, ' ', sizeof textC);
    memset(value, 0, sizeof value);
    memset(lengthA, 0, sizeof lengthA);
    memset(lengthB, 0, sizeof lengthB);
}

// Blanking comes before copying, so `source` must not be this same object: its texts would be gone
// before they were read.
void sqluSectionInfo::copyMembers(const sqluSectionInfo* source) {
    blankMembers();
    if (!source) return;
    for (int g = 0; g < kGroups; ++g) {
        lengthA[g] = within(source->lengthA[g], SQLU_SECTION_INFO_A);
        lengthB[g] = within(source->lengthB[g], SQLU_SECTION_INFO_B);
        memcpy(textA[g], source->textA[g], size_t(lengthA[g]));
        memcpy(textB[g], source->textB[g], size_t(lengthB[g]));
        // Texts C have no length of their own, so the full field is copied with its padding.
        memcpy(textC[g], source->textC[g], SQLU_SECTION_INFO_C);
        value[g] = source->value[g];
    }
}

int sqluSectionInfo::setFromRequest(uint32_t base, const sqle_kvtra* request, uint32_t codePage1,
                                    uint32_t codePage2, struct sqlca* ca) {
    for (int g = 0; g < kGroups; ++g) {
        // Four consecutive triplets a group: group 2 uses 90 to 93, and the last group ends at
        // 101.
        const uint32_t first = 82 + 4 * uint32_t(g);
        if (const int rc = iSetOneFromTriplet(first, first + 1, first + 2, first + 3, base, g, codePage1, codePage2,
                                              request, ca))
            return rc;
    }
    return 0;
}

// A conversion failure returns at once, leaving the group's later fields and the groups after it
// unread, while what was already set stays.
int sqluSectionInfo::iSetOneFromTriplet(uint32_t tA, uint32_t tB, uint32_t tC, uint32_t tValue, uint32_t base,
                                        int g, uint32_t codePage1, uint32_t codePage2, const sqle_kvtra* request,
                                        struct sqlca* ca) {
    const sqle_kvtra_triplet* a = sqluRequestParm(request, base, tA);
    const sqle_kvtra_triplet* b = sqluRequestParm(request, base, tB);
    // With equal code pages the bytes are copied directly, which cuts long text instead of going
    // through the conversion's error handling.
    if (codePage1 == codePage2) {
        if (a) lengthA[g] = copyInto(textA[g], SQLU_SECTION_INFO_A, a);
        if (b) lengthB[g] = copyInto(textB[g], SQLU_SECTION_INFO_B, b);
    } else {
        if (a)
            if (const int rc = convertInto(textA[g], SQLU_SECTION_INFO_A, a, codePage1, codePage2, &lengthA[g], ca))
                return rc;
        if (b)
            if (const int rc = convertInto(textB[g], SQLU_SECTION_INFO_B, b, codePage1, codePage2, &lengthB[g], ca))
                return rc;
    }
    // Texts C are copied without conversion even when the code pages differ.
    if (const sqle_kvtra_triplet* c = sqluRequestParm(request, base, tC)) (void)copyInto(textC[g], SQLU_SECTION_INFO_C, c);
    (void)sqluParmValue(request, base, tValue, &value[g], 2);
    return 0;
}

// Whole arrays travel, 40 bytes for texts A and 150 for texts B. Lengths of B go before those of
// A, and both ends must keep this order.
int sqluSectionInfo::iAddPart1(sqluSectionEntryList* l) {
    if (const int rc = addTriplet(l, sizeof textA, textA)) return rc;
    if (const int rc = addTriplet(l, sizeof textB, textB)) return rc;
    if (const int rc = addTriplet(l, sizeof textC, textC)) return rc;
    if (const int rc = addTriplet(l, sizeof value, value)) return rc;
    if (const int rc = addTriplet(l, sizeof lengthB, lengthB)) return rc;
    return addTriplet(l, sizeof lengthA, lengthA);
}

// Refuses a received length that `within` would change, so 0 to 8 passes for A and 0 to 30 for B.
// copyMembers cuts such a length instead.
int sqluSectionInfo::iAfterPart1(uint32_t flags) {
    if (flags & SQLU_CHANNEL_SEND) return 0;
    // Received lengths describe their fields.
    for (int g = 0; g < kGroups; ++g)
        if (lengthA[g] != within(lengthA[g], SQLU_SECTION_INFO_A) || lengthB[g] != within(lengthB[g], SQLU_SECTION_INFO_B))
            return SQLU_SQLCODE_BAD_PARAMETER;
    return 0;
}
