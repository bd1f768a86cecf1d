// The three passes of the load parameter object: pass 1 its fixed members
// with the sizes of the rest, pass 2 the word array, the texts and the
// column method in the request's form, pass 3 the column data (the
// location pairs or the names). A receiver bounds every size it is sent
// before it allocates anything for it.
#include <string.h>

#include "parmutil.h"
#include "sqluLoadParms.h"

namespace {

bool sending(uint32_t flags) { return (flags & SQLU_CHANNEL_SEND) != 0; }
// Gives the size pass 1 announces for a text, four bytes more than its own length: length 10 gives
// 14. An empty text gives 4 and a null one 0, so the two stay distinct.
uint32_t textSize(const sqlchar* text) { return text ? uint32_t(text->length) + 4 : 0; }
// Sizes 1 to 3 are refused because they could not hold even the four bytes that textSize adds to
// each present text.
bool sizeFits(uint32_t size) { return size == 0 || (size >= 4 && size <= SQLU_PARMS_MAX_TEXT); }
// Compares the length that arrived inside a text with the buffer allocated for it: in 14 bytes a
// length of 10 passes and 11 does not.
bool lengthFits(const sqlchar* text, uint32_t size) { return !text || size == 0 || uint32_t(text->length) + 4 <= size; }

constexpr uint32_t kWireEntry = 8;
constexpr uint32_t kWireHeader = 4;

// Replaces what the slot holds with a zeroed block. Size 0 only frees the old one. iBeforePart2
// relies on the zeroing for the bytes it does not write.
int allocInto(SQLO_MEM_POOL pool, uint32_t size, void* slot) {
    void** p = static_cast<void**>(slot);
    sqluParmFree(p);
    if (size == 0) return 0;
    if (const int rc = sqluParmAlloc(pool, size, p, __LINE__)) return rc;
    memset(*p, 0, size);
    return 0;
}

}  // namespace

void sqluLoadParms::iResetMembers() {
    (void)iTermMembers();
    memset(shortText, 0, sizeof shortText);
    actionCode = secondCode = 0;
    memset(tempPath, 0, sizeof tempPath);
    memset(sixBytes, 0, sizeof sixBytes);
    wordCount = 0;
    fileType = 0;
    value1 = value2 = authority1 = authority2 = 0;
    insertColumnListSize = text3Size = modifierTextSize = 0;
    columnCount = 0;
    methodCode = 0;
    memset(threeWords, 0, sizeof threeWords);
    requestCount = 0;
}

// Releases the blocks but leaves the text sizes, wordCount and columnCount standing, so
// iResetMembers has to clear those itself.
int sqluLoadParms::iTermMembers() {
    sqluParmFree(&words);
    m_wordCapacity = 0;
    sqluParmFree(&modifierText);
    sqluParmFree(&insertColumnList);
    sqluParmFree(&text3);
    freeMethod();
    return 0;
}

// Only the sender derives the sizes, from what it holds now; a receiver would overwrite what it
// was sent.
int sqluLoadParms::iBeforePart1(uint32_t flags) {
    if (!sending(flags)) return 0;
    modifierTextSize = textSize(modifierText);
    insertColumnListSize = textSize(insertColumnList);
    text3Size = textSize(text3);
    columnCount = columnMethod ? columnMethod->dcolnum : 0;
    methodCode = columnMethod ? columnMethod->dcolmeth : 0;
    // Without an array the count must be 0, or pass 2 would announce wordCount * 4 bytes with no
    // data behind them.
    if (!words) wordCount = 0;
    return 0;
}

// Both directions use this one list, so the order and lengths are the format: 16 records, 313
// bytes in all. A change here has to be made on both ends.
int sqluLoadParms::iAddPart1(sqluSectionEntryList* l) {
    struct Record {
        int32_t length;
        void* at;
    } const records[] = {
        {8, shortText}, {2, &actionCode}, {2, &secondCode}, {256, tempPath}, {4, &wordCount},
        {4, &modifierTextSize}, {1, &fileType}, {4, &insertColumnListSize}, {4, &text3Size}, {6, sixBytes},
        {4, &value1}, {4, &value2}, {4, &authority1}, {4, &authority2}, {4, &columnCount}, {2, &methodCode},
    };
    for (const Record& r : records)
        if (const int rc = addTriplet(l, r.length, r.at)) return rc;
    return 0;
}

