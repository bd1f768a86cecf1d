// The system parameter keywords: the tokens ("&STEPNAME", "&TTBN", ...) that
// program and notification parameter values may hold and that a step run
// replaces by its own values. The control database keeps them as PROGPARM
// rows with the keyword flag and no owner: 32 keywords and the 31 parent
// forms ("&PARENT.STEPNAME": the same value of the parent step), a parent
// form with the order number and the notification conditions of its keyword.
#pragma once

#include <cstdint>
#include <span>

#include "ZQRC.h"

namespace qmd {

// The notification conditions a keyword applies to, as notifyCondition stores them.
enum KeywordCondition : std::uint8_t { kSuccess = 1, kFailure = 2, kCompletion = 4 };
inline constexpr std::uint8_t kEveryCondition = kSuccess | kFailure | kCompletion;

struct SystemKeyword {
    std::int32_t order = 0;
    std::int32_t name = 0;             // message of the keyword's name
    const char* keyword = nullptr;     // the keyword, the row's data
    std::int32_t parentName = 0;       // message of the parent form's name
    const char* parent = nullptr;      // the parent form; none for "&NP"
    std::uint8_t conditions = 0;       // KeywordCondition bits
};

// The keywords in the order they are written.
std::span<const SystemKeyword> systemKeywords();

}  // namespace qmd

// Writes the keyword set unless it is current, which the "&TARGETS" row with
// order number 17 marks: otherwise every keyword row is deleted and the 63
// rows are written anew (a row that exists already counts as written). Code
// 0, or the first failure; what was written before it stays, and the next
// run, finding no current set, writes the whole set again. Neither commits
// nor rolls back; needs the control connection and the configured prefix.
ZQRC createZQKeyProgParmsZQPs();
