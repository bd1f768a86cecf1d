// How the configuration library reports: an operation fills the call's
// sqlca through setErrorStatus (its code, its tag and up to ten tokens) and
// answers the same code; the entry turns the sqlca into the message and
// help texts through formatMessageText.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "sqlca.h"

namespace cfga {

// The diagnostic numbers of CFGICA_RC_INTERNAL: which place reported.
enum Diagnostic : int32_t {
    kNoDiagnostic = 0,
    kNoInstancePath = 31,     // the instance path is not available
    kSwitchIncomplete = 21,   // the instance switch took place, its name cannot be read
    kNoOperation = 12,        // a function code without an operation
    kNoRequest = 13,          // a function code whose data is missing
    kNoSession = 71,          // a call before the session's start
    kNoInstallPath = 72,      // the installation path is not available
    kNoCache = 73,            // a cached list that the operation needs is missing
};

// The catalogues of the texts: the library's own and the engine's.
inline constexpr const char* kOwnMessages = "kvttov.mo";
inline constexpr const char* kOwnHelp = "kvttovh.mo";
inline constexpr const char* kEngineMessages = "kvtsql.mo";
inline constexpr const char* kEngineHelp = "kvtsqlh.mo";

// The width of the product field that takes the tag.
inline constexpr int kTagWidth = 8;

// Resets the sqlca and sets the code, the tag (its first 8 characters) and
// the tokens: the diagnostic number's decimal text first when it is not 0,
// then the tokens given; at most ten, each followed by 0xFF, up to the
// first that would pass the 70 bytes of the token area.
void setErrorStatus(int32_t diagnostic, sqlca* ca, int32_t code, const char* tag,
                    std::initializer_list<const char*> tokens = {});
void setErrorStatus(int32_t diagnostic, sqlca* ca, int32_t code, const char* tag, int count, const char* const* tokens);

// Fills the message buffer (CFG_MESSAGE_BUFFER_SIZE bytes) and the help
// area (CFG_HELP_AREA_SIZE bytes) from the sqlca; either may be null; an
// sqlcode of 0 changes neither. The engine's catalogues come first when
// `engineFirst`, else the library's; a message the first lacks comes from
// the other pair, and so does the help text. A help text that neither has
// leaves the help area as it was.
void formatMessageText(char* message, char* help, bool engineFirst, const sqlca& ca);

// Whether the entry formats a result's texts from the engine's catalogues
// first: the results that stand for the class library's or engine's code.
bool engineCatalogueFirst(int32_t result);

}  // namespace cfga
