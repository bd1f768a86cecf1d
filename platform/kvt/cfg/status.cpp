#include "status.h"

#include <new>
#include <vector>

#include "sqle.h"
#include "sqlo.h"
#include "sqlz.h"

namespace kvt::cfg {

int32_t succeed(sqlca* ca) {
    if (ca) sqloinca(ca);
    return 0;
}

int32_t sqlFailure(sqlca* ca, int32_t sqlcode, std::initializer_list<std::string> tokens) {
    if (!ca) return sqlcode;
    std::vector<const char*> texts;
    std::vector<uint16_t> lengths;
    for (const std::string& token : tokens) {
        texts.push_back(token.c_str());
        lengths.push_back(static_cast<uint16_t>(token.size()));
    }
    sqloinca(ca);
    sqlegsca(sqlcode, static_cast<int>(texts.size()), lengths.data(), texts.data(), ca);
    sqlofica(ca);
    return sqlcode;
}

int32_t reasonFailure(sqlca* ca, int32_t reason) {
    if (!ca) return reason;
    sqloinca(ca);
    sqlzRcToSqlca(reason, ca);
    sqlofica(ca);
    return reason;
}

int32_t badParameter(sqlca* ca, const std::string& name) {
    return sqlFailure(ca, SQLE_RC_PARAMETER_NOT_VALID, {name});
}

int32_t guarded(sqlca* ca, const std::function<int32_t()>& work) {
    succeed(ca);
    try {
        return work();
    } catch (const std::bad_alloc&) {
        return sqlFailure(ca, kNoMemory);
    }
}

}  // namespace kvt::cfg
