// Messages by number: the template sqlca, filling one, formatting its
// message, and the identifier of the message formatted last.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "clpfront.h"
#include "sqlomsg.h"
#include "sqlz.h"

namespace {

// The catalogue and number of the message formatted last.
struct LastMessage {
    bool sql = true;
    int32_t number = 0;
} g_last;

void noteMessage(const char* catalogue, int32_t number) {
    g_last.sql = std::strcmp(catalogue, kClpCatalogue) != 0;
    g_last.number = number;
}

}  // namespace

void clp_init_sqlca(sqlca* ca) {
    std::memcpy(ca->sqlcaid, "SQLCA   ", 8);
    ca->sqlcabc = sizeof(sqlca);
    ca->sqlcode = 0;
    ca->sqlerrml = 0;
    std::memset(ca->sqlerrmc, ' ', sizeof ca->sqlerrmc);
    std::memcpy(ca->sqlerrp, "SQL08015", 8);
    std::memset(ca->sqlerrd, 0, sizeof ca->sqlerrd);
    std::memset(ca->sqlwarn, ' ', sizeof ca->sqlwarn);
    std::memset(ca->sqlstate, ' ', sizeof ca->sqlstate);
}

void clp_set_sqlca(sqlca* ca, int32_t code, const char* module, int count, const char* const* texts,
                   const uint16_t* lengths) {
    constexpr int kMaxTokens = 15;
    sqlegsca(code, count > kMaxTokens ? kMaxTokens : count, lengths, texts, ca);
    if (module) std::memcpy(ca->sqlerrp, module, sizeof ca->sqlerrp);
    std::memset(ca->sqlstate, ' ', sizeof ca->sqlstate);
}

sqlca clp_message_sqlca(int32_t number, std::initializer_list<std::string> tokens) {
    sqlca ca;
    clp_init_sqlca(&ca);
    std::vector<const char*> texts;
    std::vector<uint16_t> lengths;
    for (const std::string& token : tokens) {
        texts.push_back(token.data());
        lengths.push_back(static_cast<uint16_t>(token.size()));
    }
    clp_set_sqlca(&ca, number, nullptr, static_cast<int>(texts.size()), texts.data(), lengths.data());
    return ca;
}

int clp_format(char* buffer, int size, int width, const char* catalogue, const sqlca& ca) {
    noteMessage(catalogue, ca.sqlcode);
    return sqlaintp_api(buffer, size, width, catalogue, &ca);
}

int clp_format_inserts(int32_t number, const std::vector<std::string>& inserts) {
    noteMessage(kClpCatalogue, number);
    std::vector<const char*> texts;
    std::vector<uint16_t> lengths;
    for (const std::string& insert : inserts) {
        texts.push_back(insert.c_str());
        lengths.push_back(static_cast<uint16_t>(std::min<size_t>(insert.size(), UINT16_MAX)));
    }
    texts.resize(SQLO_MAX_INSERTS, nullptr);
    lengths.resize(SQLO_MAX_INSERTS, 0);
    return sqlogmsg(kClpCatalogue, number, lengths.data(), texts.data(), clp_message_text(),
                    static_cast<int>(kClpMessageMax), nullptr, 0, 0, 0);
}

std::string clp_message_id_of(const char* catalogue, int32_t number) {
    const bool sql = std::strcmp(catalogue, kClpCatalogue) != 0;
    char id[24];
    if (sql)
        std::snprintf(id, sizeof id, "SQL%04ld%c", std::labs(static_cast<long>(number)), number < 0 ? 'N' : 'W');
    else
        std::snprintf(id, sizeof id, "KVT%04ldE", static_cast<long>(number));
    return id;
}

std::string clp_message_id() {
    return clp_message_id_of(g_last.sql ? kSqlCatalogue : kClpCatalogue, g_last.number);
}
