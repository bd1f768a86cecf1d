// The names that the failures of steps carry: the source module
// (executable-name member) and the class (token 1).
#pragma once

inline constexpr const char* kBVModule = "QMDPBUSV";
inline constexpr const char* kBVClass = "BusinessView";
