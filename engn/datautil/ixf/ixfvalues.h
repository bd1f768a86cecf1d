// The values of one complete IXF row made ready as the column matcher's
// plan says (the second half of sqluiirr).
#pragma once

#include "ixfreport.h"
#include "sqluiiwa.h"

struct sqlz_value;
struct IxfRowPlan;

namespace ixf {

// 0, a row warning already written (3125, 3511, 3133), 3108 for a rejected
// row, or a negative code.
int prepareRow(Uiiwa* wa, Reporter& report, sqlz_value* values, int32_t count);

// The straight form of the plan (plan.straight) applied to a complete
// row: true when it served the row, else the row is left for prepareRow
// with every value back at its home in its area.
bool straightRow(Uiiwa* wa, const IxfRowPlan& plan, sqlz_value* values);

}  // namespace ixf
