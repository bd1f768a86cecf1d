// The load control file's bytes: the 2992-byte fixed part at the start of
// each copy (".CT1", ".CT2") and of the MIN file, its 33 state bits, its
// checksum and control LSN, the record kinds that name the byte ranges an
// update reads or writes, and the RW job that carries one such range. All
// numbers are little-endian and read or written field by field at the
// offsets below; the image in memory is the fixed part's own bytes.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "kvtrecord.h"
#include "sqlomem.h"

// The fixed part's size and its checksum's range (747 words from 4).
#define SQLUL_CTL_FIXED_SIZE 2992u

// Record kinds: the byte ranges an update reads or writes as one unit.
#define SQLUL_CTL_HEADER 0x100u
#define SQLUL_CTL_PROGRESS 0x200u
#define SQLUL_CTL_PHASE 0x400u
#define SQLUL_CTL_BUILD 0x800u
#define SQLUL_CTL_LIFEBOAT 0x1000u
#define SQLUL_CTL_DAT_PAGE0 0x2000u
#define SQLUL_CTL_LF_PAGE0 0x4000u
#define SQLUL_CTL_LOB_PAGE0 0x8000u
#define SQLUL_CTL_SMP 0x10000u
#define SQLUL_CTL_APG 0x20000u
#define SQLUL_CTL_LIFEBOAT_DATA 0x40000u
#define SQLUL_CTL_SECTIONS 0x80000u
#define SQLUL_CTL_PENDING 0x100000u
// Every kind but the header.
#define SQLUL_CTL_DATA_KINDS 0x1ffe00u

// RW job operations.
#define SQLUL_CTL_OP_READ 1
#define SQLUL_CTL_OP_WRITE 2
#define SQLUL_CTL_OP_RESIZE 3

// State bits.
#define SQLUL_CTL_BIT_INVALID 0
#define SQLUL_CTL_BIT_VALID 1
#define SQLUL_CTL_BIT_TERMINATE_ENABLED 2
#define SQLUL_CTL_BIT_TERMINATED 3
#define SQLUL_CTL_BIT_LF 4
#define SQLUL_CTL_BIT_LOB 5
#define SQLUL_CTL_BIT_COPY_YES 6
#define SQLUL_CTL_BIT_INSERT 9
#define SQLUL_CTL_BIT_REPLACE 10
#define SQLUL_CTL_BIT_NOINIT 11
#define SQLUL_CTL_BIT_TABLE_CHANGED 14
#define SQLUL_CTL_BIT_CPT_DONE 15
#define SQLUL_CTL_BIT_LOAD_PHASE_E 17
#define SQLUL_CTL_BIT_LIFE_BOAT 24
#define SQLUL_CTL_BIT_MIN_RECV_ON 26
#define SQLUL_CTL_BIT_COUNT 33

// Internal result codes of the control file's layers.
#define SQLUL_CTL_RC_BAD_JOB (-1)
#define SQLUL_CTL_RC_LATCH (-2)
#define SQLUL_CTL_RC_MEMORY (-3)
#define SQLUL_CTL_RC_CREATE (-4)
#define SQLUL_CTL_RC_OPEN (-5)
#define SQLUL_CTL_RC_CLOSE (-6)
#define SQLUL_CTL_RC_DELETE (-7)
#define SQLUL_CTL_RC_SEEK (-8)
#define SQLUL_CTL_RC_READ (-9)
#define SQLUL_CTL_RC_WRITE (-10)
#define SQLUL_CTL_RC_RESIZE (-11)
#define SQLUL_CTL_RC_INVALID (-12)

// The engine codes the layers record as their first error.
#define SQLUL_CTL_ERR_FILE (-3508)
#define SQLUL_CTL_ERR_MEMORY (-3011)
#define SQLUL_CTL_ERR_INTERNAL (-3012)

// Pending-list records.
#define SQLUL_CTL_SHADOW_RECORD_SIZE 1136u

