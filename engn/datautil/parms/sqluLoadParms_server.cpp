// The load parameter object and its four small sections: built from the
// request block, sent and received through the three passes of a section
// transfer, and written back into the caller's triplets.
#include "sqluLoadParms.h"

#include <string.h>

#include "parmutil.h"
#include "sqluMediaSection.h"
#include "sqluMppLoad.h"
#include "sqluRequestBlock.h"
#include "sqluSectionInfo.h"
#include "sqluSectionLinks.h"
#include "sqluint.h"

namespace {

// One bit tells the direction of a pass; a pass without it is treated as receiving.
bool sending(uint32_t flags) { return (flags & SQLU_CHANNEL_SEND) != 0; }

// The request's first triplets of the four media lists, with their
// colon-check, one-entry and statement arguments.
struct MediaList {
    // An offset from the request's base, like the base + n numbers of the header. Entry i of
    // kMedia describes media[i].
    uint32_t first;
    bool colonCheck, oneEntry;
    // Signed and 64-bit so that -1 can stand for no statement beside any 32-bit triplet number.
    int64_t statement;  // base + n, or -1
};
constexpr MediaList kMedia[4] = {
    {.first = 4, .colonCheck = false, .oneEntry = false, .statement = 81},
    {.first = 7, .colonCheck = true, .oneEntry = false, .statement = -1},
    {.first = 10, .colonCheck = false, .oneEntry = false, .statement = -1},
    {.first = 13, .colonCheck = false, .oneEntry = true, .statement = -1},
};
constexpr uint32_t kWireEntry = 8;    // a column method entry as it travels
constexpr uint32_t kWireHeader = 4;   // its method and count
constexpr uint32_t kWireShort = 12;   // 'L', 'D' and no columns
constexpr int32_t kFirstText3Request = 105;

// A length-prefixed text of the request into a pool buffer of length + 4
// bytes. The caller's length must lie within its triplet.
int copyText(const sqle_kvtra* request, uint32_t base, uint32_t n, SQLO_MEM_POOL pool, sqlchar** text,
             uint32_t* size, const char* parameter, sqlca* ca) {
    const sqle_kvtra_triplet* t = sqluRequestParm(request, base, n);
    // An absent triplet is no error: `text` and `size` keep what they held.
    if (!t) return 0;
    int16_t length = 0;
    // The prefix must lie in the triplet before it is read. This check also keeps the subtraction
    // two lines below from wrapping around.
    if (t->length < sizeof length) return sqluParmRefuse(parameter, ca);
    memcpy(&length, t->data, sizeof length);
    // The sign is tested first, since a negative length turned unsigned would be a huge number. A
    // triplet of 10 bytes can hold a text of at most 8.
    if (length < 0 || uint32_t(length) > t->length - sizeof length) return sqluParmRefuse(parameter, ca);
    // The old text goes only after the checks, so a refused request leaves it in place. The size
    // drops to 0 with it, which keeps the two in step if the allocation fails.
    sqluParmFree(text);
    *size = 0;
    void* block = nullptr;
    if (const int rc = sqluParmAlloc(pool, size_t(length) + 4, &block, __LINE__)) return rc;
    // The prefix is copied with the bytes. A length of 5 makes a block of 9: 2 for the prefix, 5
    // of text and 2 zero bytes; a length of 0 makes one of 4.
    memcpy(block, t->data, sizeof length + size_t(length));
    memset(static_cast<uint8_t*>(block) + sizeof length + length, 0, 2);
    *text = static_cast<sqlchar*>(block);
    *size = uint32_t(length) + 4;
    return 0;
}

}  // namespace

// ------------------------------------------------------------ load options

int sqluLoadParms::initHeader(sqluLoadParmsHeader* header) {
    // The table space name's pointer is overwritten here, not freed, so a caller that owns a name
    // must free it first, as iResetMembers does.
    memset(header, 0, sizeof *header);
    header->restartPhase = 'A';
    header->statsOpt = ' ';
    return 0;
}

// Differs from initHeader in leaving the restart phase and the statistics option at 0 too. It
// frees no name either.
int sqluLoadParms::clearHeader(sqluLoadParmsHeader* header) {
    memset(header, 0, sizeof *header);
    return 0;
}

