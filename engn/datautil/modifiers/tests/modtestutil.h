// The parse of a modifier text as the tests see it: the result, the SQL
// code and tokens of the sqlca, and the options record.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "sqluFileTMod.h"

struct ModParse {
    int32_t rc = 0;
    int32_t sqlcode = 0;
    std::vector<std::string> tokens;
    sqluFileTModOptions o{};
};

inline std::vector<std::string> sqlcaTokens(const sqlca& ca) {
    std::vector<std::string> out;
    if (ca.sqlerrml <= 0) return out;
    std::string all(ca.sqlerrmc, size_t(ca.sqlerrml));
    size_t at = 0;
    for (;;) {
        const size_t ff = all.find('\xFF', at);
        out.push_back(all.substr(at, ff == std::string::npos ? std::string::npos : ff - at));
        if (ff == std::string::npos) break;
        at = ff + 1;
    }
    return out;
}

inline ModParse parseModifiers(const std::string& text, char fileType, uint32_t pageSize = 4096,
                               int32_t dumpAccess = 0, int32_t kind = 14) {
    std::vector<char> storage(sizeof(int16_t) + text.size() + 1);
    auto* mod = reinterpret_cast<sqluModText*>(storage.data());
    mod->length = int16_t(text.size());
    std::memcpy(mod->data, text.data(), text.size());
    ModParse p;
    sqlca ca{};
    p.rc = sqluParseFileTypeMod(mod, &p.o, fileType, kind, &ca, pageSize, dumpAccess);
    p.sqlcode = ca.sqlcode;
    p.tokens = sqlcaTokens(ca);
    return p;
}