int sqluLoadParms::iPreparePart2(uint32_t) {
    // The sizes are the sender's: each bounded before it sizes a buffer.
    if (wordCount > SQLU_PARMS_MAX_WORDS || !sizeFits(modifierTextSize) || !sizeFits(insertColumnListSize) ||
        !sizeFits(text3Size) || columnCount < 0 || columnCount > SQLU_PARMS_MAX_COLUMNS)
        return SQLU_SQLCODE_BAD_PARAMETER;
    freeMethod();
    int rc = allocInto(pool(), wordCount * 4, &words);
    // The capacity follows the allocation, so after a failure it does not promise words that are
    // not there.
    m_wordCapacity = rc == 0 ? wordCount : 0;
    if (rc == 0) rc = allocInto(pool(), modifierTextSize, &modifierText);
    if (rc == 0) rc = allocInto(pool(), insertColumnListSize, &insertColumnList);
    if (rc == 0) rc = allocInto(pool(), text3Size, &text3);
    if (rc == 0 && columnCount > 0) rc = allocInto(pool(), methodWireSize(), &m_wireMethod);
    return rc;
}

// A receiver builds its own method from the code and count of pass 1; the per-column lengths are
// filled in later by iPreparePart3. A method already present is kept, and code 0 with count 0
// means there is none.
int sqluLoadParms::iAfterPart1(uint32_t flags) {
    if (sending(flags) || columnMethod || (columnCount == 0 && methodCode == 0)) return 0;
    return makeMethod(methodCode, columnCount);
}

int sqluLoadParms::iBeforePart2(uint32_t flags) {
    if (!sending(flags) || !columnMethod || columnMethod->dcolnum <= 0) return 0;
    // The method in the request's form: {method, count}, then per column
    // {16-bit length or position, 2 bytes, a zero address word}.
    if (const int rc = allocInto(pool(), methodWireSize(), &m_wireMethod)) return rc;
    memcpy(m_wireMethod, &columnMethod->dcolmeth, 2);
    memcpy(m_wireMethod + 2, &columnMethod->dcolnum, 2);
    // Only names and positions have a value per column. For other methods the entries stay zero,
    // though they still travel. Column 2 starts at 4 + 8 * 2 = 20.
    const bool entries = columnMethod->dcolmeth == SQLU_METHOD_NAMES || columnMethod->dcolmeth == SQLU_METHOD_POSITIONS;
    for (int16_t i = 0; entries && i < columnMethod->dcolnum; ++i)
        memcpy(m_wireMethod + kWireHeader + kWireEntry * uint32_t(i), &columnMethod->dcolname[i].dcolnlen, 2);
    return 0;
}

int sqluLoadParms::iAddPart2(sqluSectionEntryList* l) {
    if (const int rc = addTriplet(l, int32_t(wordCount * 4), words)) return rc;
    if (const int rc = addTriplet(l, int32_t(modifierTextSize), modifierText)) return rc;
    if (const int rc = addTriplet(l, int32_t(insertColumnListSize), insertColumnList)) return rc;
    // The method is a triplet only when there are columns. columnCount travelled in pass 1, so
    // both ends decide alike and their lists keep the same number of triplets.
    if (columnCount > 0)
        if (const int rc = addTriplet(l, int32_t(methodWireSize()), m_wireMethod)) return rc;
    return addTriplet(l, int32_t(text3Size), text3);
}

// The texts' own lengths are known only once pass 2 has delivered them, so they are checked here,
// before later code reads a text by its length.
int sqluLoadParms::iAfterPart2(uint32_t flags) {
    if (sending(flags)) return 0;
    if (!lengthFits(modifierText, modifierTextSize) || !lengthFits(insertColumnList, insertColumnListSize) ||
        !lengthFits(text3, text3Size))
        return SQLU_SQLCODE_BAD_PARAMETER;
    return 0;
}

