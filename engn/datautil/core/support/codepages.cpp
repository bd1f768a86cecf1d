// Code pages of the utilities: a name converted between the application's
// and the database's code page with its length checked, the database's
// code page, and upper-casing in a code page.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "kvtexport.h"
#include "kvtnumbers.h"
#include "sqlnls.h"
#include "sqlocp.h"
#include "sqlt.h"
#include "sqluint.h"

namespace {

constexpr const char* kModule = "sqluvutl.C";
constexpr uint32_t kCodepageParameter = 101;
constexpr const char* kNotTranslatedToken = "-2146500517";  // 0x800F005B as a signed decimal
constexpr size_t kHexRoomBase = 67;  // the token text's room for the hexadecimal form
constexpr size_t kHexCutBase = 64;

void logFailure(uint32_t probe, const char* text, int32_t rc) {
    char line[160];
    std::snprintf(line, sizeof line, "Error in file %s: %s", kModule, text);
    (void)sqlt_logerr_str(SQLU_COMPONENT, SQLU_FN_UTILITY_SUPPORT, probe, line, &rc, sizeof rc, SQLT_LEVEL_ERROR);
}

uint32_t applicationCodepage() {
    uint32_t codepage = 0;
    sqlnls_countrycode country{};
    (void)sqlogetcpcc(&country, &codepage);
    return codepage;
}

// The -334 tokens: the two code pages, the room and the string's length,
// then the string as X'..' in hexadecimal, cut with "..." when long.
void truncationTokens(uint32_t source, uint32_t target, uint32_t room, const char* string, size_t length,
                      sqlca* ca) {
    std::string text = std::to_string(source) + '\xFF' + std::to_string(target) + '\xFF' + std::to_string(room) +
                       '\xFF' + std::to_string(length) + '\xFF';
    const size_t before = text.size();
    size_t shown = length;
    bool cut = false;
    if (2 * length + before > kHexRoomBase) {
        shown = before < kHexCutBase ? (kHexCutBase - before) / 2 : 0;
        cut = true;
    }
    text += "X'";
    static const char* digits = "0123456789ABCDEF";
    for (size_t i = 0; i < shown; ++i) {
        const auto b = static_cast<unsigned char>(string[i]);
        text += digits[b >> 4];
        text += digits[b & 0xF];
    }
    text += cut ? "..." : "'";
    const char* token = text.c_str();
    const uint16_t tokenLength = uint16_t(text.size());
    sqlegsca(-334, 1, &tokenLength, &token, ca);
}

void conversionTokens(uint32_t source, uint32_t target, sqlca* ca) {
    const std::string a = std::to_string(source), b = std::to_string(target);
    const char* tokens[] = {a.c_str(), b.c_str(), "3"};
    sqlegsca(-332, 3, nullptr, tokens, ca);
}

}  // namespace

extern "C" KVT_EXPORT int sqluGetDBCodepage(sqle_dbcb* database, const char* databaseName, uint32_t* codepage) {
    *codepage = 0;
    if (database && database->codepageCache) {
        *codepage = database->codepageCache;
        return 0;
    }
    uint16_t value = 0;
    const int rc = databaseName ? sqlfGetDbCfg(databaseName, kCodepageParameter, &value, sizeof value)
                                : SQLO_CALL_FAILED;
    if (rc != 0) {
        logFailure(660, "Unbale to get DB codepage", rc);
        return rc;
    }
    *codepage = value;
    if (database) database->codepageCache = value;
    return 0;
}

extern "C" KVT_EXPORT int sqluXlateStringAndCheckLength(char* string, sqle_agent_privatecb* agent,
                                                        int32_t allowTruncation, int32_t appToDb, uint32_t bufferSize,
                                                        sqlca* ca, uint32_t codepageA, uint32_t codepageB) {
    int rc = 0;
    uint32_t source = 0, target = 0, probe = 650;
    if (!agent && !codepageA && !codepageB) {
        rc = SQLU_SQLCODE_INTERNAL;
    } else if (agent) {
        uint32_t db = 0;
        rc = sqluGetDBCodepage(agent->database, agent->database ? agent->database->name : nullptr, &db);
        probe = 620;
        const uint32_t app = applicationCodepage();
        source = appToDb ? app : db;
        target = appToDb ? db : app;
    } else {
        source = appToDb ? codepageA : codepageB;
        target = appToDb ? codepageB : codepageA;
    }
    const size_t length = std::strlen(string);
    if (rc == 0 && source != target && bufferSize > 0) {
        probe = 650;
        std::unique_ptr<char[]> work(new (std::nothrow) char[bufferSize]);
        if (!work) {
            rc = SQLU_SQLCODE_NO_MEMORY;
            probe = 610;
        } else {
            SQLO_CPCV_OUTPUT out{};
            out.target = work.get();
            out.room = bufferSize - 1;
            out.option24 = out.option25 = out.option26 = 1;
            const char* from = string;
            rc = sqlocpcv(&from, length, source, target, 0, &out, nullptr);
            if (rc == SQLO_CP_SUBSTITUTED || (rc == SQLO_CP_TRUNCATED && allowTruncation)) rc = 0;
            if (rc == 0) {
                const size_t written = (bufferSize - 1) - out.room;
                work[written] = '\0';
                std::memcpy(string, work.get(), written + 1);
            }
        }
    }
    if (rc == 0) return 0;
    logFailure(probe, "Failed to translate string.", rc);
    char used[80];
    std::snprintf(used, sizeof used, "Translation used src cp: %ld, target cp: %ld", long(source), long(target));
    (void)sqlt_logerr_str(SQLU_COMPONENT, SQLU_FN_UTILITY_SUPPORT, probe, used, nullptr, 0, SQLT_LEVEL_ERROR);
    if (rc == SQLU_SQLCODE_INTERNAL) {
        const char* token = kNotTranslatedToken;
        sqlegsca(SQLU_SQLCODE_INTERNAL, 1, nullptr, &token, ca);
    } else if (rc == SQLO_CP_TRUNCATED) {
        truncationTokens(source, target, bufferSize - 1, string, length, ca);
    } else {
        conversionTokens(source, target, ca);
    }
    return rc;
}

extern "C" KVT_EXPORT int sqluUCaseStringWithDBCodep(char* string, int32_t useDbCodepage, const char* databaseName,
                                                     uint32_t* codepage) {
    uint32_t used = codepage ? *codepage : 0;
    int rc = 0;
    uint32_t probe = 0;
    if (!used && !useDbCodepage) {
        sqlnls_countrycode country{};
        rc = sqlogetcpcc(&country, &used);
        probe = 670;
    } else if (!used) {
        rc = sqluGetDBCodepage(nullptr, databaseName, &used);
        probe = 680;
    }
    if (rc == 0) rc = sqlnlstoup(std::strlen(string), used, string);
    if (rc != 0) {
        logFailure(probe ? probe : 690, "Unable to UPPERCASE string.", rc);
        char attempted[64];
        std::snprintf(attempted, sizeof attempted, "Attempted to upper case with cp: %ld", long(used));
        (void)sqlt_logerr_str(SQLU_COMPONENT, SQLU_FN_UTILITY_SUPPORT, probe, attempted, nullptr, 0, SQLT_LEVEL_ERROR);
        return SQLU_SQLCODE_NO_UPPERCASE;
    }
    if (codepage && !*codepage) *codepage = used;
    return 0;
}
