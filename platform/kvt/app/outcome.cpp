#include "outcome.h"

#include <new>

#include "sqle.h"
#include "sqlo.h"
#include "sqlz.h"

namespace kvt::app {

namespace {

constexpr int32_t kSqlNoMemory = -930;

void fill(sqlca& ca, const Outcome& outcome) {
    if (outcome.reply) {
        ca = *outcome.reply;
        return;
    }
    std::vector<const char*> texts;
    std::vector<uint16_t> lengths;
    for (const std::string& token : outcome.tokens) {
        texts.push_back(token.c_str());
        lengths.push_back(static_cast<uint16_t>(token.size()));
    }
    sqlegsca(outcome.code, static_cast<int>(texts.size()), lengths.data(), texts.data(), &ca);
    sqlofica(&ca);
}

}  // namespace

Outcome fromReason(int32_t reason) {
    sqlca ca;
    sqloinca(&ca);
    sqlzRcToSqlca(reason, &ca);
    sqlofica(&ca);
    return Outcome::of(ca);
}

int report(struct sqlca* ca, const std::function<Outcome()>& work) {
    if (!ca) return -1;
    sqloinca(ca);
    try {
        fill(*ca, work());
    } catch (const std::bad_alloc&) {
        fill(*ca, Outcome(kSqlNoMemory));
    }
    return 0;
}

}  // namespace kvt::app
