// The load control file's fixed part: fields, state bits, checksum,
// validation and the RW jobs of the record kinds.
#include "ctllayout.h"

#include <string.h>

#include <array>

#include "ctlfilediag.h"

namespace {

// Also the size limit given to the kvt accessors, so a field is read and written within the fixed
// part.
constexpr size_t kFixed = SQLUL_CTL_FIXED_SIZE;
constexpr uint64_t SQLUL_SMP_BYTES = 512;

// The names of the state bits, by number.
constexpr const char* kBitNames[SQLUL_CTL_BIT_COUNT] = {
    "INVALID", "VALID", "TERMINATE ENABLED", "TERMINAED", "LF", "LOB", "COPY YES", "DEFFERED INDEX",
    "NON RECOVERABLE", "INSERT", "REPLACE", "NOINIT", "QUIESCED TS", "UPDATED LIFE LSN", "TABLE CHANGED",
    "CPT DONE", "LOAD PHASE B", "LOAD PHASE E", "BUILD PHASE B", "BUILD PHASE E", "DELETE PHASE B",
    "DELETE PHASE E", "INX TRUNCATE DONE", "INX INIT ERROR", "LIFE BOAT EXIST", "TEMP DIR CREATED",
    "MIN RECV ON", "INX REBUILD DONE", "ONLINE LOAD", "TMNT MARK INX BAD", "TMNT SCRUB INX",
    "INDEX COPY PHASE B", "INDEX COPY PHASE E"};

// The exclusive partner of each bit (-1: none), built once.
struct BitPair {
    int bit, partner;
};
// The pairs are INVALID with VALID, INSERT with REPLACE, and NOINIT with TABLE CHANGED.
constexpr BitPair kExclusive[] = {{.bit = 0, .partner = 1}, {.bit = 9, .partner = 10}, {.bit = 11, .partner = 14}};

// Starts from -1 because 0 is itself a bit number. Each pair is entered in both directions, so
// setting either bit finds the other.
constexpr std::array<int, SQLUL_CTL_BIT_COUNT> buildPartners() {
    std::array<int, SQLUL_CTL_BIT_COUNT> partners{};
    for (int& p : partners) p = -1;
    for (const BitPair& pair : kExclusive) {
        partners[pair.bit] = pair.partner;
        partners[pair.partner] = pair.bit;
    }
    return partners;
}
constexpr std::array<int, SQLUL_CTL_BIT_COUNT> kPartners = buildPartners();

// Bits 0 to 31 are in the low word and the rest in the high word. Bit 32, for example, is mask 1
// of stateHigh.
kvtRecordField stateWord(int n) { return n < 32 ? ctlfield::stateLow : ctlfield::stateHigh; }
uint32_t stateMask(int n) { return 1u << (n % 32); }

// Where a record kind's range comes from.
enum class Source { fixed, fieldOffset, smpOwnOffset, caller, callerOffset };
// The source decides which of the other members count; those a source does not use are 0 or kNone.
struct KindRange {
    uint32_t kind;
    Source source;
    uint32_t offset;                // fixed: the offset
    uint32_t length;                // fixed: the length
    kvtRecordField offsetField;     // fieldOffset: the u64 holding the offset
    kvtRecordField lengthField;     // fieldOffset, callerOffset: the u32 holding the length
};
constexpr kvtRecordField kNone{.offset = 0, .width = 0};
// The fixed ranges follow one another without a gap: 0 + 48 = 48, 48 + 72 = 120, and so on up to
// the pending record, which ends at 712 + 2280 = 2992. Changing one length means moving the ranges
// behind it.
constexpr KindRange kKinds[] = {
    {.kind = SQLUL_CTL_HEADER, .source = Source::fixed, .offset = 0, .length = 48, .offsetField = kNone, .lengthField = kNone},
    {.kind = SQLUL_CTL_PROGRESS, .source = Source::fixed, .offset = 48, .length = 72, .offsetField = kNone, .lengthField = kNone},
    {.kind = SQLUL_CTL_PHASE, .source = Source::fixed, .offset = 120, .length = 552, .offsetField = kNone, .lengthField = kNone},
    {.kind = SQLUL_CTL_BUILD, .source = Source::fixed, .offset = 672, .length = 16, .offsetField = kNone, .lengthField = kNone},
    {.kind = SQLUL_CTL_LIFEBOAT, .source = Source::fixed, .offset = 688, .length = 24, .offsetField = kNone, .lengthField = kNone},
    {.kind = SQLUL_CTL_DAT_PAGE0, .source = Source::fieldOffset, .offset = 0, .length = 0,
     .offsetField = ctlfield::datPage0, .lengthField = ctlfield::datPageSize},
    {.kind = SQLUL_CTL_LF_PAGE0, .source = Source::fieldOffset, .offset = 0, .length = 0,
     .offsetField = ctlfield::lfPage0, .lengthField = ctlfield::apgPageSize},
    {.kind = SQLUL_CTL_LOB_PAGE0, .source = Source::fieldOffset, .offset = 0, .length = 0,
     .offsetField = ctlfield::lobPage0, .lengthField = ctlfield::apgPageSize},
    {.kind = SQLUL_CTL_SMP, .source = Source::smpOwnOffset, .offset = 0, .length = 512, .offsetField = kNone, .lengthField = kNone},
    {.kind = SQLUL_CTL_APG, .source = Source::callerOffset, .offset = 0, .length = 0, .offsetField = kNone,
     .lengthField = ctlfield::apgPageSize},
    {.kind = SQLUL_CTL_LIFEBOAT_DATA, .source = Source::fieldOffset, .offset = 0, .length = 0,
     .offsetField = ctlfield::lbOffset, .lengthField = ctlfield::lbTotalSize},
    {.kind = SQLUL_CTL_SECTIONS, .source = Source::caller, .offset = 0, .length = 0, .offsetField = kNone, .lengthField = kNone},
    {.kind = SQLUL_CTL_PENDING, .source = Source::fixed, .offset = 712, .length = 2280, .offsetField = kNone, .lengthField = kNone},
};

const KindRange* findKind(uint32_t kind) {
    for (const KindRange& k : kKinds)
        if (k.kind == kind) return &k;
    return nullptr;
}

// Keeps the earliest code: once a nonzero value is stored, later failures leave it alone. A null
// pointer is accepted.
void setFirst(int32_t* firstError, int32_t code) {
    if (firstError && *firstError == 0) *firstError = code;
}

// Two codes leave here: the caller gets BAD_JOB, while the first error records the internal SQL
// error.
int badJob(const char* message, int32_t* firstError) {
    CTL_REPORT(message, SQLUL_CTL_RC_BAD_JOB);
    setFirst(firstError, SQLUL_CTL_ERR_INTERNAL);
    return SQLUL_CTL_RC_BAD_JOB;
}

// Fills the range of a read or write of `kind`; false for a kind the table
// does not know.
bool fillRange(const uint8_t* image, const KindRange& range, void* buffer, sqlulCtlJob& job) {
    switch (range.source) {
    case Source::fixed:
        job.offset = range.offset;
        job.length = range.length;
        // Without a buffer the job points into the image itself, so a read fills the image in
        // place and a write sends its current bytes. The image must then outlive the job.
        job.buffer = buffer ? buffer : const_cast<uint8_t*>(image) + range.offset;
        return true;
    case Source::fieldOffset:
        // Offset and length come from the image, so those fields have to be filled in before a job
        // of such a kind is made.
        job.offset = ctlGet64(image, range.offsetField);
        job.length = ctlGet32(image, range.lengthField);
        break;
    case Source::smpOwnOffset: {
        // An SMP page carries its own file offset as 8 bytes at byte 24. The buffer must hold that
        // value before a read as well as before a write, because the job's offset is taken from
        // it.
        if (!buffer) return false;
        uint64_t own = 0;
        kvtGet64(static_cast<const uint8_t*>(buffer), 512, {.offset = 24, .width = 8}, &own);
        job.offset = own;
        job.length = range.length;
        break;
    }
    case Source::callerOffset:
        // The offset stays as the caller's input job gave it, or 0 when there was none; just the
        // length is looked up.
        job.length = ctlGet32(image, range.lengthField);
        break;
    case Source::caller:
        break;
    }
    job.buffer = buffer;
    // Kinds outside the fixed part have no place in the image to fall back on, so a null buffer is
    // refused.
    return buffer != nullptr;
}

// Size 0 passes, so an image whose page size has not been filled in is not rejected for that.
bool isPowerOfTwoPageSize(uint32_t size) {
    return size == 0 || size == 4096 || size == 8192 || size == 16384 || size == 32768;
}

}  // namespace

