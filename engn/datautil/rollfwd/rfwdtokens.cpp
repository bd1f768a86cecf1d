// The sqlca tokens of a rollforward error: which texts a code carries and
// in which order, each followed by the separator 0xFF.
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

#include "sqlt.h"
#include "sqluint.h"
#include "sqlurfwd.h"

namespace {

constexpr uint32_t kFn = 2460;
constexpr size_t kTokenRoom = sizeof(((sqlca*)nullptr)->sqlerrmc);

enum class Tokens { None, Db, DbNode, InfoDbNode, TimeDbNode, DbTimeNode, DbInfoNode, IntInfoDbNode, InfoNode, Node,
                    Code, TimeDb, DbTime, ServerLong, Export, DbLogged };

Tokens tokensOf(int32_t sqlcode) {
    struct Row {
        std::initializer_list<int32_t> codes;
        Tokens tokens;
    };
    static const Row kRows[] = {
        {{-2002, -1274, -1269, -1262, -1044, -1036, -1035, -1034, -1004, 4907}, Tokens::Db},
        {{-6063, -4973, -4971, -4970, -4908, -1272, -1261, -1260, 1271}, Tokens::DbNode},
        {{-1265, -1264, -1263, -2162}, Tokens::InfoDbNode},
        {{-1275}, Tokens::TimeDbNode},
        {{-1276}, Tokens::DbTimeNode},
        {{-1273}, Tokens::DbInfoNode},
        {{-1268}, Tokens::IntInfoDbNode},
        {{-4972}, Tokens::InfoNode},
        {{1278, 4909, 4975}, Tokens::Node},
        {{-2013, 4974}, Tokens::Code},
        {{-1280}, Tokens::TimeDb},
        {{-1266}, Tokens::DbTime},
        {{-357}, Tokens::ServerLong},
        {{-4977}, Tokens::Export},
        {{-1042}, Tokens::DbLogged},
    };
    for (const Row& r : kRows)
        for (int32_t c : r.codes)
            if (c == sqlcode) return r.tokens;
    return Tokens::None;
}

}  // namespace

void sqluRfwdAppendToken(sqlca* ca, const char* token) {
    const size_t used = size_t(ca->sqlerrml > 0 ? ca->sqlerrml : 0);
    const size_t n = token ? strnlen(token, kTokenRoom) : 0;
    if (used + n + 1 > kTokenRoom) return;
    std::memcpy(ca->sqlerrmc + used, token, n);
    ca->sqlerrmc[used + n] = char(0xFF);
    ca->sqlerrml = int16_t(used + n + 1);
}

void sqluRfwdLogError(int32_t result, const char* dbName, const char* nodeText, const char* exportFolder,
                      const char* serverName, int64_t longValue, sqlca* ca, int32_t intValue, const char* timeToken,
                      int16_t node) {
    if (!ca) return;
    std::memset(ca->sqlerrmc, ' ', kTokenRoom);
    ca->sqlerrml = 0;
    char nodeNumber[16], integer[16], code[16], longText[24];
    std::snprintf(nodeNumber, sizeof nodeNumber, "%d", int(node));
    std::snprintf(integer, sizeof integer, "%d", int(intValue));
    std::snprintf(code, sizeof code, "%d", int(ca->sqlcode));
    std::snprintf(longText, sizeof longText, "%lld", (long long)longValue);
    auto add = [&](std::initializer_list<const char*> texts) {
        for (const char* t : texts) sqluRfwdAppendToken(ca, t ? t : "");
    };
    switch (tokensOf(ca->sqlcode)) {
    case Tokens::None: break;
    case Tokens::Db: add({dbName}); break;
    case Tokens::DbNode: add({dbName, nodeNumber}); break;
    case Tokens::InfoDbNode: add({nodeText, dbName, nodeNumber}); break;
    case Tokens::TimeDbNode: add({timeToken, dbName, nodeNumber}); break;
    case Tokens::DbTimeNode: add({dbName, timeToken, nodeNumber}); break;
    case Tokens::DbInfoNode: add({dbName, nodeText, nodeNumber}); break;
    case Tokens::IntInfoDbNode: add({integer, nodeText, dbName, nodeNumber}); break;
    case Tokens::InfoNode: add({nodeText, nodeNumber}); break;
    case Tokens::Node: add({nodeNumber}); break;
    case Tokens::Code: add({code}); break;
    case Tokens::TimeDb: add({timeToken, dbName}); break;
    case Tokens::DbTime: add({dbName, timeToken}); break;
    case Tokens::ServerLong: add({serverName, longText}); break;
    case Tokens::Export: add({exportFolder}); break;
    case Tokens::DbLogged:
        add({dbName});
        (void)sqlt_logerr_str(SQLU_COMPONENT, kFn, 10, "Roll Forward Error: ", &result, sizeof result,
                              SQLT_LEVEL_ERROR);
        break;
    }
    // The separators were appended token by token: a code with tokens ends with one 0xFF.
}
