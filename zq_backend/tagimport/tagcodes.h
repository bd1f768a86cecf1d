// The failure records of the tag-file reader and the tag parameter model:
// domain WhsImport (11), the executable-name member naming the source module
// ("EUITAGS" for the reader, "TAGPARMS" for the parameter model) and the
// method name "Class::method". The codes are described once, in tagcodes.def.
//
// The reader raises its parse errors: they are thrown as ZQRC and caught by
// whoever calls Euit_Tagfile::get_next_tagset; no other exception type
// leaves the library.
#pragma once

#include <span>

#include "ZQRC.h"
#include "failure.h"
#include "zqcodes.h"

namespace tagcode {
#define ZQ_CODE ZQ_CODE_CONSTANT
#include "tagcodes.def"
#undef ZQ_CODE

// Executable-name members: the source modules.
inline constexpr const char* kTagsModule = "EUITAGS";
inline constexpr const char* kParmsModule = "TAGPARMS";
// The import program's: the driver, the import object, the object index.
inline constexpr const char* kDriverModule = "DDLIMPRT";
inline constexpr const char* kObjModule = "EUIZQOBJ";
inline constexpr const char* kListModule = "EUITLIST";
}  // namespace tagcode

// Every code of tagcodes.def, in its order.
std::span<const CodeInfo> tagCodes();

// A failure record of the import program's own.
ZQRC tagFailure(int code, const char* module, const char* method, const FailureTokens& tokens = {});

// Throws rc when it is not success: the import's rules and the export's
// exporters pass a library's failure on as it is.
void throwIfFailed(const ZQRC& rc);
// The same, with a listing's end (3142, the normal end of a walk) as no failure.
void throwUnlessEnd(const ZQRC& rc);

// Sets rc's code, its domain to WhsImport, its executable name to module and
// its method name; every other member stays as it was.
void tag_set_rc(ZQRC& rc, int code, const char* module, const char* method);
