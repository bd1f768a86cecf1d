// The sqlca calls: reset to success, the SQL code with its tokens, and the
// SQLSTATE of the SQL code.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "catalogue.h"
#include "kvtexport.h"
#include "sqlo.h"
#include "sqlz.h"

namespace {

std::string_view tokenAt(int i, const uint16_t* lengths, const char* const* tokens) {
    if (!tokens || !tokens[i]) return {};
    return lengths ? std::string_view(tokens[i], lengths[i]) : std::string_view(tokens[i]);
}

// The tokens joined by 0xFF within the 70 bytes of sqlerrmc: a token that
// does not fit ends the joining, but a first token too long on its own is cut
// rather than lost.
std::string joinTokens(int count, const uint16_t* lengths, const char* const* tokens) {
    constexpr std::size_t room = sizeof(sqlca::sqlerrmc);
    std::string joined;
    for (int i = 0; i < count; ++i) {
        std::string_view token = tokenAt(i, lengths, tokens);
        if (i == 0) {
            joined = token;
            kvt::cutUtf8(joined, room);
            continue;
        }
        if (joined.size() + 1 + token.size() > room) break;
        joined += SQLCA_TOKEN_SEPARATOR;
        joined += token;
    }
    return joined;
}

struct StateRow {
    int32_t sqlcode;
    const char* state;
};

constexpr StateRow kStates[] = {
#define KVT_SQLSTATE(sqlcode, state, meaning) {sqlcode, state},
#include "sqlstates.def"
#undef KVT_SQLSTATE
};

const char* stateOf(int32_t sqlcode) {
    if (sqlcode == 0) return "00000";
    auto row = std::find_if(std::begin(kStates), std::end(kStates),
                            [&](const StateRow& r) { return r.sqlcode == sqlcode; });
    if (row != std::end(kStates)) return row->state;
    return sqlcode > 0 ? "01000" : "58004";
}

}  // namespace

extern "C" KVT_EXPORT void sqloinca(struct sqlca* ca) {
    std::memset(ca, 0, sizeof *ca);
    std::memcpy(ca->sqlcaid, "SQLCA   ", sizeof ca->sqlcaid);
    ca->sqlcabc = sizeof *ca;
    std::memset(ca->sqlerrp, ' ', sizeof ca->sqlerrp);
    std::memset(ca->sqlwarn, ' ', sizeof ca->sqlwarn);
    std::memset(ca->sqlstate, ' ', sizeof ca->sqlstate);
}

extern "C" KVT_EXPORT void sqlegsca(int32_t sqlcode, int count, const uint16_t* lengths,
                                    const char* const* tokens, struct sqlca* ca) {
    std::string joined = joinTokens(count, lengths, tokens);
    ca->sqlcode = sqlcode;
    ca->sqlerrml = static_cast<int16_t>(joined.size());
    std::memset(ca->sqlerrmc, 0, sizeof ca->sqlerrmc);
    std::memcpy(ca->sqlerrmc, joined.data(), joined.size());
    std::memset(ca->sqlstate, ' ', sizeof ca->sqlstate);
}

extern "C" KVT_EXPORT void sqlofica(struct sqlca* ca) {
    if (std::any_of(ca->sqlstate, ca->sqlstate + sizeof ca->sqlstate, [](char c) { return c != ' '; })) return;
    std::memcpy(ca->sqlstate, stateOf(ca->sqlcode), sizeof ca->sqlstate);
}
