// The row id of the text readers' row messages: the row number alone when
// the load reads one input file, else "F<file>-<row>" with the formatter's
// input file number, which also marks the formatter's row-id-with-file-number
// flag.
#pragma once

#include <cinttypes>
#include <cstdio>

#include "sqluFileTMod.h"
#include "sqluiiwa.h"

namespace delasc {

inline constexpr size_t kRowIdSize = 48;
// Message tokens taken from field texts stop at this many bytes.
inline constexpr size_t kTokenBytes = 30;

inline void rowId(const sqlucacb* cb, sqluFormatterCB* formatter, uint64_t row, char (&out)[kRowIdSize]) {
    const bool several = cb && cb->pLoadACB && cb->pLoadACB->inputFileCount >= 2;
    if (several && formatter) {
        std::snprintf(out, sizeof out, "F%ld-%" PRIu64, long(formatter->inputFileNumber), row);
        formatter->rowIdWithFileNumber = 1;
    } else {
        std::snprintf(out, sizeof out, "%" PRIu64, row);
    }
}

// The load's row-warnings write flag (1 unless NOROWWARNINGS).
inline int32_t rowWarnings(const sqlucacb* cb) {
    return cb && cb->fileTypeMods ? cb->fileTypeMods->rowWarnings : 1;
}

}  // namespace delasc
