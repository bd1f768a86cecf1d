// The failure records that the metadata library creates itself: domain
// metadata (2), the executable-name member naming the source module, and the
// method name "Class::method". Database failures travel up unchanged. The
// codes are described once, in qmdcodes.def.
#pragma once

#include <span>

#include "ZQRC.h"
#include "failure.h"
#include "zqcodes.h"

namespace qmd {

#define ZQ_CODE ZQ_CODE_CONSTANT
#include "qmdcodes.def"
#undef ZQ_CODE

// Every code of qmdcodes.def, in its order.
std::span<const CodeInfo> codes();

// Executable-name members: the source modules.
inline constexpr const char* kObjectsModule = "QMDPDIRO";
inline constexpr const char* kRelationsModule = "QMDPREL";
inline constexpr const char* kConversionModule = "QMDPDTCV";
inline constexpr const char* kFindModule = "QMDPFIND";

// A failure record of the library; method may be null.
ZQRC failure(int code, const char* module, const char* method = nullptr,
             const FailureTokens& tokens = {});
// rc made a failure record of module: code, secondary code, method and
// system message set, its tokens and other members kept (the classes'
// setRetCode of a class).
ZQRC retCode(ZQRC rc, int code, int secondary, const char* module, const ZQSTRING& method,
             const ZQSTRING& systemMessage);
// A failed insert or update: -803 (a unique index refused the row) becomes
// 3105 with these members, the statement's comment, SQLSTATE and texts
// kept; any other failure is returned as it came.
ZQRC duplicateKey(ZQRC rc, const char* module, const char* method, const FailureTokens& tokens);

}  // namespace qmd
