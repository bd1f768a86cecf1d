// The names that the failures of program rows carry: the source module
// (executable-name member) and the class (token 1).
#pragma once

inline constexpr const char* kUDPModule = "QMDPBUDP";
inline constexpr const char* kUDPClass = "UDPBaseFunc";
