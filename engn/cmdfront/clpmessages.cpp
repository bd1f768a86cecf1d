// Messages by number: the template sqlca, filling one, formatting its
// message, and the identifier of the message formatted last.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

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

constexpr size_t kTokenArea = sizeof(sqlca::sqlerrmc);
constexpr int kMaxInserts = 12;

// How many tokens the formatter reads from an sqlca: each ends at a 0xFF
// byte, the last one may lack it.
int tokenCount(const sqlca& ca) {
    const size_t used = std::min<size_t>(std::max<int>(ca.sqlerrml, 0), kTokenArea);
    if (used == 0) return 0;
    const int separators = static_cast<int>(std::count(ca.sqlerrmc, ca.sqlerrmc + used, '\xFF'));
    return separators + (ca.sqlerrmc[used - 1] == '\xFF' ? 0 : 1);
}

// The highest insert that a formatted text still leaves in place: "%1" to
// "%12", as the formatter reads them.
int highestInsert(std::string_view text) {
    int highest = 0;
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '%' || text[i + 1] < '1' || text[i + 1] > '9') continue;
        int n = text[i + 1] - '0';
        if (i + 2 < text.size() && text[i + 2] >= '0' && text[i + 2] <= '9' && n * 10 + (text[i + 2] - '0') <= kMaxInserts)
            n = n * 10 + (text[i + 2] - '0');
        highest = std::max(highest, n);
    }
    return highest;
}

// The sqlca with an empty token for every insert its message names beyond
// the tokens it carries (a back end's code with only the driver's text, a
// parser code with none), so no bare "%n" reaches the screen. When the
// separators do not fit, the last token gives up its tail.
sqlca withEveryInsert(const char* catalogue, const sqlca& ca) {
    sqlca bare = ca;
    bare.sqlerrml = 0;
    char text[4096];
    if (sqlaintp_api(text, sizeof text, 0, catalogue, &bare) < 0) return ca;
    const int have = tokenCount(ca), wanted = highestInsert(text);
    if (have >= wanted) return ca;
    std::string area(ca.sqlerrmc, std::min<size_t>(std::max<int>(ca.sqlerrml, 0), kTokenArea));
    if (!area.empty() && area.back() != '\xFF') area += '\xFF';
    // Each further separator adds one empty token.
    const std::string empties(static_cast<size_t>(wanted - have), '\xFF');
    if (area.size() + empties.size() > kTokenArea) {
        // The last token gives up its tail, never half a UTF-8 character
        // and never a separator.
        const size_t lastStart = area.find_last_of('\xFF', area.size() - 2) + 1;  // npos + 1 is 0
        size_t keep = std::max(lastStart, kTokenArea - empties.size() - 1);
        while (keep > lastStart && (static_cast<unsigned char>(area[keep]) & 0xC0) == 0x80) --keep;
        area.erase(keep, area.size() - 1 - keep);
    }
    area += empties;
    sqlca padded = ca;
    std::memset(padded.sqlerrmc, ' ', kTokenArea);
    const size_t length = std::min(area.size(), kTokenArea);
    std::memcpy(padded.sqlerrmc, area.data(), length);
    padded.sqlerrml = static_cast<int16_t>(length);
    return padded;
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
    const sqlca shown = withEveryInsert(catalogue, ca);
    return sqlaintp_api(buffer, size, width, catalogue, &shown);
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