namespace ctlfield {
// Header (0-47).
inline constexpr kvtRecordField checksum{.offset = 0, .width = 4};
inline constexpr kvtRecordField poolId{.offset = 4, .width = 4};
inline constexpr kvtRecordField objectId{.offset = 8, .width = 4};
inline constexpr kvtRecordField fileType{.offset = 12, .width = 4};
inline constexpr kvtRecordField highWaterMark{.offset = 16, .width = 8};
inline constexpr kvtRecordField fileSize{.offset = 24, .width = 8};
inline constexpr kvtRecordField stateLow{.offset = 32, .width = 4};
inline constexpr kvtRecordField stateHigh{.offset = 36, .width = 4};
inline constexpr kvtRecordField lsn{.offset = 40, .width = 8};
// Progress (48-119): the caller's 72-byte block.
inline constexpr kvtRecordField progress{.offset = 48, .width = 72};
// Phase (120-671).
inline constexpr kvtRecordField apgImagesNeeded{.offset = 120, .width = 4};
inline constexpr kvtRecordField datPages{.offset = 124, .width = 4};
inline constexpr kvtRecordField initialDatPages{.offset = 128, .width = 4};
inline constexpr kvtRecordField phaseValue{.offset = 140, .width = 4};
inline constexpr kvtRecordField dataConsistencyPoints{.offset = 144, .width = 4};
inline constexpr kvtRecordField smpCount{.offset = 148, .width = 4};
inline constexpr kvtRecordField streamLength{.offset = 152, .width = 4};
inline constexpr kvtRecordField datPageSize{.offset = 156, .width = 4};
inline constexpr kvtRecordField inxPageSize{.offset = 160, .width = 4};
inline constexpr kvtRecordField apgPageSize{.offset = 164, .width = 4};
inline constexpr kvtRecordField lfLimit{.offset = 168, .width = 4};
inline constexpr kvtRecordField lobLimit{.offset = 172, .width = 4};
inline constexpr kvtRecordField lobValue{.offset = 176, .width = 4};
inline constexpr kvtRecordField streamOffset{.offset = 184, .width = 8};
inline constexpr kvtRecordField datPage0{.offset = 192, .width = 8};
inline constexpr kvtRecordField lfPage0{.offset = 200, .width = 8};
inline constexpr kvtRecordField lobPage0{.offset = 208, .width = 8};
inline constexpr kvtRecordField firstSmp{.offset = 216, .width = 8};
inline constexpr kvtRecordField dlCpId{.offset = 224, .width = 4};
inline constexpr kvtRecordField dlTransactionId{.offset = 228, .width = 7};
inline constexpr kvtRecordField dlTransactionNumber{.offset = 236, .width = 4};
inline constexpr kvtRecordField dlRowsCommitted{.offset = 240, .width = 4};
inline constexpr kvtRecordField dlRidPage{.offset = 244, .width = 4};
inline constexpr kvtRecordField dlServerCount{.offset = 248, .width = 4};
inline constexpr kvtRecordField dlServerIds{.offset = 252, .width = 64};
inline constexpr kvtRecordField tdHeaderType{.offset = 316, .width = 1};
inline constexpr kvtRecordField tdMetaIndex{.offset = 318, .width = 2};
inline constexpr kvtRecordField tdMetaRoot{.offset = 320, .width = 4};
inline constexpr kvtRecordField tdDescriptorRid{.offset = 324, .width = 4};
inline constexpr kvtRecordField tdCheckPending{.offset = 360, .width = 1};
inline constexpr kvtRecordField tdLastDeltaBid{.offset = 372, .width = 4};
inline constexpr kvtRecordField tdConstraintRid{.offset = 378, .width = 6};
inline constexpr kvtRecordField startTime{.offset = 388, .width = 15};
inline constexpr kvtRecordField sourceName{.offset = 403, .width = 259};
inline constexpr kvtRecordField keyCommitLsn{.offset = 662, .width = 6};
inline constexpr kvtRecordField poolInUse{.offset = 668, .width = 2};
// Build (672-687).
inline constexpr kvtRecordField inxSmpsDone{.offset = 672, .width = 4};
inline constexpr kvtRecordField indexesBuilt{.offset = 676, .width = 4};
inline constexpr kvtRecordField inxSmp{.offset = 680, .width = 8};
// Life boat descriptor (688-711).
inline constexpr kvtRecordField lbOperation{.offset = 688, .width = 1};
inline constexpr kvtRecordField lbTotalSize{.offset = 692, .width = 4};
inline constexpr kvtRecordField lbMediaSize{.offset = 696, .width = 4};
inline constexpr kvtRecordField lbSourceSize{.offset = 700, .width = 4};
inline constexpr kvtRecordField lbOffset{.offset = 704, .width = 8};
// Pending list (712-2991).
inline constexpr kvtRecordField shadowMask{.offset = 712, .width = 4};
inline constexpr kvtRecordField shadowSwitchIndex{.offset = 720, .width = 1136};
inline constexpr kvtRecordField shadowMetaRoot{.offset = 1856, .width = 1136};
}  // namespace ctlfield

// The manager's layout: its pool, its flags (0x1 a header being committed,
// 0x2 the old copy being invalidated) and the fixed-part image.
struct sqlulCtlLayout {
    SQLO_MEM_POOL pool;
    int initialised;
    uint32_t flags;
    uint8_t image[SQLUL_CTL_FIXED_SIZE];
};

