// The values of one complete IXF row made ready as the column matcher's
// plan says (the second half of sqluiirr).
#pragma once

#include "ixfreport.h"
#include "sqluiiwa.h"

struct sqlz_value;

namespace ixf {

// 0, a row warning already written (3125, 3511, 3133), 3108 for a rejected
// row, or a negative code.
int prepareRow(Uiiwa* wa, Reporter& report, sqlz_value* values, int32_t count);

}  // namespace ixf
