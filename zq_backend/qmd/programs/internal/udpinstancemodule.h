// The names that the failures of program instances carry: the source
// module (executable-name member) and the class (token 1).
#pragma once

namespace udpinstance {

inline constexpr const char* kModule = "QMDPUDPI";
inline constexpr const char* kClass = "UDPInstance";

}  // namespace udpinstance