// One read, write or resize of a byte range of a copy.
struct sqlulCtlJob {
    int operation;          // SQLUL_CTL_OP_*
    uint32_t kind;          // the record kind; 0 for a resize
    int origin;             // 0 from the start, 2 from the end
    uint64_t offset;        // from the origin; a resize's new size
    void* buffer;
    uint32_t length;
    uint32_t transferred;   // what the read or write moved
};

// Numbers of the image.
uint32_t ctlGet32(const uint8_t* image, kvtRecordField field);
uint64_t ctlGet64(const uint8_t* image, kvtRecordField field);
void ctlPut32(uint8_t* image, kvtRecordField field, uint32_t value);
void ctlPut64(uint8_t* image, kvtRecordField field, uint64_t value);

int sqlulCtlTestBit(const uint8_t* image, int n);
void sqlulCtlSetBit(uint8_t* image, int n);
void sqlulCtlClearBit(uint8_t* image, int n);
// The phase a restart of the load resumes in, by the state bits: 'D' the
// delete phase (its begin or end bit), 'B' the build phase (its bits or the
// load phase's end), else 'L' the load phase; `committed` (may be null)
// takes the progress record's committed row count for 'L', else 0.
char sqlulCtlRestartPhase(const uint8_t* image, uint64_t* committed);
// The name of state bit n ("VALID"); null outside 0-32.
const char* sqlulCtlBitName(int n);
// XOR of the 747 words at 4-2991.
uint32_t sqlulCtlChecksum(const uint8_t* image);
// Stores the checksum of the image at 0.
void ctlStampChecksum(uint8_t* image);

// The pending list's two records (kind 1 switch index, 2 meta root).
int sqlulCtlSetShadowInfo(uint8_t* image, int kind, const uint8_t* record);
void sqlulCtlClearShadowInfo(uint8_t* image, uint32_t mask);
const uint8_t* sqlulCtlGetShadowInfo(const uint8_t* image, int kind);

// The check of a copy's fixed part: VALID bit, LSN parity, checksum, pool,
// object, in this order; 0 or SQLUL_CTL_RC_INVALID (with a trace line when
// the trace is on). Null ids are not checked.
int sqlulCtlValidate(int expectEven, const uint32_t* poolId, const uint32_t* objectId, const uint8_t* image);
// The same check with no image given: the layout's own image is checked,
// and a failure also records SQLUL_CTL_ERR_FILE in `firstError` (the
// manager's). With an image it is the check above.
int sqlulCtlValidate(int expectEven, const uint32_t* poolId, const uint32_t* objectId, const uint8_t* image,
                     const sqlulCtlLayout* own, int32_t* firstError);

// Fills `in` (or, with `out`, a job allocated from the layout's pool) for
// record kind `kind`. A null buffer of a fixed-part kind takes the image's
// own range; SQLUL_CTL_APG takes its offset, SQLUL_CTL_SECTIONS its offset
// and length from `in`. A resize takes no kind and sets the high water mark
// to its size. Answers 0 or SQLUL_CTL_RC_BAD_JOB / SQLUL_CTL_RC_MEMORY;
// `firstError` (may be null) gets SQLUL_CTL_ERR_INTERNAL for a bad job
// when it is 0.
int sqlulCtlMakeJob(sqlulCtlLayout* layout, int operation, uint32_t kind, void* buffer, sqlulCtlJob** out,
                    sqlulCtlJob* in, int32_t* firstError);

// The new file's header for the action code ('A', 'I', 'R', ...).
void ctlNewFileHeader(uint8_t* image, uint32_t poolId, uint32_t objectId, char action);
// The page 0 offsets of the first consistency point, for the pages given:
// DAT page 0 behind the section stream, then LF and LOB page 0.
void ctlPlacePage0(uint8_t* image, bool withDat, bool withLf, bool withLob);
// The size of a copy cut behind the section stream and the placed page 0
// images.
uint64_t ctlResizeSize(const uint8_t* image);
// The MIN image of `image` into `min` (both SQLUL_CTL_FIXED_SIZE bytes).
void ctlMinImage(const uint8_t* image, uint8_t* min);
// 1 when the page sizes at 156, 160 and 164 are each 0 or a power of two
// from 4096 to 32768.
int ctlSizesSound(const uint8_t* image);
// 1 when every range the image announces lies within a copy of `fileSize`
// bytes: sound page sizes, the section stream, the page 0 images, the life
// boat (with bit 24) and the Ctrl SMPs that field 148 counts.
int ctlBoundsHold(const uint8_t* image, uint64_t fileSize);
// The distance from one Ctrl SMP to the next: 512 + 1920 x S.
inline uint64_t ctlSmpStride(uint32_t apgSize) { return 512u + 1920ull * apgSize; }
// The LF/LOB allocation page size S.
inline uint32_t ctlApgSize(const uint8_t* image) { return ctlGet32(image, ctlfield::apgPageSize); }
