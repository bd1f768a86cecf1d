// The names that the failures of program definitions carry: the source
// module (executable-name member) and the class (token 1).
#pragma once

namespace progfunc {

inline constexpr const char* kModule = "QMDPPROG";
inline constexpr const char* kClass = "ProgFunc";

}  // namespace progfunc
