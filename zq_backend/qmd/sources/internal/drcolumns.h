// The 50 columns of DATARESOURCE after the common head, described once, in
// the order the row is written and read (insert, update and select add them
// in this order), each with the field of DRRecord that it holds. DRRecord
// is the stored part of a table definition with its defaults; a loaded row
// starts from those defaults, so that a NULL column gives its field the
// value of a new definition. DRKVT2Cols_t is the row buffer a select binds.
#pragma once

#include <cstdint>
#include <span>

#include "DRRecord.h"
#include "TimeStamp.h"
#include "ZQRC.h"
#include "ZQSTRING.h"
#include "rowcolumns.h"


namespace drcol {

inline constexpr std::size_t kCount = 50;

// The column specs in the row's order.
std::span<const rowcol::Spec> specs();
// The record's values in the row's order: the enumerations as their fixed
// texts (a value without a row as the empty text).
rowcol::Values values(const DRRecord& record);
// A fetched row's values as a record: NULL columns keep the defaults; a
// fixed text that names no row of its enumeration gives -1.
DRRecord record(const rowcol::Values& values);

// "prefix.DataResource" with the configured schema prefix.
ZQSTRING table();

}  // namespace drcol

// The row buffer of a select of the 50 columns, in the row's order.
struct DRKVT2Cols_t : rowcol::RowBuffer {
    DRKVT2Cols_t() : RowBuffer(drcol::specs()) {}
};
