// The names that the failures of the table definitions carry: the source
// module (executable-name member) and the class (token 1).
#pragma once

inline constexpr const char* kDRModule = "QMDPDRES";
inline constexpr const char* kDRClass = "DataResource";