// The return values of the single reads are dropped on purpose: an absent or short triplet leaves
// its member alone, so after a reset the restart phase stays 'A' unless triplet 25 brings another.
// Only the table space name can make the call fail.
int sqluLoadOptionsSection::setFromRequest(uint32_t base, const sqle_kvtra* request) {
    const bool fresh = sqluRequestIsNew(request);
    (void)sqluParmValue(request, base, 17, &h.saveCount, 4);
    // Counters of an old request are 32-bit, the high half 0.
    (void)sqluRequestCounter(request, base, 18, &h.restartCount);
    (void)sqluRequestCounter(request, base, 19, &h.rowLimit);
    (void)sqluParmValue(request, base, 20, &h.word20, 4);
    (void)sqluParmValue(request, base, 21, &h.dataBufferSize, 4);
    (void)sqluParmValue(request, base, 22, &h.word22, 4);
    (void)sqluParmValue(request, base, 24, &h.word24, 2);
    (void)sqluParmValue(request, base, 25, &h.restartPhase, 1);
    (void)sqluParmValue(request, base, 26, &h.statsOpt, 1);
    (void)sqluParmValue(request, base, 56, &h.contents, 2);
    (void)sqluParmValue(request, base, 57, &h.cpuParallelism, 2);
    (void)sqluParmValue(request, base, 58, &h.diskParallelism, 2);
    (void)sqluParmValue(request, base, 60, &h.indexingMode, 2);
    // The members below have triplets in a new request only; for an old one they keep their
    // values.
    if (!fresh) return 0;
    (void)sqluParmValue(request, base, 111, &h.constraint2, 2);
    (void)sqluParmValue(request, base, 102, &h.constraint1, 2);
    (void)sqluParmValue(request, base, 103, &h.relaxed, 2);
    // -1 means there is no name triplet, and a name already held then stays.
    const int32_t length = sqluParmTextLength(request, base, 104);
    if (length < 0) return 0;
    // The limit counts the NUL, so the longest name has 32767 bytes. iPreparePart2 applies the
    // same limit, so a name accepted here also fits on the receiving side.
    if (length + 1 > SQLU_PARMS_MAX_NAME) return SQLU_SQLCODE_BAD_PARAMETER;
    sqluParmFree(&h.useTablespace);
    // Pointer and length are cleared together, so a failed allocation does not leave a length that
    // promises a name.
    h.useTablespaceLength = 0;
    void* block = nullptr;
    if (const int rc = sqluParmAlloc(pool(), size_t(length) + 1, &block, __LINE__)) return rc;
    h.useTablespace = static_cast<char*>(block);
    memcpy(h.useTablespace, sqluRequestParm(request, base, 104)->data, size_t(length));
    // The terminator is written here because the text may end at the triplet's end with no NUL to
    // copy.
    h.useTablespace[length] = 0;
    h.useTablespaceLength = uint32_t(length) + 1;
    return 0;
}

// The name is freed before the defaults go in. The other way round, initHeader would zero the only
// pointer to the block and the block would be lost.
void sqluLoadOptionsSection::iResetMembers() {
    (void)iTermMembers();
    (void)sqluLoadParms::initHeader(&h);
}

int sqluLoadOptionsSection::iTermMembers() {
    sqluParmFree(&h.useTablespace);
    return 0;
}

// Both ends of a transfer build this list, so its order and lengths are the wire layout and must
// change together on both. The addresses are those of the members themselves. The name's length
// travels here because the receiver needs it to make the buffer for part 2.
int sqluLoadOptionsSection::iAddPart1(sqluSectionEntryList* l) {
    struct Record {
        int32_t length;
        void* at;
    } const records[] = {
        {4, &h.saveCount}, {8, &h.restartCount}, {8, &h.rowLimit}, {4, &h.word20}, {4, &h.dataBufferSize},
        {4, &h.word22}, {2, &h.word24}, {1, &h.restartPhase}, {1, &h.statsOpt}, {2, &h.cpuParallelism}, {2, &h.diskParallelism},
        {2, &h.contents}, {2, &h.indexingMode}, {4, &h.useTablespaceLength}, {2, &h.constraint1},
        {2, &h.relaxed}, {2, &h.constraint2},
    };
    for (const Record& r : records)
        if (const int rc = addTriplet(l, r.length, r.at)) return rc;
    return 0;
}

// Makes room for the name announced in part 1: the old buffer is dropped and one of
// useTablespaceLength bytes takes its place. Its content is undefined until part 2 fills it.
int sqluLoadOptionsSection::iPreparePart2(uint32_t) {
    sqluParmFree(&h.useTablespace);
    // Length 0 means that no name comes; the pointer stays null.
    if (h.useTablespaceLength == 0) return 0;
    // The length came from the other end, so it is bounded before it sizes an allocation.
    if (h.useTablespaceLength > SQLU_PARMS_MAX_NAME) return SQLU_SQLCODE_BAD_PARAMETER;
    void* block = nullptr;
    if (const int rc = sqluParmAlloc(pool(), h.useTablespaceLength, &block, __LINE__)) {
        // With the length at 0, later steps do not take the missing buffer for a name.
        h.useTablespaceLength = 0;
        return rc;
    }
    h.useTablespace = static_cast<char*>(block);
    return 0;
}

// There is no test for a missing name: the triplet is then added with length 0 and a null address,
// so part 2 has one entry in either case.
int sqluLoadOptionsSection::iAddPart2(sqluSectionEntryList* l) {
    return addTriplet(l, int32_t(h.useTablespaceLength), h.useTablespace);
}