uint32_t ctlGet32(const uint8_t* image, kvtRecordField field) {
    uint32_t v = 0;
    kvtGet32(image, kFixed, field, &v);
    return v;
}
uint64_t ctlGet64(const uint8_t* image, kvtRecordField field) {
    uint64_t v = 0;
    kvtGet64(image, kFixed, field, &v);
    return v;
}
void ctlPut32(uint8_t* image, kvtRecordField field, uint32_t value) { kvtPut32(image, kFixed, field, value); }
void ctlPut64(uint8_t* image, kvtRecordField field, uint64_t value) { kvtPut64(image, kFixed, field, value); }

// Accepts all 64 bits of the two state words, including those without a name; a number outside 0
// to 63 reads as off.
int sqlulCtlTestBit(const uint8_t* image, int n) {
    if (n < 0 || n >= 64) return 0;
    return (ctlGet32(image, stateWord(n)) & stateMask(n)) ? 1 : 0;
}

// Setting VALID (1) also clears INVALID (0), and the reverse. Clearing a bit does not set its
// partner, so both can be off.
void sqlulCtlSetBit(uint8_t* image, int n) {
    if (n < 0 || n >= 64) return;
    ctlPut32(image, stateWord(n), ctlGet32(image, stateWord(n)) | stateMask(n));
    // The first test guards kPartners, which has fewer entries than the 64 bits accepted above.
    if (n < SQLUL_CTL_BIT_COUNT && kPartners[n] >= 0) sqlulCtlClearBit(image, kPartners[n]);
}

