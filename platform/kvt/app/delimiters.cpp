// sqlurgds_app and sqlurdel_app: the utilities' rule for a delimited name, whose
// double quotes come off and whose doubled quotes inside become one, read
// character by character in the application's code page so that no byte
// of a multi-byte character is taken for a quote.
#include <cstring>
#include <string>

#include "kvtexport.h"
#include "sqlnls.h"
#include "sqlocp.h"
#include "sqlu.h"

extern "C" KVT_EXPORT int sqlurgds_app(uint32_t* codepage) {
    if (!codepage) return SQLU_RC_DELIMITED;
    return sqlogetcpcc(nullptr, codepage);
}

extern "C" KVT_EXPORT int sqlurdel_app(const char* delimited, size_t length, char* out, size_t size, uint32_t codepage) {
    if (!delimited || !out || size == 0) return SQLU_RC_DELIMITED;
    out[0] = '\0';
    if (length < 2 || delimited[0] != '"' || delimited[length - 1] != '"') return SQLU_RC_DELIMITED;
    SQLNLS_MAPWORK work{};
    SQLNLS_CHARCLASS classes[256];
    const bool mapped = sqlnls_getmap(codepage, &work, classes) == 0;
    std::string name;
    for (size_t i = 1; i + 1 < length;) {
        const unsigned char c = static_cast<unsigned char>(delimited[i]);
        const size_t bytes = mapped && classes[c].length > 1 ? classes[c].length : 1;
        if (c == '"') {
            // Inside the quotes a quote stands only doubled.
            if (i + 2 >= length || delimited[i + 1] != '"') return SQLU_RC_DELIMITED;
            name += '"';
            i += 2;
            continue;
        }
        if (i + bytes > length - 1) return SQLU_RC_DELIMITED;
        name.append(delimited + i, bytes);
        i += bytes;
    }
    if (name.size() >= size) return SQLU_RC_DELIMITED;
    std::memcpy(out, name.c_str(), name.size() + 1);
    return 0;
}