int sqluLoadOptionsSection::iAfterPart2(uint32_t flags) {
    // A received name ends within its buffer.
    if (!sending(flags) && h.useTablespace && h.useTablespaceLength) h.useTablespace[h.useTablespaceLength - 1] = 0;
    return 0;
}

// ------------------------------------------------------------ row counters

int sqluRowCountSection::setFromRequest(SQLO_MEM_POOL p, const sqle_kvtra* request, uint32_t base) {
    // The section is initialised only when it does not yet live in the given pool. A child made in
    // the object's pool goes straight to the reads.
    if (p != pool())
        if (const int rc = init(p)) return rc;
    for (uint32_t k = 0; k < 6; ++k) (void)sqluRequestCounter(request, base, 37 + k, &c[k]);
    return 0;
}

void sqluRowCountSection::writeBack(uint32_t base, const sqle_kvtra* request) {
    const bool fresh = sqluRequestIsNew(request);
    for (uint32_t k = 0; k < 6; ++k) {
        // The low half gets a variable of its own because a 4-byte copy from the 64-bit counter
        // would take the high half on a big-endian machine. A counter of 0x100000005 reaches an
        // old request as 5.
        low[k] = uint32_t(c[k]);
        if (fresh)
            sqluParmWriteBack(request, base, 37 + k, &c[k], 8);
        else
            sqluParmWriteBack(request, base, 37 + k, &low[k], 4);
    }
}

void sqluRowCountSection::iResetMembers() {
    memset(c, 0, sizeof c);
    memset(low, 0, sizeof low);
}

// Counters travel as 8 bytes whatever the form of the request they came from; `low` serves the
// write-back alone and is not sent.
int sqluRowCountSection::iAddPart1(sqluSectionEntryList* l) {
    for (uint64_t& counter : c)
        if (const int rc = addTriplet(l, 8, &counter)) return rc;
    return 0;
}

// ------------------------------------------------------------ option words

int sqluOptionWordsSection::setFromRequest(SQLO_MEM_POOL p, const sqle_kvtra* request, uint32_t base) {
    if (p != pool())
        if (const int rc = init(p)) return rc;
    // Triplets 27 to 29 fill the 32-bit words and 30 to 35 the 16-bit ones. Each is optional: an
    // absent one leaves its word unchanged.
    for (uint32_t k = 0; k < 3; ++k) (void)sqluParmValue(request, base, 27 + k, &w32[k], 4);
    for (uint32_t k = 0; k < 6; ++k) (void)sqluParmValue(request, base, 30 + k, &w16[k], 2);
    return 0;
}

void sqluOptionWordsSection::iResetMembers() {
    memset(w32, 0, sizeof w32);
    memset(w16, 0, sizeof w16);
}

int sqluOptionWordsSection::iAddPart1(sqluSectionEntryList* l) {
    for (uint32_t& w : w32)
        if (const int rc = addTriplet(l, 4, &w)) return rc;
    for (uint16_t& w : w16)
        if (const int rc = addTriplet(l, 2, &w)) return rc;
    return 0;
}

// ------------------------------------------------------------- in/out pair

int sqluInOutPairSection::setFromRequest(SQLO_MEM_POOL p, const sqle_kvtra* request, uint32_t base) {
    if (p != pool())
        if (const int rc = init(p)) return rc;
    // What is read here comes back through writeBack to the same two triplets, 43 and 44.
    for (uint32_t k = 0; k < 2; ++k) (void)sqluParmValue(request, base, 43 + k, &v[k], 4);
    return 0;
}

void sqluInOutPairSection::writeBack(uint32_t base, const sqle_kvtra* request) {
    for (uint32_t k = 0; k < 2; ++k) sqluParmWriteBack(request, base, 43 + k, &v[k], 4);
}

void sqluInOutPairSection::iResetMembers() { memset(v, 0, sizeof v); }

int sqluInOutPairSection::iAddPart1(sqluSectionEntryList* l) {
    for (uint32_t& value : v)
        if (const int rc = addTriplet(l, 4, &value)) return rc;
    return 0;
}

// ------------------------------------------------------------------ object

int sqluLoadParms::iInitMembers(SQLO_MEM_POOL p) {
    // The links are added in the order of the enum that indexes m_links. The first failure stops
    // the chain and its code is returned; links added before it remain.
    int rc = 0;
    for (int i = 0; i < 4 && rc == 0; ++i) rc = sqluAddChildLink(this, p, &media[i], &m_links[kMedia1 + i]);
    if (rc == 0) rc = sqluAddChildLink(this, p, &options, &m_links[kOptions]);
    if (rc == 0) rc = sqluAddChildLink(this, p, &optionWords, &m_links[kOptionWords]);
    if (rc == 0) rc = sqluAddChildLink(this, p, &rowCounts, &m_links[kRowCounts]);
    if (rc == 0) rc = sqluAddChildLink(this, p, &inOutPair, &m_links[kInOutPair]);
    if (rc == 0) rc = sqluAddChildLink(this, p, &sectionInfo, &m_links[kSectionInfo]);
    if (rc == 0) rc = sqluAddChildLink(this, p, &mppInput, &m_links[kMppInput]);
    if (rc == 0) rc = sqluAddChildLink(this, p, &mppOutput, &m_links[kMppOutput]);
    return rc;
}

