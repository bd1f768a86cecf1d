// The row calls' shared steps: placing a record where there is room, the
// free-space control entries and the append hint, reading a row (following
// its pointer) and taking an overflow record away.
#pragma once

#include <cstdint>

#include "datapage.h"
#include "sqld.h"

namespace kvt::dm {

// Places the record under the table's latch; `rid` gets its row id.
int placeRecord(SQLD_TCB& table, const RecordParts& parts, uint32_t* rid);
// Writes a page's free bytes into its free-space control entry.
int noteFree(SQLD_TCB& table, uint32_t page, uint32_t free);
// A page's room changed: its entry (room taken at once; room gained once
// the entry could not hold as much as it leaves untold, or that is a
// sixteenth of a page), and the append hint when it lies before it.
int freed(SQLD_TCB& table, uint32_t page, uint32_t free);
// The row of `rid` into `out`, through its pointer when it moved (`away`
// gets the overflow record's row id, else SQLD_NO_RID).
int readRow(SQLD_TCB& table, uint32_t rid, uint8_t* out, uint32_t room, uint32_t* length, uint32_t* away);
// The row of the overflow record `target` whose home is `home`;
// SQLD_RECORD_NOT_FOUND when the record is not that row's.
int readOverflow(SQLD_TCB& table, uint32_t home, uint32_t target, uint8_t* out, uint32_t room, uint32_t* length);
// Frees the overflow record `target` of `home` when it is that row's.
int removeOverflow(SQLD_TCB& table, uint32_t home, uint32_t target);
// Inserts a row as sqldRowInsert does; `leftChanges` tells a failure that
// may have left pages changed (a refusal before the row was placed, or a
// unique index's whose keys and row were all taken back, left none).
int insertRow(sqle_agent_privatecb* agent, SQLD_TCB& table, SQLD_VALUE* const* values, uint32_t count, uint32_t* rid,
              bool* leftChanges);
// The table's row of the values, in its format.
int buildRow(SQLD_TCB& table, SQLD_VALUE* const* values, uint32_t count, uint8_t* out, uint32_t* length);

}  // namespace kvt::dm
