// The names that the failures of the columns carry: the source module
// (executable-name member) and the class (token 1).
#pragma once

inline constexpr const char* kAttrModule = "QMDPATTR";
inline constexpr const char* kAttrClass = "Attribute";