void sqlulCtlClearBit(uint8_t* image, int n) {
    if (n < 0 || n >= 64) return;
    ctlPut32(image, stateWord(n), ctlGet32(image, stateWord(n)) & ~stateMask(n));
}

const char* sqlulCtlBitName(int n) { return n >= 0 && n < SQLUL_CTL_BIT_COUNT ? kBitNames[n] : nullptr; }

// XORs the 32-bit words from byte 4 to the end of the fixed part, leaving out the first word.
// After a change to any one of those words the image fails validation until it is stamped again.
uint32_t sqlulCtlChecksum(const uint8_t* image) {
    uint32_t sum = 0;
    for (uint32_t off = 4; off < kFixed; off += 4) sum ^= ctlGet32(image, {.offset = off, .width = 4});
    return sum;
}

void ctlStampChecksum(uint8_t* image) { ctlPut32(image, ctlfield::checksum, sqlulCtlChecksum(image)); }

// The kind doubles as its bit in the shadow mask: 1 for the switch index, 2 for the meta root. Any
// other kind or a null record changes nothing and returns 0.
int sqlulCtlSetShadowInfo(uint8_t* image, int kind, const uint8_t* record) {
    if ((kind != 1 && kind != 2) || !record) return 0;
    const kvtRecordField slot = kind == 1 ? ctlfield::shadowSwitchIndex : ctlfield::shadowMetaRoot;
    memcpy(image + slot.offset, record, SQLUL_CTL_SHADOW_RECORD_SIZE);
    ctlPut32(image, ctlfield::shadowMask, ctlGet32(image, ctlfield::shadowMask) | (uint32_t)kind);
    return 1;
}

// Drops just the mask bits. The record bytes stay in the image, but sqlulCtlGetShadowInfo no
// longer hands them out.
void sqlulCtlClearShadowInfo(uint8_t* image, uint32_t mask) {
    ctlPut32(image, ctlfield::shadowMask, ctlGet32(image, ctlfield::shadowMask) & ~mask);
}

// The result points into the image, so it is valid as long as the image is and shows later changes
// to the slot.
const uint8_t* sqlulCtlGetShadowInfo(const uint8_t* image, int kind) {
    if (kind != 1 && kind != 2) return nullptr;
    if (!(ctlGet32(image, ctlfield::shadowMask) & (uint32_t)kind)) return nullptr;
    return image + (kind == 1 ? ctlfield::shadowSwitchIndex : ctlfield::shadowMetaRoot).offset;
}

