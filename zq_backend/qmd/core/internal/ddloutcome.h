// The outcomes of the control-database DDL that count as done: a statement
// that failed with one of a fixed list of SQL codes (an object that exists,
// an update that found no row, ...) did what the set-up needs.
#pragma once

#include <algorithm>
#include <initializer_list>

#include "ZQRC.h"

namespace qmd {

// The engine's code of a statement that had nothing to do.
inline constexpr int kSqlNothingChanged = 513;

inline bool countsAsDone(const ZQRC& rc, std::initializer_list<int> codes) {
    return rc == 0 || std::find(codes.begin(), codes.end(), rc.GetSecondaryCode()) != codes.end();
}

}  // namespace qmd
