// sqluv_update_sqlca: an internal return code into an sqlca, by one table.
#include <cstdio>
#include <cstring>

#include "kvtexport.h"
#include "sqluint.h"

namespace {

// One row of the mapping: the codes from `low` to `high`, the SQLCODE they
// give (`itself`: the code is its own SQLCODE) and the default token.
struct MapRow {
    int32_t low;
    int32_t high;
    int32_t sqlcode = 0;
    bool itself = false;
    bool hasToken = false;
    int32_t token = 0;
};

constexpr int32_t rc(uint32_t code) { return static_cast<int32_t>(code); }

constexpr MapRow kRows[] = {
    {.low = -27902, .high = -27902, .itself = true}, {.low = -3806, .high = -3805, .itself = true},
    {.low = -3414, .high = -3414, .itself = true},   {.low = -3343, .high = -3340, .itself = true},
    {.low = -3219, .high = -3219, .itself = true},   {.low = -2038, .high = -2038, .itself = true},
    {.low = -2032, .high = -2032, .itself = true},   {.low = -2018, .high = -2018, .itself = true},
    {.low = -2008, .high = -2008, .itself = true},   {.low = -2001, .high = -2001, .itself = true},
    {.low = -1224, .high = -1224, .itself = true},   {.low = -1092, .high = -1092, .itself = true},
    {.low = -1022, .high = -1022, .itself = true},
    {.low = rc(0x80000003), .high = rc(0x80000003), .sqlcode = -2001},
    {.low = rc(0x80040003), .high = rc(0x80040003), .sqlcode = -2001},
    {.low = rc(0x800F0003), .high = rc(0x800F0003), .sqlcode = -2001},
    {.low = rc(0x8000002F), .high = rc(0x8000002F), .sqlcode = -290},
    {.low = rc(0x80000032), .high = rc(0x80000032), .sqlcode = -290},
    {.low = rc(0x8002002F), .high = rc(0x80020037), .sqlcode = -290},
    {.low = rc(0x8002014D), .high = rc(0x8002014E), .sqlcode = -290},
    {.low = rc(0x800F00FC), .high = rc(0x800F00FC), .sqlcode = -901},
    {.low = rc(0x870F00B4), .high = rc(0x870F00B4), .sqlcode = -901},
    {.low = rc(0x80020038), .high = rc(0x80020038), .sqlcode = -3805, .hasToken = true, .token = 1},
    {.low = rc(0x8702007D), .high = rc(0x8702007D), .sqlcode = -3805, .hasToken = true, .token = 1},
    {.low = rc(0x85020022), .high = rc(0x85020022), .sqlcode = -3805, .hasToken = true, .token = 4},
    {.low = rc(0x8404007E), .high = rc(0x8404007E), .sqlcode = -3804},
    {.low = rc(0x80100002), .high = rc(0x80100002), .sqlcode = -911, .hasToken = true, .token = 2},
    {.low = rc(0x80000044), .high = rc(0x80000044), .sqlcode = -911, .hasToken = true, .token = 68},
    {.low = rc(0x80100044), .high = rc(0x80100044), .sqlcode = -911, .hasToken = true, .token = 68},
    {.low = rc(0x80100050), .high = rc(0x80100050), .sqlcode = -913, .hasToken = true, .token = 80},
    {.low = rc(0x85100009), .high = rc(0x85100009), .sqlcode = -964, .hasToken = true, .token = 9},
    {.low = rc(0x8510000A), .high = rc(0x8510000A), .sqlcode = -912, .hasToken = true, .token = 10},
    {.low = rc(0x8600000A), .high = rc(0x8600000A), .sqlcode = -980, .hasToken = true, .token = 10},
    {.low = rc(0x8700000C), .high = rc(0x8700000C), .sqlcode = -902, .hasToken = true, .token = 12},
    {.low = 0, .high = 0, .sqlcode = SQLU_SQLCODE_SYSTEM_ERROR},
};

// Codes with the top bit set are negative: a range compares as signed
// numbers, and every range above stays within one sign.
const MapRow* rowOf(int32_t code) {
    for (const MapRow& row : kRows)
        if (code >= row.low && code <= row.high) return &row;
    return nullptr;
}

// The text of one token: 0 when its type is unknown.
size_t formatToken(const sqluv_sqlca_token& token, char* out, size_t room) {
    if (!token.value) return 0;
    int n = 0;
    switch (token.type) {
        case SQLUV_TOKEN_TEXT: n = std::snprintf(out, room, "%s", static_cast<const char*>(token.value)); break;
        case SQLUV_TOKEN_CHAR: n = std::snprintf(out, room, "%c", *static_cast<const char*>(token.value)); break;
        case SQLUV_TOKEN_INT: n = std::snprintf(out, room, "%d", *static_cast<const int32_t*>(token.value)); break;
        case SQLUV_TOKEN_SHORT: n = std::snprintf(out, room, "%hd", *static_cast<const int16_t*>(token.value)); break;
        default: return 0;
    }
    return n < 0 ? 0 : static_cast<size_t>(n);
}

// Formats the tokens and joins them by the library's token rule.
void putTokens(int32_t count, const sqluv_sqlca_token* tokens, sqlca* ca) {
    char texts[SQLU_TOKEN_ROOM][SQLU_TOKEN_ROOM + 1];
    const char* pointers[SQLU_TOKEN_ROOM];
    uint16_t lengths[SQLU_TOKEN_ROOM];
    int32_t taken = 0;
    for (; taken < count && taken < SQLU_TOKEN_ROOM; ++taken) {
        size_t length = formatToken(tokens[taken], texts[taken], sizeof texts[taken]);
        // A token longer than the whole room ends the list, as one that
        // does not fit behind the others does.
        if (length >= sizeof texts[taken]) break;
        pointers[taken] = texts[taken];
        lengths[taken] = static_cast<uint16_t>(length);
    }
    sqluPutSqlcaTokens(ca, taken, lengths, pointers);
}

}  // namespace

extern "C" KVT_EXPORT void sqluv_update_sqlca(int32_t code, const char* probe, int32_t count,
                                              const sqluv_sqlca_token* tokens, sqlca* ca) {
    if (!ca) return;
    sqluCopyProbe(ca->sqlerrp, probe);
    const MapRow* row = rowOf(code);
    int32_t defaultToken = code;
    bool hasDefault = true;
    if (row) {
        ca->sqlcode = row->itself ? code : row->sqlcode;
        hasDefault = row->hasToken;
        defaultToken = row->token;
    } else {
        ca->sqlcode = SQLU_SQLCODE_SYSTEM_ERROR;
    }
    const sqluv_sqlca_token fallback{.value = &defaultToken, .type = SQLUV_TOKEN_INT};
    if (!tokens) {
        tokens = &fallback;
        count = hasDefault ? 1 : 0;
    }
    if (count > 0) putTokens(count, tokens, ca);
}