// The order of the steps matters: buildChildren reads constraint1 from the options and asks
// whether the fourth media list exists, so both must be built before it. A failure returns at once
// and leaves the members filled so far in place.
int sqluLoadParms::build(const sqle_kvtra* request, uint32_t base, int32_t flag, uint32_t codePage1,
                         uint32_t codePage2, uint32_t mediaValue1, uint32_t mediaValue2, struct sqlca* ca) {
    requestCount = request->count;
    // At most 7 of the 8 bytes are filled, so the text stays terminated: "ABCDEFGHIJ" is kept as
    // "ABCDEFG". An absent triplet leaves the old text, unlike tempPath, which is cleared in any
    // case.
    if (const int32_t n = sqluParmTextLength(request, base, 0); n >= 0) {
        memset(shortText, 0, sizeof shortText);
        memcpy(shortText, sqluRequestParm(request, base, 0)->data, size_t(n < 7 ? n : 7));
    }
    // Zeroed first because sqluParmValue does not touch its target when the triplet is absent;
    // values of an earlier build would otherwise survive. The same holds for fileType and the four
    // words near the end.
    actionCode = secondCode = 0;
    (void)sqluParmValue(request, base, 1, &actionCode, 2);
    (void)sqluParmValue(request, base, 2, &secondCode, 2);
    memset(tempPath, 0, sizeof tempPath);
    // The path is cut at 255 bytes, which leaves the last byte of the buffer 0.
    if (const int32_t n = sqluParmTextLength(request, base, 3); n >= 0)
        memcpy(tempPath, sqluRequestParm(request, base, 3)->data, size_t(n < 255 ? n : 255));
    fileType = 0;
    (void)sqluParmValue(request, base, 48, &fileType, 1);
    if (const int rc = buildMedia(request, base, mediaValue1, mediaValue2, ca)) return rc;
    if (const int rc = sqluFreshChild(pool(), m_links[kOptions], &options)) return rc;
    if (const int rc = options->setFromRequest(base, request)) return rc;
    // Triplet 27 alone decides whether the option words exist; the other eight are not looked at
    // without it. A child that is already there is neither replaced nor read again.
    if (sqluRequestParm(request, base, 27) && !optionWords) {
        if (const int rc = sqluFreshChild(pool(), m_links[kOptionWords], &optionWords)) return rc;
        (void)optionWords->setFromRequest(pool(), request, base);
    }
    if (const int rc = sqluFreshChild(pool(), m_links[kRowCounts], &rowCounts)) return rc;
    (void)rowCounts->setFromRequest(pool(), request, base);
    // Same rule as for the option words, with triplet 43 standing for the pair.
    if (sqluRequestParm(request, base, 43) && !inOutPair) {
        if (const int rc = sqluFreshChild(pool(), m_links[kInOutPair], &inOutPair)) return rc;
        (void)inOutPair->setFromRequest(pool(), request, base);
    }
    if (const int rc = buildWords(request, base, ca)) return rc;
    if (const int rc = buildTexts(request, base, flag, ca)) return rc;
    value1 = value2 = authority1 = authority2 = 0;
    (void)sqluParmValue(request, base, 51, &value1, 4);
    (void)sqluParmValue(request, base, 52, &value2, 4);
    (void)sqluParmValue(request, base, 53, &authority1, 4);
    (void)sqluParmValue(request, base, 54, &authority2, 4);
    return buildChildren(request, base, codePage1, codePage2, ca);
}

// Makes a list for each letter triplet that is present. A list that already exists is skipped and
// keeps its entries.
int sqluLoadParms::buildMedia(const sqle_kvtra* request, uint32_t base, uint32_t v1, uint32_t v2, sqlca* ca) {
    for (int i = 0; i < 4; ++i) {
        const MediaList& m = kMedia[i];
        if (!sqluRequestParm(request, base, m.first) || media[i]) continue;
        if (const int rc = sqluFreshChild(pool(), m_links[kMedia1 + i], &media[i])) return rc;
        // The statement number becomes absolute here, as setMedia expects: base 45 and offset 81
        // give 126. The -1 for no statement must not have the base added.
        const int64_t statement = m.statement < 0 ? -1 : int64_t(base) + m.statement;
        if (const int rc = setMedia(media[i], pool(), request, base + m.first, v1, v2, m.colonCheck, m.oneEntry,
                                    statement, ca))
            return rc;
    }
    return 0;
}