// The first check that fails is traced and ends the validation, with the same return code for
// each. A null poolId or objectId skips that comparison.
int sqlulCtlValidate(int expectEven, const uint32_t* poolId, const uint32_t* objectId, const uint8_t* image) {
    if (!sqlulCtlTestBit(image, SQLUL_CTL_BIT_VALID)) {
        CTL_TRACE("Ctrl File: valid bit is off", 0, 0);
        return SQLUL_CTL_RC_INVALID;
    }
    // The parity of the LSN is what counts: with expectEven set, LSN 6 passes and LSN 7 fails. Any
    // nonzero expectEven means even.
    const bool even = (ctlGet64(image, ctlfield::lsn) & 1) == 0;
    if (even != (expectEven != 0)) {
        CTL_TRACE("Ctrl File: unexpected Load Ctrl LSN", 0, 0);
        return SQLUL_CTL_RC_INVALID;
    }
    const uint32_t computed = sqlulCtlChecksum(image), stored = ctlGet32(image, ctlfield::checksum);
    if (computed != stored) {
        CTL_TRACE("Ctrl File: incorrect checksum", (long)computed - (long)stored, 0);
        return SQLUL_CTL_RC_INVALID;
    }
    if (poolId && *poolId != ctlGet32(image, ctlfield::poolId)) {
        CTL_TRACE("Ctrl File: unexpected Pool ID", *poolId, ctlGet32(image, ctlfield::poolId));
        return SQLUL_CTL_RC_INVALID;
    }
    if (objectId && *objectId != ctlGet32(image, ctlfield::objectId)) {
        CTL_TRACE("Ctrl File: unexpected Object ID", *objectId, ctlGet32(image, ctlfield::objectId));
        return SQLUL_CTL_RC_INVALID;
    }
    return 0;
}

// A given image is checked in place of the layout's own, and firstError is then left untouched. It
// is set only when the layout's own image fails.
int sqlulCtlValidate(int expectEven, const uint32_t* poolId, const uint32_t* objectId, const uint8_t* image,
                     const sqlulCtlLayout* own, int32_t* firstError) {
    if (image) return sqlulCtlValidate(expectEven, poolId, objectId, image);
    const int rc = sqlulCtlValidate(expectEven, poolId, objectId, own->image);
    if (rc != 0 && firstError) *firstError = SQLUL_CTL_ERR_FILE;
    return rc;
}

// The input job supplies offset and length for the kinds that take them from the caller. With
// `out` the job goes into a new block from the layout's pool and `in` stays as it was; without it
// the result is written back to `in`.
int sqlulCtlMakeJob(sqlulCtlLayout* layout, int operation, uint32_t kind, void* buffer, sqlulCtlJob** out,
                    sqlulCtlJob* in, int32_t* firstError) {
    sqlulCtlJob job{};
    if (in) job = *in;
    job.operation = operation;
    job.transferred = 0;
    job.origin = 0;
    uint8_t* image = layout->image;
    if (operation == SQLUL_CTL_OP_RESIZE) {
        job.kind = 0;
        job.offset = ctlResizeSize(image);
        job.buffer = nullptr;
        job.length = 0;
        // Making a resize job already changes the image: the new size becomes the high water mark
        // before any file operation. The checksum is not stamped again here.
        ctlPut64(image, ctlfield::highWaterMark, job.offset);
    } else if (operation == SQLUL_CTL_OP_READ || operation == SQLUL_CTL_OP_WRITE) {
        const KindRange* range = findKind(kind);
        if (!range || !fillRange(image, *range, buffer, job)) return badJob("Unexpected data type.", firstError);
        job.kind = kind;
        // Until TERMINATE ENABLED is set, an APG write drops the caller's offset and goes out with
        // origin 2 and offset 0. Afterwards the caller's offset stands, with origin 0. Reads are
        // not affected.
        if (kind == SQLUL_CTL_APG && operation == SQLUL_CTL_OP_WRITE &&
            !sqlulCtlTestBit(image, SQLUL_CTL_BIT_TERMINATE_ENABLED)) {
            job.origin = 2;
            job.offset = 0;
        }
    } else {
        return badJob("Unexpected Operation Type.", firstError);
    }
    if (!out) {
        if (in) *in = job;
        return 0;
    }
    // The job is built and checked before this allocation, so a refused kind or operation leaves
    // no block behind.
    void* block = nullptr;
    if (sqlogmblk(layout->pool, sizeof(sqlulCtlJob), 0, &block) != 0) {
        CTL_REPORT("Cannot allocate RW Job.", SQLUL_CTL_RC_MEMORY);
        setFirst(firstError, SQLUL_CTL_ERR_MEMORY);
        return SQLUL_CTL_RC_MEMORY;
    }
    *out = static_cast<sqlulCtlJob*>(block);
    **out = job;
    return 0;
}

