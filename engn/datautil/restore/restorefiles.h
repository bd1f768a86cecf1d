// The restore's two state files in the database directory (SQLDBDIR): the
// restore-in-progress file ".BRG" (one 266-byte record: the database's name
// and path and a flag word) and the incremental-restore file ".BRI" (a
// 176-byte header and 52-byte entries, one per table space of a chain in
// progress). Both are written and read field by field, little-endian.
//
// Durability: a ".BRG" is synced with its folder before the restore writes
// anything into the database; a new ".BRI" is written under a temporary
// name, synced and renamed over its name with the folder synced; each
// update is synced before the image counts as restored. A ".BRI" whose
// count promises more entries than its size holds (a torn file) is a read
// failure, never read past.
#pragma once

#include <cstddef>
#include <cstdint>

#include "restoreagent.h"
#include "sqlca.h"

struct SQLU_BAGT_CB;

inline constexpr uint32_t SQLUD_BRG_SIZE = 266;
inline constexpr uint32_t SQLUD_BRG_NAME = 9;
inline constexpr uint32_t SQLUD_BRG_PATH = 255;
inline constexpr uint32_t SQLUD_BRG_FLAG_OFFSET = 264;
inline constexpr uint16_t SQLUD_BRG_IN_PROGRESS = 2;  // the flag bit: a restore is not finished
inline constexpr uint32_t SQLUD_BRI_HEADER_SIZE = 176;
inline constexpr uint32_t SQLUD_BRI_ENTRY_SIZE = 52;
inline constexpr uint32_t SQLUD_BRI_CA_OFFSET = 0x24;
inline constexpr uint32_t SQLUD_BRI_COUNT_OFFSET = 0xAC;

// Open options of the state files (sums of the layer's open options).
inline constexpr uint32_t SQLUD_OPEN_CREATE_KEEP = 79;   // create or open, read and write, keep
inline constexpr uint32_t SQLUD_OPEN_READ = 16;          // read
inline constexpr uint32_t SQLUD_OPEN_BRI_CREATE = 95;    // the ".BRI" of an incremental restore
inline constexpr uint32_t SQLUD_OPEN_BRI_READ = 20;      // the ".BRI" otherwise

// Codes of the state files.
inline constexpr int32_t SQLUD_SQLCODE_STATE_FILE = -2024;
inline constexpr int32_t SQLUD_SQLCODE_DELETE_WARNING = 2521;
inline constexpr int32_t SQLUD_SQLCODE_BRG_READ = -1120;
inline constexpr int32_t SQLUD_SQLCODE_BRI_DAMAGED = -2549;
inline constexpr int32_t SQLUD_SQLCODE_REDIRECT_IN_CHAIN = -2008;
inline constexpr int SQLUD_ADMIN_BRI_DAMAGED = 8007;
inline constexpr int32_t SQLUD_OS_BRI_DAMAGED = int32_t(0x870F0016);

// The file name rule: the database folder D/N (with or without a trailing
// separator) gives D/SQLDBDIR/N<suffix>. `out` has SQLUD_PATH_SIZE bytes.
// 0, or the path splitter's code (also for a name that does not fit).
int sqludBuildRestoreFilePath(char* out, const char* suffix, const char* dbPath);

// The ".BRG" record.
struct sqludBrgRecord {
    char dbName[SQLUD_BRG_NAME] = {};
    char dbPath[SQLUD_BRG_PATH] = {};
    uint16_t flag = 0;
};
void sqludPutBrg(const sqludBrgRecord& record, uint8_t out[SQLUD_BRG_SIZE]);
void sqludGetBrg(const uint8_t in[SQLUD_BRG_SIZE], sqludBrgRecord& record);

// The ".BRI" file: the header and `count` entries into `out`
// (176 + 52 × count bytes; the link words written as 0).
size_t sqludBriSize(uint32_t count);
void sqludPutBri(const SQLUD_BRI_HEADER& header, const SQLUD_BRI_ENTRY* entries, uint32_t count, uint8_t* out);
// Reads a ".BRI" of `size` bytes: 0 with the header (its count) and, when
// `entries` is not null, the entries (room for header.count); -2024 when the
// size is shorter than the header or than what its count promises.
int32_t sqludGetBriHeader(const uint8_t* in, size_t size, SQLUD_BRI_HEADER& header);
void sqludGetBriEntries(const uint8_t* in, uint32_t count, SQLUD_BRI_ENTRY* entries);

// Fills `ca`: the sqlcode, the tokens "%d%c%s" (the reason of the layer's
// code, 0xFF, the text) and the probe name of `function`.
void sqludFillSqlca(sqlca* ca, int32_t sqlcode, int32_t osCode, const char* text, uint32_t function);

// Records a state file's failure in the agent's error record: the sqlcode
// with the reason of the layer's code and the text as tokens; the agent's
// error state becomes failed. Answers the sqlcode.
int32_t sqludStateFileError(SQLU_BAGT_CB* agent, uint32_t function, int32_t sqlcode, int32_t osCode,
                            const char* text);

// Exports.
extern "C" {
// Writes the ".BRG" of the database (flag word 2), synced with its folder:
// the layer's code; the sqlca gets -2024 with ".BRG" on a failure.
int sqludCreateBRGFile(const char* dbPath, const char* dbName, sqlca* ca);
// The ".BRG"'s flag word into *flag (0 and 0 when there is none); -1120 for
// a failed read, the open's code for a failed open.
int sqlubrfg(void* unused, const char* dbPath, uint32_t* flag);
// Deletes the ".BRG" and then the ".BRI" (missing counts as done): the
// first failure.
int sqlubrde(void* unused, const char* dbPath);
}

// Agent-side operations: failures go into the agent's error record and set
// its error state to failed (2); each answers the sqlcode (0 on success).
int32_t sqludBuildBRGPath(SQLU_BAGT_CB* agent);
int32_t sqludBuildBRIPath(SQLU_BAGT_CB* agent);
int32_t sqludDeleteBRGFile(SQLU_BAGT_CB* agent);
int32_t sqludOpenBRIFile(SQLU_BAGT_CB* agent);
// Whether a usable ".BRI" exists (`found`), loaded into the agent.
int32_t sqludReadBRIFile(SQLU_BAGT_CB* agent);
int32_t sqludCreateBRIFile(SQLU_BAGT_CB* agent);
int32_t sqludUpdateBRIFile(SQLU_BAGT_CB* agent);
int32_t sqludCloseBRIFile(SQLU_BAGT_CB* agent);
int32_t sqludDeleteBRIFile(SQLU_BAGT_CB* agent);
// Frees the agent's ".BRI" copy.
void sqludFreeBRI(SQLU_BAGT_CB* agent);

// The chain rules that the end of an image applies. `currentIds` gives a
// table space's current full and last backup identifiers and its state
// word: 0, or the engine's code.
using sqludBackupIdsFn = int (*)(void* context, uint16_t poolId, uint32_t* fullId, uint32_t* lastId,
                                 uint32_t* state);
// Sets and answers the complete flag: not creating, and no ".BRI" found, or
// the image is the chain's target and every entry whose table space has
// neither state bit 0x10 nor 0x40 has its identifiers.
int32_t sqludChainComplete(SQLU_BAGT_CB* agent, const char* imageTimestamp, sqludBackupIdsFn ids, void* context);
// Stores an image's values into the entry of each of its table spaces that
// has one.
void sqludUpdateBriEntries(SQLU_BAGT_CB* agent, uint32_t backupTime, uint32_t option, uint32_t lsnLow,
                           uint16_t lsnHigh, const uint32_t agentValues[3]);