int sqluLoadParms::buildWords(const sqle_kvtra* request, uint32_t base, sqlca* ca) {
    uint32_t count = 0;
    (void)sqluParmValue(request, base, 45, &count, 4);
    const sqle_kvtra_triplet* t = sqluRequestParm(request, base, 46);
    // The count is bounded before it is multiplied. Three words need a triplet of at least 12
    // bytes; a missing triplet is allowed and handled below.
    if (count > SQLU_PARMS_MAX_WORDS || (t && t->length < size_t(count) * 4)) return sqluParmRefuse("WORDS", ca);
    wordCount = count;
    // The array and its capacity stay for a later build; wordCount alone says how many words are
    // valid.
    if (count == 0) return 0;
    // An array too small for the count is replaced; without the triplet
    // the words are 0, so that what is sent matches the count.
    if (count > m_wordCapacity) {
        sqluParmFree(&words);
        // The capacity falls with the array, so after a failed allocation a later build does not
        // write through the null pointer.
        m_wordCapacity = 0;
        void* block = nullptr;
        if (const int rc = sqluParmAlloc(pool(), size_t(count) * 4, &block, __LINE__)) return rc;
        words = static_cast<uint32_t*>(block);
        m_wordCapacity = count;
    }
    if (t)
        memcpy(words, t->data, size_t(count) * 4);
    else
        memset(words, 0, size_t(count) * 4);
    return 0;
}

// Copies the texts and, between them, builds the column method from whichever form the request
// has: triplets 112 to 116 in a new one, the in-memory descriptor of triplet 49 in an old one.
int sqluLoadParms::buildTexts(const sqle_kvtra* request, uint32_t base, int32_t flag, sqlca* ca) {
    if (const int rc = copyText(request, base, 47, pool(), &modifierText, &modifierTextSize, "FILETMOD", ca))
        return rc;
    const int rc = sqluRequestIsNew(request) ? buildMethodNew(request, base, ca) : buildMethodOld(request, base, ca);
    if (rc) return rc;
    if (const int rc2 = copyText(request, base, 50, pool(), &insertColumnList, &insertColumnListSize, "COLUMNS", ca))
        return rc2;
    // With a flag of 0, or with too few triplets in the request, text3 is not read and keeps what
    // it held.
    if (request->count < kFirstText3Request || flag == 0) return 0;
    return copyText(request, base, 59, pool(), &text3, &text3Size, "TEXT3", ca);
}

// Every request gets the partitioned load's input. The section info needs a new request, and the
// output also needs the options-given bit, which is why the input is unpacked first.
int sqluLoadParms::buildChildren(const sqle_kvtra* request, uint32_t base, uint32_t cp1, uint32_t cp2, sqlca* ca) {
    if (const int rc = sqluFreshChild(pool(), m_links[kMppInput], &mppInput)) {
        (void)sqluReportErrToDiag("Error allocating mpp load input object.", rc, 0, __LINE__, SQLU_PARMS_MODULE);
        return rc;
    }
    const bool constraint = options && options->h.constraint1 == 1;
    // These two arguments come from parts built earlier: the constraint from the options, and
    // whether the fourth media list was made.
    if (const int rc = mppInput->setFromRequest(base, request, constraint, media[3] != nullptr, ca)) {
        (void)sqluReportErrToDiag("Error unpacking mpp load input triplets.", rc, 0, __LINE__, SQLU_PARMS_MODULE);
        return rc;
    }
    if (!sqluRequestIsNew(request)) return 0;
    if (const int rc = sqluFreshChild(pool(), m_links[kSectionInfo], &sectionInfo)) {
        (void)sqluReportErrToDiag("Error allocating section info object.", rc, 0, __LINE__, SQLU_PARMS_MODULE);
        return rc;
    }
    if (const int rc = sectionInfo->setFromRequest(base, request, cp1, cp2, ca)) {
        (void)sqluReportErrToDiag("Error unpacking section info triplets.", rc, 0, __LINE__, SQLU_PARMS_MODULE);
        return rc;
    }
    // Without this bit there is no output object, and copyFieldOptions later writes nothing.
    if (!(mppInput->optionBits & SQLU_MPP_OPTIONS_GIVEN)) return 0;
    if (const int rc = sqluFreshChild(pool(), m_links[kMppOutput], &mppOutput)) {
        (void)sqluReportErrToDiag("Error allocating mpp load output object.", rc, 0, __LINE__, SQLU_PARMS_MODULE);
        return rc;
    }
    SQLU_PARTITION_AREA* area = nullptr;
    if (const int rc = sqluGetCatalogWorkArea(&area)) {
        (void)sqluReportErrToDiag("Error setting up parallel load query struct.", rc, 0, __LINE__,
                                  SQLU_PARMS_MODULE);
        return rc;
    }
    // The work area is emptied before the output is read from the request, so this load starts
    // without entries left in it.
    sqluClearCatalogWorkArea(area);
    mppOutput->setFromRequest(base, request);
    return 0;
}

