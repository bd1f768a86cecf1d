// The mapping of reason codes to SQL codes and tokens, and the sqlca calls
// that use it.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "kvtexport.h"
#include "reasontable.h"
#include "sqlz.h"

namespace {

struct Mapping {
    int32_t sqlcode;
    bool reasonToken;
};

int32_t reasonValue(int32_t code) { return static_cast<int32_t>(static_cast<uint32_t>(code) & 0xFFFF); }

bool isError(int32_t code) { return code < 0; }

Mapping mapCode(int32_t code) {
    if (const kvt::ReasonRow* row = kvt::findReasonRow(code)) return {row->sqlcode, row->reasonToken};
    if (isError(code)) return {SQLZ_GENERIC_SQLCODE, true};
    return {0, false};
}

// Puts the code's SQL code and token into the sqlca; a code that maps to 0
// reports nothing. Answers whether it did.
bool fillFromCode(struct sqlca* ca, int32_t code) {
    Mapping m = mapCode(code);
    if (m.sqlcode == 0) return false;
    std::string token = std::to_string(reasonValue(code));
    const char* texts[] = {token.c_str()};
    sqlegsca(m.sqlcode, m.reasonToken ? 1 : 0, nullptr, texts, ca);
    return true;
}

void setProbe(struct sqlca* ca, const char* probe) {
    std::memset(ca->sqlerrp, ' ', sizeof ca->sqlerrp);
    std::memcpy(ca->sqlerrp, probe, strnlen(probe, sizeof ca->sqlerrp));
}

// The tokens that sqlzesmt keeps for the calling thread's next sqlzelsc.
thread_local std::vector<std::string> t_keptTokens;

// An SQL code is small; a reason code carries a class or component above
// the low 16 bits.
bool isSqlCode(int32_t code) { return code >= -999999 && code <= 999999; }

}  // namespace

extern "C" KVT_EXPORT void sqlzGetZRCInfo(int32_t code, int32_t* severity, int32_t* reason,
                                          int32_t* sqlcode, void*) {
    if (severity) *severity = static_cast<int32_t>(static_cast<uint32_t>(code) & SQLZ_SEVERITY_SEVERE);
    if (reason) *reason = reasonValue(code);
    if (sqlcode) *sqlcode = mapCode(code).sqlcode;
}

extern "C" KVT_EXPORT void sqlzRcToSqlca(int32_t code, struct sqlca* ca) { fillFromCode(ca, code); }

extern "C" KVT_EXPORT void sqlzerdm(struct sqle_agent_privatecb*, struct sqlca* ca, const char* probe,
                                    int32_t code) {
    if (fillFromCode(ca, code) && probe) setProbe(ca, probe);
}

extern "C" KVT_EXPORT void sqlzesmt(struct sqle_agent_privatecb*, int count, const uint16_t* lengths,
                                    const char* const* tokens) {
    t_keptTokens.clear();
    for (int i = 0; i < count; ++i) {
        const char* text = tokens && tokens[i] ? tokens[i] : "";
        t_keptTokens.emplace_back(text, lengths ? lengths[i] : std::strlen(text));
    }
}

extern "C" KVT_EXPORT void sqlzelsc(struct sqle_agent_privatecb*, struct sqlca* ca, int32_t code) {
    if (code != 0 && !isSqlCode(code))
        fillFromCode(ca, code);
    else if (code != 0)
        ca->sqlcode = code;
    if (t_keptTokens.empty()) return;
    std::vector<const char*> texts;
    std::vector<uint16_t> lengths;
    for (const std::string& t : t_keptTokens) {
        texts.push_back(t.data());
        lengths.push_back(static_cast<uint16_t>(std::min<std::size_t>(t.size(), UINT16_MAX)));
    }
    sqlegsca(ca->sqlcode, static_cast<int>(texts.size()), lengths.data(), texts.data(), ca);
    t_keptTokens.clear();
}
