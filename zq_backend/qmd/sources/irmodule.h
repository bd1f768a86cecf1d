// The names that the failures of the source and target definitions carry:
// the source module (executable-name member) and the class (token 1).
#pragma once

inline constexpr const char* kIRModule = "DODIZA";
inline constexpr const char* kIRClass = "InformationResource";