int sqluLoadParms::iPreparePart3(uint32_t) {
    // Pass 2 brought the method in the request's form: its lengths go into
    // the receiver's own entries before they size the column data.
    if (columnMethod && columnCount > 0 && m_wireMethod) {
        int16_t method = 0, count = 0;
        memcpy(&method, m_wireMethod, 2);
        memcpy(&count, m_wireMethod + 2, 2);
        // The count must match the method built after pass 1, so that the loop below writes no
        // more entries than the method says it has.
        if (method != columnMethod->dcolmeth || count != columnMethod->dcolnum) return SQLU_SQLCODE_BAD_PARAMETER;
        const bool entries = method == SQLU_METHOD_NAMES || method == SQLU_METHOD_POSITIONS;
        for (int16_t i = 0; entries && i < count; ++i) {
            sqldcoln& e = columnMethod->dcolname[i];
            memcpy(&e.dcolnlen, m_wireMethod + kWireHeader + kWireEntry * uint32_t(i), 2);
            // A negative name length would upset the total and the offsets iAfterPart3 adds up.
            // For positions the same field holds a position, so the test is for names alone.
            if (method == SQLU_METHOD_NAMES && e.dcolnlen < 0) return SQLU_SQLCODE_BAD_PARAMETER;
        }
    }
    const uint32_t size = columnDataSize();
    if (size > SQLU_PARMS_MAX_COLUMN_DATA) return SQLU_SQLCODE_BAD_PARAMETER;
    m_columnDataSize = size;
    return allocInto(pool(), size, &columnData);
}

// Pass 3 sends one contiguous block, so the sender collects scattered data first. Nothing is
// copied when there is no data or gathered() finds it in place.
int sqluLoadParms::iBeforePart3(uint32_t flags) {
    if (!sending(flags) || !columnMethod || columnDataSize() == 0 || gathered()) return 0;
    return gatherColumnData();
}

int sqluLoadParms::gatherColumnData() {
    // The pairs or names may lie elsewhere (a conversion moved the names)
    // or have grown.
    const uint32_t size = columnDataSize();
    void* block = nullptr;
    if (const int rc = sqluParmAlloc(pool(), size, &block, __LINE__)) return rc;
    auto* data = static_cast<uint8_t*>(block);
    if (columnMethod->dcolmeth == SQLU_METHOD_LOCATIONS) {
        if (locations) memcpy(data, locations, size);
        locations = reinterpret_cast<uint16_t*>(data);
    } else {
        // Names are packed without terminators: lengths 3, 0 and 5 land at offsets 0, 3 and 3, 8
        // bytes in all. Each entry is redirected to its copy.
        uint32_t at = 0;
        for (int16_t i = 0; i < columnMethod->dcolnum; ++i) {
            sqldcoln& e = columnMethod->dcolname[i];
            const size_t n = e.dcolnlen > 0 ? size_t(e.dcolnlen) : 0;
            if (e.dcolnptr && n) memcpy(data + at, e.dcolnptr, n);
            e.dcolnptr = reinterpret_cast<char*>(data + at);
            at += uint32_t(n);
        }
    }
    // The old block goes last because the names or pairs just copied may have been lying in it.
    sqluParmFree(&columnData);
    columnData = data;
    m_columnDataSize = size;
    return 0;
}

bool sqluLoadParms::gathered() const {
    if (!columnData) return false;
    if (columnMethod->dcolmeth == SQLU_METHOD_LOCATIONS) return reinterpret_cast<uint8_t*>(locations) == columnData;
    uint32_t at = 0;
    for (int16_t i = 0; i < columnMethod->dcolnum; ++i) {
        const sqldcoln& e = columnMethod->dcolname[i];
        // An empty name occupies no bytes, so where its pointer leads does not matter; each other
        // name must start exactly where the previous one ends.
        if (e.dcolnlen > 0 && e.dcolnptr != reinterpret_cast<char*>(columnData) + at) return false;
        at += e.dcolnlen > 0 ? uint32_t(e.dcolnlen) : 0;
    }
    return at <= m_columnDataSize;
}

int sqluLoadParms::iAddPart3(sqluSectionEntryList* l) {
    if (columnCount <= 0) return 0;
    return addTriplet(l, int32_t(columnDataSize()), columnData);
}

int sqluLoadParms::iAfterPart3(uint32_t flags) {
    if (sending(flags) || !columnMethod || !columnData || columnMethod->dcolnum <= 0) return 0;
    if (columnMethod->dcolmeth == SQLU_METHOD_LOCATIONS) {
        locations = reinterpret_cast<uint16_t*>(columnData);
        return 0;
    }
    // The names are found again by adding up the lengths, in the order gatherColumnData packed
    // them. iPreparePart3 has already refused negative ones.
    uint32_t at = 0;
    for (int16_t i = 0; columnMethod->dcolmeth == SQLU_METHOD_NAMES && i < columnMethod->dcolnum; ++i) {
        columnMethod->dcolname[i].dcolnptr = reinterpret_cast<char*>(columnData) + at;
        at += columnMethod->dcolname[i].dcolnlen;
    }
    return 0;
}