void ctlNewFileHeader(uint8_t* image, uint32_t poolId, uint32_t objectId, char action) {
    memset(image, 0, kFixed);
    ctlPut32(image, ctlfield::poolId, poolId);
    ctlPut32(image, ctlfield::objectId, objectId);
    ctlPut32(image, ctlfield::fileType, 0);
    ctlPut64(image, ctlfield::fileSize, kFixed);
    if (action == 'A' || action == 'I') sqlulCtlSetBit(image, SQLUL_CTL_BIT_INSERT);
    if (action == 'R') sqlulCtlSetBit(image, SQLUL_CTL_BIT_REPLACE);
    sqlulCtlSetBit(image, SQLUL_CTL_BIT_NOINIT);
    ctlPut32(image, ctlfield::apgImagesNeeded, 0);
    ctlPut32(image, ctlfield::dataConsistencyPoints, 0);
    ctlPut32(image, ctlfield::smpCount, 0);
    // Has to come last, since the fields and bits written above enter the sum.
    ctlStampChecksum(image);
}

// Pages follow the stream in the order DAT, LF, LOB. With a 4096-byte stream, a DAT page of 4096
// and an APG size of 8192, they start at kFixed + 4096, + 8192 and + 16384. Without LF the LOB
// page moves up to kFixed + 8192.
void ctlPlacePage0(uint8_t* image, bool withDat, bool withLf, bool withLob) {
    const uint64_t dat = kFixed + (uint64_t)ctlGet32(image, ctlfield::streamLength);
    if (withDat) ctlPut64(image, ctlfield::datPage0, dat);
    uint64_t end = dat + ctlGet32(image, ctlfield::datPageSize);
    if (withLf) {
        ctlPut64(image, ctlfield::lfPage0, end);
        end += ctlApgSize(image);
    }
    if (withLob) ctlPut64(image, ctlfield::lobPage0, end);
}

// A nonzero page offset marks the page as present, so ctlPlacePage0 has to run first. For its
// example with all three pages the size is kFixed + 4096 + 4096 + 8192 + 8192 = kFixed + 24576,
// the end of the LOB page.
uint64_t ctlResizeSize(const uint8_t* image) {
    uint64_t size = kFixed + (uint64_t)ctlGet32(image, ctlfield::streamLength);
    if (ctlGet64(image, ctlfield::datPage0)) size += ctlGet32(image, ctlfield::datPageSize);
    if (ctlGet64(image, ctlfield::lfPage0)) size += ctlApgSize(image);
    if (ctlGet64(image, ctlfield::lobPage0)) size += ctlApgSize(image);
    return size;
}

// Works on a copy and leaves `image` unchanged; the two buffers must not overlap. The APG and SMP
// fields are zeroed before the stamp, so the copy's checksum matches its reduced content.
void ctlMinImage(const uint8_t* image, uint8_t* min) {
    memcpy(min, image, kFixed);
    sqlulCtlSetBit(min, SQLUL_CTL_BIT_MIN_RECV_ON);
    ctlPut32(min, ctlfield::apgImagesNeeded, 0);
    ctlPut32(min, ctlfield::smpCount, 0);
    ctlPut64(min, ctlfield::firstSmp, 0);
    ctlStampChecksum(min);
}

int ctlSizesSound(const uint8_t* image) {
    if (!isPowerOfTwoPageSize(ctlGet32(image, ctlfield::datPageSize)) ||
        !isPowerOfTwoPageSize(ctlGet32(image, ctlfield::inxPageSize)) ||
        !isPowerOfTwoPageSize(ctlApgSize(image)))
        return 0;
    return 1;
}

