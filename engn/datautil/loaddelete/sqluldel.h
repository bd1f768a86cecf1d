// The delete phase of a load: the rows the index build listed in the
// ".rid" file (and, for a table with link columns, the ".dlr" file) are
// copied into the exception table with the load's time stamp and the text
// that says why, then deleted with their index keys and long values.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "sqld.h"
#include "sqlo.h"
#include "sqluint.h"

struct sqlucacb;

// Codes of the phase's own refusals.
#define SQLULDEL_PROBE "SQLULDEL"
#define SQLULDEL_REASON_OPEN "1"
#define SQLULDEL_REASON_READ "2"
#define SQLULDEL_REASON_DAMAGED "4"

// One entry of a RID block (a row a unique index refused) or of a DLR
// block (a row's rejected link column).
struct sqlulDelEntry {
    uint32_t rid;
    uint32_t value;   // RID: the index id; DLR: the column number
    uint32_t reason;  // DLR: the reason code
};

// The reader of a RID or a DLR file: 4096-byte blocks, each checked
// (checksum, the table's ids, the kind, a count within the block's room)
// before an entry is used. A file that cannot be opened reads as empty.
class sqlulRidDlrReader {
public:
    sqlulRidDlrReader(int32_t dlr, uint16_t poolId, uint16_t tableId) : dlr_(dlr), poolId_(poolId), tableId_(tableId) {}
    ~sqlulRidDlrReader();
    sqlulRidDlrReader(const sqlulRidDlrReader&) = delete;
    sqlulRidDlrReader& operator=(const sqlulRidDlrReader&) = delete;
    // Opens the file (absent: empty).
    void open(const char* name);
    // The next block's entries appended to `out`: 1 with a block, 0 at the
    // end, or the refusal: -3508 with reason "2" (short or unreadable) or
    // "4" (a check failed) in `reason`.
    int next(std::vector<sqlulDelEntry>& out, const char** reason);
    // Checks one block held in memory and appends its entries: 0 or the refusal as above.
    int takeBlock(const uint8_t* block, std::vector<sqlulDelEntry>& out, const char** reason) const;
    uint32_t blocksRead() const { return blocksRead_; }
    const std::string& name() const { return name_; }

private:
    int32_t dlr_;
    uint16_t poolId_, tableId_;
    std::string name_;
    SQLO_FHANDLE handle_{};
    bool open_ = false;
    uint32_t blocksRead_ = 0;
};

// A row the phase removes: its row id, the index ids that refused it and
// its rejected link columns, in file order.
struct sqlulDelRow {
    uint32_t rid = 0;
    std::vector<uint32_t> indexIds;
    std::vector<sqlulDelEntry> links;
};

// The rows of the two files' entries, in ascending row id (unsigned), each
// row once: the index build writes duplicates per index in key order, so
// the entries are sorted before they are merged.
std::vector<sqlulDelRow> sqlulMergeDeleteRows(std::vector<sqlulDelEntry> rids, std::vector<sqlulDelEntry> dlrs);
// The violation text of a row: "00001I00005%.5d", "00001L%.5d" + detail
// or "00002I00005%.5d : L%.5d" + detail (the detail "%.4d" count, then
// "%.4d%.5d" per link column).
std::string sqlulViolationText(const sqlulDelRow& row);

// The exception table's row of a fetched record: the table's columns in
// order (read through the engine's row reader, offsets checked first),
// the load's time stamp when the exception table has one more column and
// the violation text when it has two. LOB and long-field values are read
// from the table and stored anew in the exception table when its column
// has the same type; otherwise they go empty (a diagnostic names the
// column). 0 or the engine's code.
struct sqlulExceptionRow {
    std::vector<uint8_t> record;              // the fetched row's copy the column values point into
    std::vector<SQLD_VALUE> values;
    std::vector<std::vector<uint8_t>> bytes;  // per value: the bytes of a value made here (empty: into record)
    std::vector<SQLD_VALUE*> pointers;
};
int sqlulBuildExceptionRow(struct sqle_agent_privatecb* agent, SQLD_TCB* table, SQLD_TCB* exception,
                           const uint8_t* record, uint32_t length, const uint8_t* timestamp, const std::string& text,
                           sqlulExceptionRow* row);

// Per column of a table of `columns` columns, whether the link-column list
// of a violation text names it (the DATALINK columns that keep their link
// when their row is deleted): the list at byte 11 after "00001L", at byte
// 25 after "00002"; read only as far as the text goes.
std::vector<bool> sqluMarkedLinkColumns(const char* text, uint16_t columns);

// The time stamp value of the load (10 bytes, the TIMESTAMP type's form) from the engine's clock.
void sqlulDeleteTimestamp(uint8_t* out);
