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

#include "DIRSelect.h"
#include "TimeStamp.h"
#include "ZQRC.h"
#include "ZQSTRING.h"
#include "rowcolumns.h"

class SqlDialect;

// The stored fields of a step; the status as its number (statusEnum).
struct BVRecord {
    std::int32_t persistentFlag = 0;
    std::int32_t status = 1;  // Development
    std::int32_t version = 1;
    ZQSTRING contact;
    TimeStamp createTs;  // the moment the record was made
    std::int32_t atomicFlag = 0;
    std::int32_t externPopulated = 0;
    std::int32_t dataNotPresent = 0;  // must_have_data
    std::int32_t byRequestSchedule = 0;
    std::int32_t autoGenSelectStmt = 0;
    std::int32_t grantToPublic = 0;
    std::int32_t retryInterval = 0;
    std::int32_t retryCount = 0;
    std::int32_t lastColSeqNmCreate = 0;
    std::int32_t lastColSeqNmAlter = 0;
    std::int32_t createTarTab = 0;
    std::int32_t bvType = 0;  // the bits of an unsigned step kind
    std::int32_t sqlWarning = 0;
    std::int32_t selectDistinct = 0;
    std::int32_t groupBy = 0;
    std::int32_t having = 0;
    ZQSTRING stepSubType;  // EUIJoinXY
    std::int32_t autoGenCreateStmt = 0;
    std::int32_t primaryKeyNew = 0;
    std::int32_t foreignKeyNew = 0;
    std::int32_t commitDelete = 0;
    std::int32_t commitRowCount = 0;
    std::int32_t populationType = 8;
    ZQSTRING progFuncId = "XXXXXXXXXX";  // an unset id
    std::int32_t schedulesFlag = 0;
    std::int32_t multiDRLinkFlag = 0;
    std::int32_t userGenUpdateStmt = 0;
    std::int32_t traceLevel = 0;
    std::int32_t enableTrace = 0;
    std::int32_t dependencyFlag = 1;
};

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
