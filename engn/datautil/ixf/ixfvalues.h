// The values of one complete IXF row made ready as the column matcher's
// plan says (the second half of sqluiirr).
#pragma once

#include <stdint.h>

#include "ixfreport.h"
#include "sqluiiwa.h"

struct sqlz_value;
struct IxfRowPlan;

namespace ixf {

// 0, a row warning already written (3125, 3511, 3133), 3108 for a rejected
// row, or a negative code.
int prepareRow(Uiiwa* wa, Reporter& report, sqlz_value* values, int32_t count);

// One row the plain way: every data record lies whole in the current
// buffer with a plain head, and the straight form of a plan made for these
// values serves the row (no trace, no skip mode). Where it cannot, the row
// goes on by generalRow from the first record it did not read (past the
// last when the records were read and the values are left for
// prepareRow). sqluiirr's result. `One`: the rows have one data record
// (a row of several goes on by plainRowOf<false>).
template <bool One>
int plainRowOf(Uiiwa* wa, sqlz_value* values, int32_t count);
inline int plainRow(Uiiwa* wa, sqlz_value* values, int32_t count) { return plainRowOf<true>(wa, values, count); }
// One row the general way, from its record `first` on (sqluiirr.cpp).
int generalRow(Uiiwa* wa, int32_t skip, sqlz_value* values, int32_t count, int32_t first);

// The straight form of the plan (plan.straight) applied to a complete
// row: true when it served the row, else the row is left for prepareRow
// with every value back at its home in its area.
bool straightRow(Uiiwa* wa, const IxfRowPlan& plan, sqlz_value* values);

}  // namespace ixf
