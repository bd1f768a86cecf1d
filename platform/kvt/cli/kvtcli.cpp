#include <cstring>
#include <string_view>

#include "kvtcli.h"
#include "kvtexport.h"
#include "sqlerrors.h"

extern "C" KVT_EXPORT int kvtcliNormaliseSqlCode(const char* sqlstate, long native_error,
                                                 const char* message) {
    // An sqlca's SQLSTATE is five characters without a terminator.
    const std::string_view state = sqlstate ? std::string_view(sqlstate, strnlen(sqlstate, 5)) : "";
    return normaliseSqlCode(state, native_error, message ? message : "");
}
