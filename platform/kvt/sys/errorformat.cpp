// sqlf_error_format: one failure code with the identifier of the message
// that explains it.
#include "kvtexport.h"
#include "sqlf.h"
#include "sqlo.h"
#include "sqlz.h"

extern "C" KVT_EXPORT void sqlf_error_format(int32_t sqlcode, const char* identifier, struct sqlca* ca) {
    const char* tokens[] = {identifier};
    sqlegsca(sqlcode, identifier ? 1 : 0, nullptr, tokens, ca);
    sqlofica(ca);
}
