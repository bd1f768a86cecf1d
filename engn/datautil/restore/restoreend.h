// The end of a database restore (sqludsfp) and the decisions around it:
// whether the database must be rolled forward, the warning for an image
// restored into another database than its own, and the image's code page.
#pragma once

#include <cstdint>

struct SQLU_BAGT_CB;

inline constexpr int32_t SQLUD_SQLCODE_NO_CODEPAGE = -2548;
inline constexpr int32_t SQLUD_WARNING_SAME_DATABASE = 2520;

int32_t sqludsfp(SQLU_BAGT_CB* agent);
extern "C" bool sqludIsRfwRequired(SQLU_BAGT_CB* agent);
// The target check: the warning reported (0 when none); the flags word
// gets the bits it found.
int32_t sqludCheckTargetDb(SQLU_BAGT_CB* agent);
int32_t sqludUpdateDbDirEntry(SQLU_BAGT_CB* agent);
int32_t sqludImageCodepage(SQLU_BAGT_CB* agent, uint32_t* codepage);
// Waits for every buffer manipulator of the EDU list to end, in slices of
// 1000 ms of engine time up to the agent's slice count over all: 0, or
// -2038 with "Only %d of %d EDUs have terminated successfully".
int32_t sqludWaitBufferManipulators(SQLU_BAGT_CB* agent);