namespace {

// 1 when `length` bytes at `offset` lie within `size` (no overflow).
bool within(uint64_t offset, uint64_t length, uint64_t size) { return offset <= size && length <= size - offset; }

// Offset 0 means there is no such page and passes. Any other offset must lie behind the fixed
// part, with the whole page inside the file.
bool page0Holds(const uint8_t* image, kvtRecordField offset, uint32_t length, uint64_t fileSize) {
    const uint64_t at = ctlGet64(image, offset);
    return at == 0 || (at >= kFixed && within(at, length, fileSize));
}

bool lifeBoatHolds(const uint8_t* image, uint64_t fileSize) {
    // With the bit off, the life boat fields are not looked at, whatever they contain.
    if (!sqlulCtlTestBit(image, SQLUL_CTL_BIT_LIFE_BOAT)) return true;
    const uint64_t total = ctlGet32(image, ctlfield::lbTotalSize);
    if (ctlGet64(image, ctlfield::lbOffset) < kFixed) return false;
    // Added in 64 bits, since two 32-bit sizes such as 0xFFFFFFFF and 1 would wrap to 0 and pass
    // the comparison with the total.
    const uint64_t parts = (uint64_t)ctlGet32(image, ctlfield::lbMediaSize) + ctlGet32(image, ctlfield::lbSourceSize);
    return parts <= total && within(ctlGet64(image, ctlfield::lbOffset), total, fileSize);
}

bool smpsHold(const uint8_t* image, uint64_t fileSize) {
    const uint64_t count = ctlGet32(image, ctlfield::smpCount);
    if (count == 0) return true;
    const uint32_t s = ctlApgSize(image);
    const uint64_t first = ctlGet64(image, ctlfield::firstSmp);
    // Limits the count before it is multiplied: a file of 1048576 bytes allows at most 1048576 /
    // 512 = 2048 SMPs.
    if (s == 0 || first < kFixed || count > fileSize / SQLUL_SMP_BYTES) return false;
    const uint64_t last = first + (count - 1) * ctlSmpStride(s);  // below 2^64: count and S are bounded
    // Checking the last SMP covers those before it, because they lie between it and `first`, which
    // is already known to be past the fixed part. The comparison with `first` catches a sum that
    // wrapped.
    return last >= first && within(last, SQLUL_SMP_BYTES, fileSize);
}

}  // namespace

int ctlBoundsHold(const uint8_t* image, uint64_t fileSize) {
    // Page sizes are checked first because the tests below use them as lengths and for the SMP
    // stride.
    if (fileSize < kFixed || !ctlSizesSound(image)) return 0;
    const uint64_t stream = ctlGet64(image, ctlfield::streamOffset);
    // The stream is either not placed yet (0) or starts directly behind the fixed part.
    if (stream != 0 && stream != kFixed) return 0;
    if (!within(kFixed, ctlGet32(image, ctlfield::streamLength), fileSize)) return 0;
    const uint32_t s = ctlApgSize(image);
    if (!page0Holds(image, ctlfield::datPage0, ctlGet32(image, ctlfield::datPageSize), fileSize) ||
        !page0Holds(image, ctlfield::lfPage0, s, fileSize) || !page0Holds(image, ctlfield::lobPage0, s, fileSize))
        return 0;
    return lifeBoatHolds(image, fileSize) && smpsHold(image, fileSize) ? 1 : 0;
}

// Tests the latest phase first, so bits still set from earlier phases do not hide it. A finished
// load phase already counts as build, and the row count is given for 'L' alone; otherwise it is 0.
char sqlulCtlRestartPhase(const uint8_t* image, uint64_t* committed) {
    constexpr int kBuildB = 18, kBuildE = 19, kDeleteB = 20, kDeleteE = 21;
    // The progress record's committed rows: the input rows a restart reads past.
    constexpr kvtRecordField kCommittedRows{.offset = 56, .width = 4};
    if (committed) *committed = 0;
    if (sqlulCtlTestBit(image, kDeleteB) || sqlulCtlTestBit(image, kDeleteE)) return 'D';
    if (sqlulCtlTestBit(image, kBuildB) || sqlulCtlTestBit(image, kBuildE) ||
        sqlulCtlTestBit(image, SQLUL_CTL_BIT_LOAD_PHASE_E))
        return 'B';
    if (committed) *committed = ctlGet32(image, kCommittedRows);
    return 'L';
}
