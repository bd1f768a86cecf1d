// The engine's two services of the front end's messages: an sqlca from a
// message number and its tokens, and the process's code page.
#include "kvtexport.h"
#include "sqlag.h"
#include "sqlz.h"

namespace {
constexpr int kMaxTokens = 15;
}

extern "C" KVT_EXPORT int sqlage_prepare_sqlca(struct sqlca* ca, int32_t count, int32_t message,
                                               const sqlags_string* tokens) {
    if (ca == nullptr) return 1;
    const int used = tokens == nullptr || count < 0 ? 0 : count > kMaxTokens ? kMaxTokens : count;
    uint16_t lengths[kMaxTokens];
    const char* texts[kMaxTokens];
    for (int i = 0; i < used; ++i) {
        lengths[i] = tokens[i].text ? tokens[i].length : 0;
        texts[i] = tokens[i].text;
    }
    sqlegsca(message, used, lengths, texts, ca);
    return used == count ? 0 : 1;
}

extern "C" KVT_EXPORT int sqlagi_gtcp(sqlnls_countrycode* info) {
    if (info == nullptr) return 1;
    return sqlogetcpcc(info, nullptr);
}