// ----------------------------------------------------------- column method

uint32_t sqluLoadParms::methodWireSize() const {
    // Without a descriptor the method and count kept beside it decide the size.
    const int16_t m = columnMethod ? columnMethod->dcolmeth : methodCode;
    const int32_t n = columnMethod ? columnMethod->dcolnum : columnCount;
    // Three columns of 'N' or 'P' take 4 + 3 * 8 = 28 bytes; three of 'L' take 12, since their
    // pairs travel as column data.
    if (m == SQLU_METHOD_LOCATIONS || m == SQLU_METHOD_DEFAULT || n <= 0) return kWireShort;
    return kWireHeader + kWireEntry * uint32_t(n);
}

// The bytes needed outside the descriptor: 4 per column for 'L', the sum of the lengths for 'N', 0
// for the rest. Names of 3, 0 and 5 bytes give 8. For 'N' the lengths must already be in the
// descriptor.
uint32_t sqluLoadParms::columnDataSize() const {
    if (!columnMethod || columnMethod->dcolnum <= 0) return 0;
    if (columnMethod->dcolmeth == SQLU_METHOD_LOCATIONS) return uint32_t(columnMethod->dcolnum) * 4;
    if (columnMethod->dcolmeth != SQLU_METHOD_NAMES) return 0;
    uint32_t sum = 0;
    for (int16_t i = 0; i < columnMethod->dcolnum; ++i)
        sum += columnMethod->dcolname[i].dcolnlen > 0 ? uint32_t(columnMethod->dcolname[i].dcolnlen) : 0;
    return sum;
}

// Replaces the descriptor by an empty one for `count` columns. The column data goes too, because
// `locations` and the name pointers lead into it; the caller then fills in lengths and data.
int sqluLoadParms::makeMethod(int16_t method, int32_t count) {
    sqluParmFree(&columnMethod);
    sqluParmFree(&columnData);
    locations = nullptr;
    m_columnDataSize = 0;
    // The descriptor holds one entry at least (its first entry's place).
    const size_t entries = method == SQLU_METHOD_NAMES || method == SQLU_METHOD_POSITIONS ? size_t(count) : 0;
    // sizeof(sqldcol) already includes one entry, so 3 names add 2 more, while 1, 0 or an 'L'
    // method add none.
    const size_t size = sizeof(sqldcol) + (entries > 1 ? entries - 1 : 0) * sizeof(sqldcoln);
    void* block = nullptr;
    if (const int rc = sqluParmAlloc(pool(), size, &block, __LINE__)) return rc;
    // Zeroing gives each entry length 0 and a null pointer, which is what columns without data in
    // the request keep.
    memset(block, 0, size);
    columnMethod = static_cast<sqldcol*>(block);
    columnMethod->dcolmeth = method;
    columnMethod->dcolnum = int16_t(count);
    methodCode = method;
    columnCount = count;
    return 0;
}

// Also drops the travelling form, which makeMethod leaves alone. `locations` is only cleared,
// since it points into the column data and owns nothing. The method code and count are the
// caller's to set.
void sqluLoadParms::freeMethod() {
    locations = nullptr;
    m_columnDataSize = 0;
    sqluParmFree(&columnMethod);
    sqluParmFree(&columnData);
    sqluParmFree(&m_wireMethod);
}

