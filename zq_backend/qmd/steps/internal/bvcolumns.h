// The 36 columns of BUSINESSVIEW after the common head, described once, with
// the field of BVRecord that each holds. BVRecord is the stored part of a
// step with its defaults; a loaded row starts from the defaults of a new
// step, so that a NULL column gives its field a new step's value (the retry
// columns excepted: NULL loads as kRetryFromConfiguration).
//
// The step's trace level is written twice, to max_editions (an integer)
// and to traceLevel (a smallint), and read back from max_editions: the
// select names max_editions at positions 5 and 34 and keeps only the
// second. The two column-sequence copies are written as held and always
// load as 0. The update writes columns 1 to 31, then traceLevel,
// enableTrace, userGenUpdateStmt and dependencyFlag; multiDRLinkFlag has
// statements of its own (adjustMultiDRLink).
#pragma once

#include <cstdint>
#include <span>

#include "BVRecord.h"
#include "DIRSelect.h"
#include "TimeStamp.h"
#include "ZQRC.h"
#include "ZQSTRING.h"
#include "rowcolumns.h"

class SqlDialect;


namespace bvcol {

inline constexpr std::size_t kCount = 36;
// What a NULL retry column loads as: the configured value is read on use.
inline constexpr std::int32_t kRetryFromConfiguration = -99;

// The specs of the select (kCount), of the insert (kCount) and of the
// update (kCount - 1), each in its statement's order.
std::span<const rowcol::Spec> selectSpecs();
std::span<const rowcol::Spec> insertSpecs();
std::span<const rowcol::Spec> updateSpecs();
// The record's values in the insert's and in the update's order.
rowcol::Values insertValues(const BVRecord& record);
rowcol::Values updateValues(const BVRecord& record);
// A fetched row's values (the select's order) over the defaults given.
BVRecord record(const rowcol::Values& values, const BVRecord& defaults);

// The status texts of the column: "Development", "Test", "Production",
// "None" for any other value; a text that names none gives 0 (case counts).
ZQSTRING statusText(std::int32_t status);
std::int32_t statusFromText(const ZQSTRING& text);

// "prefix.BusinessView" with the configured schema prefix.
ZQSTRING table();

// The select's 36 column names in its order (quoted where the back end
// reserves them), each after qualifier (an alias and a point, or nothing),
// joined by commas: the SELECT list of a statement written by hand that
// binds its row as buildSelect does.
ZQSTRING selectColumns(const SqlDialect& dialect, const char* qualifier);

}  // namespace bvcol

// The row buffer of the step select: the 36 columns in the select's order.
// The lists that write their own statement instead of going through a
// DIRSelect bind the common columns here too, and the ids of two further
// objects that their rows name beside the step.
struct BVBuffer : rowcol::RowBuffer {
    BVBuffer() : RowBuffer(bvcol::selectSpecs()) {}
    DIRCommonRow common;
    char furtherId[2][11] = {};
    SQLLEN furtherIdInd[2] = {};
};
