// The five own columns of ATTRIBUTELINK, described once, in the order the
// row is written and read, and the table's name.
#pragma once

#include <span>

#include "ZQSTRING.h"
#include "rowcolumns.h"

namespace linkcol {

enum Column { kType, kOperatorExp, kUseANDSep, kOrderNo, kOperExp2, kCount };

std::span<const rowcol::Spec> specs();
// "prefix.attributelink" with the configured schema prefix.
ZQSTRING table();

}  // namespace linkcol