namespace {

// The column method triplets of a new request, checked against each other
// before anything is made from them.
struct NewMethod {
    int16_t method = 0;
    int32_t count = 0;
    // This pointer and the two after it lead into the request's own triplets, so they are valid
    // only as long as the request is. Null means that the triplet is absent.
    const uint32_t* values = nullptr;   // base + 114: positions or {start, end}
    const uint8_t* names = nullptr;     // base + 115
    const uint32_t* lengths = nullptr;  // base + 116
    uint32_t namesLength = 0;
};

// Allocates nothing and changes only `m`, so a false result leaves the object as it was. An absent
// optional triplet passes; one that is too short for the count fails.
bool readNewMethod(const sqle_kvtra* request, uint32_t base, NewMethod* m) {
    uint32_t word = 0;
    (void)sqluParmValue(request, base, 112, &word, 4);
    // Only the low half of the word is the method: 0x0001004E gives 0x4E, 'N'.
    m->method = int16_t(word & 0xFFFF);
    (void)sqluParmValue(request, base, 113, &m->count, 4);
    if (m->count < 0 || m->count > SQLU_PARMS_MAX_COLUMNS) return false;
    const size_t n = size_t(m->count);
    // 'L' has a start and an end of 4 bytes each, so 3 columns need 24 bytes; a position needs 4.
    const size_t perColumn = m->method == SQLU_METHOD_LOCATIONS ? 8 : 4;
    if (const sqle_kvtra_triplet* t = sqluRequestParm(request, base, 114)) {
        if (t->length < n * perColumn) return false;
        m->values = static_cast<const uint32_t*>(t->data);
    }
    if (m->method != SQLU_METHOD_NAMES) return true;
    if (const sqle_kvtra_triplet* t = sqluRequestParm(request, base, 116)) {
        if (t->length < n * 4) return false;
        m->lengths = static_cast<const uint32_t*>(t->data);
    }
    uint64_t sum = 0;
    for (size_t i = 0; m->lengths && i < n; ++i) {
        uint32_t length = 0;
        memcpy(&length, m->lengths + i, 4);
        // The descriptor keeps a length in a signed 16-bit field, where a greater value would turn
        // negative.
        if (length > 0x7FFF) return false;
        sum += length;
    }
    if (sum > SQLU_PARMS_MAX_COLUMN_DATA) return false;
    // The names lie end to end, so their triplet must hold the sum of the lengths: 3, 0 and 5 need
    // 8 bytes.
    if (const sqle_kvtra_triplet* t = sqluRequestParm(request, base, 115)) {
        if (t->length < sum) return false;
        m->names = static_cast<const uint8_t*>(t->data);
    }
    m->namesLength = uint32_t(sum);
    return true;
}

// Copies the word out because the data of a triplet need not be aligned for a 32-bit read.
uint32_t wordAt(const uint32_t* values, size_t i) {
    uint32_t v = 0;
    memcpy(&v, values + i, 4);
    return v;
}

}  // namespace

int sqluLoadParms::buildMethodNew(const sqle_kvtra* request, uint32_t base, sqlca* ca) {
    if (!sqluRequestParm(request, base, 112)) {
        // A request without a method also removes one left from an earlier build, together with
        // its code and count.
        freeMethod();
        columnCount = 0;
        methodCode = 0;
        return 0;
    }
    NewMethod m;
    // The checks come before anything is freed, so a refused method leaves the former one usable.
    if (!readNewMethod(request, base, &m)) return sqluParmRefuse("METHOD", ca);
    freeMethod();
    if (const int rc = makeMethod(m.method, m.count)) return rc;
    // The lengths go in first because columnDataSize sums them to size the buffer below.
    for (int32_t i = 0; m.method == SQLU_METHOD_NAMES && m.lengths && i < m.count; ++i)
        columnMethod->dcolname[i].dcolnlen = int16_t(wordAt(m.lengths, size_t(i)));
    if (const uint32_t size = columnDataSize()) {
        void* block = nullptr;
        if (const int rc = sqluParmAlloc(pool(), size, &block, __LINE__)) return rc;
        memset(block, 0, size);
        columnData = static_cast<uint8_t*>(block);
        m_columnDataSize = size;
    }
    const size_t n = size_t(m.count);
    if (m.method == SQLU_METHOD_LOCATIONS) {
        // A typed view of the column data, not a block of its own; the two must be dropped
        // together.
        locations = reinterpret_cast<uint16_t*>(columnData);
        for (size_t i = 0; m.values && i < n; ++i) {
            // The request's pairs are 32-bit and the object's 16-bit, so the 8 bytes of a column
            // become 4, as columnDataSize counts them.
            locations[2 * i] = uint16_t(wordAt(m.values, 2 * i));
            locations[2 * i + 1] = uint16_t(wordAt(m.values, 2 * i + 1));
        }
    } else if (m.method == SQLU_METHOD_POSITIONS) {
        // A position has no data of its own: it sits in the entry's length field and the pointer
        // stays null.
        for (size_t i = 0; m.values && i < n; ++i) columnMethod->dcolname[i].dcolnlen = int16_t(wordAt(m.values, i));
    } else if (m.method == SQLU_METHOD_NAMES) {
        uint32_t at = 0;
        for (size_t i = 0; i < n; ++i) {
            // Lengths 3, 0 and 5 put the names at offsets 0, 3 and 3; an empty name shares the
            // start of the next.
            columnMethod->dcolname[i].dcolnptr = reinterpret_cast<char*>(columnData) + at;
            at += uint32_t(columnMethod->dcolname[i].dcolnlen);
        }
        // One copy serves all names, since the triplet has the same end-to-end layout. Without a
        // names triplet the bytes stay zero and the lengths remain.
        if (m.names && m.namesLength) memcpy(columnData, m.names, m.namesLength);
    }
    return 0;
}

