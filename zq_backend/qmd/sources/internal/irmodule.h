// The names that the failures of the source and target definitions carry:
// the source module (executable-name member) and the class (token 1), and
// the two refusals that many operations share.
#pragma once

#include "ZQSTRING.h"
#include "qmdfailure.h"

inline constexpr const char* kIRModule = "DODIZA";
inline constexpr const char* kIRClass = "InformationResource";

namespace ir {

// 3104: the definition (name) is not stored.
inline ZQRC notStored(const char* method, const ZQSTRING& name) {
    return qmd::failure(qmd::kNotStored, kIRModule, method, {kIRClass, name});
}

// 3106: operation ("createDataResource") was given no object.
inline ZQRC noObject(const char* operation) {
    return qmd::failure(qmd::kNullObject, kIRModule,
                        (ZQSTRING("InformationResource::") + operation).toAscii().c_str(),
                        {kIRClass, operation});
}

}  // namespace ir
