// What the built-in lookup lists of the library (data-type conversion, ODBC
// compatibility, enumerations) share: one process-wide instance filled on
// first use, and listings whose place the caller keeps: the current row and
// the last row a listing step may look at.
#pragma once

#include <cstddef>
#include <mutex>
#include <vector>

#include "ZQRC.h"

// The place of a listing in a built-in list.
struct ListPosition {
    unsigned listIndex = 0;   // the row the listing gave last
    unsigned rangeLimit = 0;  // the last row a step may look at
};

namespace qmd {

// The process-wide instance of a list, made and filled on the first call; it
// lives as long as the process. The result of the filling goes to onFill.
template <class List, class OnFill>
List* builtInList(List*& instance, ZQRC (List::*fill)(), OnFill onFill) {
    static std::once_flag once;
    std::call_once(once, [&] {
        instance = new List;
        onFill((instance->*fill)());
    });
    return instance;
}

inline constexpr std::size_t kNoRow = static_cast<std::size_t>(-1);

// The position of the first row at or after from and not past limit that
// test accepts; kNoRow when there is none.
template <class Row, class Test>
std::size_t findRow(const std::vector<Row>& rows, Test test, std::size_t from = 0,
                    std::size_t limit = kNoRow) {
    for (std::size_t i = from; i < rows.size() && i <= limit; ++i)
        if (test(rows[i])) return i;
    return kNoRow;
}

// A listing's first row: the first that test accepts. The position becomes
// that row, and the range limit that row plus range (0 for range 0); without
// a row the list index is 0 and the range limit stays.
template <class Row, class Test>
const Row* listFirstRow(const std::vector<Row>& rows, Test test, unsigned range, ListPosition& at) {
    at.listIndex = 0;
    const std::size_t p = findRow(rows, test);
    if (p == kNoRow) return nullptr;
    at.listIndex = static_cast<unsigned>(p);
    at.rangeLimit = range == 0 ? 0 : static_cast<unsigned>(p) + range;
    return &rows[p];
}

// A listing's next row: the position moves on by one, also when no row is
// left, then to the next row within the range limit that test accepts.
template <class Row, class Test>
const Row* listNextRow(const std::vector<Row>& rows, Test test, ListPosition& at) {
    ++at.listIndex;
    const std::size_t p = findRow(rows, test, at.listIndex, at.rangeLimit);
    if (p == kNoRow) return nullptr;
    at.listIndex = static_cast<unsigned>(p);
    return &rows[p];
}

}  // namespace qmd