int sqluLoadParms::buildMethodOld(const sqle_kvtra* request, uint32_t base, sqlca* ca) {
    const sqle_kvtra_triplet* t = sqluRequestParm(request, base, 49);
    if (!t) {
        freeMethod();
        columnCount = 0;
        methodCode = 0;
        return 0;
    }
    // The caller's descriptor in memory: {method, count}, then for 'N' and
    // 'P' one entry per column, for 'L' the address of its pairs in the
    // first entry's place.
    constexpr size_t kHead = offsetof(sqldcol, dcolname);
    // A whole descriptor is required even with no columns, because for 'L' the address of the
    // pairs is read from the first entry's place.
    if (t->length < sizeof(sqldcol)) return sqluParmRefuse("METHOD", ca);
    const auto* caller = static_cast<const sqldcol*>(t->data);
    const int16_t method = caller->dcolmeth;
    const bool entries = method == SQLU_METHOD_NAMES || method == SQLU_METHOD_POSITIONS;
    // A negative count becomes 0 here, so that the size product is harmless until the next test
    // refuses the request.
    const size_t n = caller->dcolnum < 0 ? 0 : size_t(caller->dcolnum);
    if (caller->dcolnum < 0 || (entries && t->length < kHead + n * sizeof(sqldcoln)))
        return sqluParmRefuse("METHOD", ca);
    uint64_t sum = 0;
    for (size_t i = 0; method == SQLU_METHOD_NAMES && i < n; ++i) {
        // Negative lengths are refused before the sum, where one would become a huge unsigned
        // number.
        if (caller->dcolname[i].dcolnlen < 0) return sqluParmRefuse("METHOD", ca);
        sum += uint64_t(caller->dcolname[i].dcolnlen);
    }
    if (sum > SQLU_PARMS_MAX_COLUMN_DATA) return sqluParmRefuse("METHOD", ca);
    // As in buildMethodNew, the former method goes only once the new one has passed.
    freeMethod();
    if (const int rc = makeMethod(method, caller->dcolnum)) return rc;
    for (size_t i = 0; entries && i < n; ++i) columnMethod->dcolname[i].dcolnlen = caller->dcolname[i].dcolnlen;
    if (const uint32_t size = columnDataSize()) {
        void* block = nullptr;
        if (const int rc = sqluParmAlloc(pool(), size, &block, __LINE__)) return rc;
        memset(block, 0, size);
        columnData = static_cast<uint8_t*>(block);
        m_columnDataSize = size;
    }
    if (method == SQLU_METHOD_LOCATIONS) {
        const void* pairs = nullptr;
        // The entry's place holds an address rather than an entry here, so its bytes are copied
        // out as a pointer.
        memcpy(&pairs, static_cast<const uint8_t*>(t->data) + kHead, sizeof pairs);
        locations = reinterpret_cast<uint16_t*>(columnData);
        // The caller's pairs already have 16-bit members, so they are copied as they are, 4 bytes
        // per column. A null address leaves them all 0.
        if (pairs && n) memcpy(columnData, pairs, n * 4);
    } else if (method == SQLU_METHOD_NAMES) {
        uint32_t at = 0;
        for (size_t i = 0; i < n; ++i) {
            sqldcoln& e = columnMethod->dcolname[i];
            e.dcolnptr = reinterpret_cast<char*>(columnData) + at;
            // Each name has its own address in the caller's memory; the copies end up side by side
            // in one buffer. A null address leaves zero bytes of the stated length.
            if (caller->dcolname[i].dcolnptr && e.dcolnlen) memcpy(e.dcolnptr, caller->dcolname[i].dcolnptr, size_t(e.dcolnlen));
            at += uint32_t(e.dcolnlen);
        }
    }
    return 0;
}

// -------------------------------------------------------- counters and end

void sqluLoadParms::setCounts(const uint32_t values[6]) {
    // Without a counter section the values are dropped silently.
    if (!rowCounts) return;
    static constexpr int kOrder[6] = {0, 1, 3, 4, 5, 2};
    // The third value moves to the end: 10, 20, 30, 40, 50, 60 are stored as 10, 20, 40, 50, 60,
    // 30.
    for (int k = 0; k < 6; ++k) rowCounts->c[k] = values[kOrder[k]];
}

void sqluLoadParms::setPairs(const uint64_t values[6]) {
    if (!rowCounts) return;
    for (int k = 0; k < 6; ++k) rowCounts->c[k] = values[k];
}

int sqluLoadParms::clear() {
    memset(threeWords, 0, sizeof threeWords);
    return resetTree();
}

void sqluLoadParms::copyRow(const sqle_kvtra* request, uint32_t base) {
    // Both children are optional; one that was not built leaves its triplets as the caller had
    // them.
    if (rowCounts) rowCounts->writeBack(base, request);
    if (inOutPair) inOutPair->writeBack(base, request);
}

void sqluLoadParms::copyFieldOptions(const sqle_kvtra* request, uint32_t base) {
    // The output is written according to the input's mode, with 0 standing in when there is no
    // input.
    if (mppOutput) mppOutput->writeBack(base, request, mppInput ? mppInput->mode : 0);
}
