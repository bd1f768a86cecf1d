// The quick plan of a row: what preparing a row does to each value, worked
// out once from the column matcher's arrays so that rows of plain columns
// (numbers, dates and times, CHAR and VARCHAR in the file's code page)
// need no look at the IXF column records. Anything else (copies,
// conversions, graphic or large-object values, DATALINKs) leaves the plan
// unusable and every row takes the general path.
#pragma once

#include <stdint.h>

#include "sqluiiwa.h"

struct sqlz_value;

namespace ixf {

enum class StepKind : uint8_t { Absent, Fixed, Double, Real, Decimal, Varying };

// One target column's step.
struct RowStep {
    StepKind kind;
    uint16_t type;             // the value's type the step was made for
    bool text;                 // a CHAR or VARCHAR target: the over-long check
    int16_t preset;            // the length each row starts from
    int16_t sourceLength;      // 0, or the length a fixed value is given
    uint16_t varyingMax;       // a varying value's most characters
    int32_t limit;             // the target's maximum length
    uint16_t record;           // its data record (from 0)
    uint32_t valueAt;          // where the value begins in that record's area, behind its indicator
    uint32_t valueEnd;         // where a fixed value ends, or a varying value's prefix
    const int16_t* indicator;  // the null indicator in its data area (null: not nullable)
    const uint8_t* prefix;     // a varying value's length prefix in its data area
};

// What the straight form does with one value: its kind, and whether a
// null indicator precedes it.
enum class StraightOp : uint8_t {
    Fixed, NullableFixed, Varying, NullableVarying, Double, NullableDouble, Real, NullableReal,
    Decimal, NullableDecimal,
    // Behind the last step: the row's values are done.
    End
};

// One value of the straight form, with everything a row needs of it at
// hand and the options that are the same for every row folded in. Its
// places are counted from the start of its record's data part, which lies
// in the record's area or, read in place, in the transfer buffer.
struct StraightStep {
    sqlz_value* value;
    uint64_t nullBits;         // a null value's length and null flag as its descriptor's first word holds them
    uint64_t presentDiff;      // what makes those a present fixed value's (its source length, else the preset; no flag)
    uint32_t homeAt;           // where the value (a varying value's prefix) begins, behind its indicator
    uint32_t valueEnd;         // where a fixed value ends, or a varying value's prefix
    uint16_t record;           // its data record (from 0)
    StraightOp op;
    uint8_t packedBytes;       // a decimal value's bytes
    uint16_t type;             // the value's type the step was made for
    uint16_t varyingMax;       // a varying value's most characters, else 0
};

// Where a row's data part of a record lies (its area, or the transfer
// buffer when read in place), and the bytes of it the record delivered.
struct RowPart {
    uint8_t* start;
    uint32_t delivered;
};

}  // namespace ixf

// Built for one values array and column count; the matcher drops it.
struct IxfRowPlan {
    const sqlz_value* values;
    int32_t count;
    bool usable;
    // No text value of any row can exceed its target, so no row is
    // rejected: the straight steps check and prepare a row in one pass.
    bool straight;
    ixf::RowStep* steps;
    // The values the rows read (one more step of op End behind them), and
    // those of absent columns (their preset length only).
    int32_t straightCount;
    ixf::StraightStep* straightSteps;
    // Per data record, the current row's part of it.
    ixf::RowPart* parts;
    int32_t absentCount;
    uint16_t* absent;
    // Per data record of a straight form: its type and number bytes ("D"
    // and three digits) as one little-endian word, 0 past record 999.
    uint32_t* recordWords;
};

namespace ixf {

// The work area's plan for `values`, built when there is none for them;
// null when no memory was left for it.
const IxfRowPlan* buildRowPlan(Uiiwa* wa, sqlz_value* values, int32_t count);
inline const IxfRowPlan* rowPlan(Uiiwa* wa, sqlz_value* values, int32_t count) {
    const IxfRowPlan* plan = wa->rowPlan;
    if (plan && plan->values == values && plan->count == count) return plan;
    return buildRowPlan(wa, values, count);
}

}  // namespace ixf
