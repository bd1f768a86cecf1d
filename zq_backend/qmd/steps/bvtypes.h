// The step's enumerations and constants, for the headers that name them
// without the step class: BusinessView takes them over as its own members
// (BusinessView::statusEnum, BusinessView::Development, ...).
#pragma once

#include <cstdint>

namespace bvenum {

// The state of a step, stored in the status column as "Development",
// "Test" or "Production"; 0 stands for a text that is none of them. The
// fixed type makes every stored number a value of the enumeration, so a
// number outside it is told apart (isStatus), never undefined.
enum statusEnum : std::int32_t { Development = 1, Test = 2, Production = 3 };

// Whether the number is one of the three states.
constexpr bool isStatus(long long number) { return number >= Development && number <= Production; }

// The date tokens of step SQL, by value (enumeration domain 4 holds their
// texts; 3, 15 and 18 have none, 2 and 16 two each).
enum TOKENS : std::int32_t {
    cur_mm = 0,
    cur_month = 1,
    cur_dd = 2,
    cur_yy = 4,
    cur_yyyy = 5,
    cur_mmyy = 6,
    cur_qtryy = 7,
    cur_qtr = 8,
    cur_ddmmyy = 9,
    cur_mmddyy = 10,
    cur_edtn = 11,
    cur_yyyy_mm_dd = 12,
    cur_yyyymmdd = 13,
    cur_yy_mm_dd = 14,
    cur_mmddyyyy = 16,
    cur_ddmmyyyy = 17,
};
// The value of a text that is no token.
inline constexpr std::int32_t kNoToken = 19;

// The cascade checks of isRecursive (1 and 2 check nothing).
enum relationType { PreToPost = 3, PreFromPostFrom = 4, PostToPre = 5, PostFromPreFrom = 6 };

// What a step does without source data, and on an SQL warning: values that
// the server and agents read; the step only keeps them.
using DNPBehavior = std::int32_t;
using SQLWBehavior = std::int32_t;

}  // namespace bvenum
