// setErrorStatus and formatMessageText: the one way the library reports,
// and the texts made from a report; and the diagnostic log lines.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "cfgastatus.h"
#include "cfgatrace.h"
#include "cfgsession.h"
#include "kvtnumbers.h"
#include "sqlo.h"
#include "sqlomsg.h"

namespace cfga {

namespace {

constexpr size_t kMaxTokens = 10;
constexpr size_t kTokenArea = sizeof(sqlca::sqlerrmc);

// Appends the tokens to the token area: each followed by 0xFF, up to the
// first that would not fit.
void storeTokens(sqlca& ca, const char* const* tokens, size_t count) {
    size_t used = 0;
    for (size_t i = 0; i < count && i < kMaxTokens; ++i) {
        const char* token = tokens[i] ? tokens[i] : "";
        const size_t length = std::strlen(token);
        if (used + length + 1 > kTokenArea) break;
        std::memcpy(ca.sqlerrmc + used, token, length);
        used += length;
        ca.sqlerrmc[used++] = SQLCA_TOKEN_SEPARATOR;
    }
    ca.sqlerrml = static_cast<int16_t>(used);
}

}  // namespace

void setErrorStatus(int32_t diagnostic, sqlca* ca, int32_t code, const char* tag, int count,
                    const char* const* tokens) {
    if (!ca) return;
    // The diagnostic number's text comes first; one more than the most the
    // area can take is enough room for the list.
    char number[16] = {};
    std::array<const char*, kMaxTokens + 1> list{};
    size_t listed = 0;
    if (diagnostic != 0) {
        std::snprintf(number, sizeof number, "%d", diagnostic);
        list[listed++] = number;
    }
    for (int i = 0; i < count && listed < list.size(); ++i) list[listed++] = tokens[i];

    sqloinca(ca);
    ca->sqlcode = code;
    std::memset(ca->sqlerrp, 0, sizeof ca->sqlerrp);
    if (tag) std::memcpy(ca->sqlerrp, tag, strnlen(tag, kTagWidth));
    storeTokens(*ca, list.data(), listed);
    Trace(kTraceSetErrorStatus).data(1, sizeof *ca, ca);
}

void setErrorStatus(int32_t diagnostic, sqlca* ca, int32_t code, const char* tag,
                    std::initializer_list<const char*> tokens) {
    setErrorStatus(diagnostic, ca, code, tag, static_cast<int>(tokens.size()), tokens.begin());
}

void formatMessageText(char* message, char* help, bool engineFirst, const sqlca& ca) {
    if (ca.sqlcode == 0) return;
    bool engine = engineFirst;
    if (message) {
        const int rc = sqlaintp_api(message, CFG_MESSAGE_BUFFER_SIZE, CFG_MESSAGE_BUFFER_SIZE,
                                    engine ? kEngineMessages : kOwnMessages, &ca);
        if (rc == KVT_MSG_NOT_FOUND) {
            engine = !engine;
            (void)sqlaintp_api(message, CFG_MESSAGE_BUFFER_SIZE, CFG_MESSAGE_BUFFER_SIZE,
                               engine ? kEngineMessages : kOwnMessages, &ca);
        }
    }
    if (help) {
        // The help text of the code's absolute value; the catalogue writes a
        // stand-in text for a number it lacks, which must not reach the area.
        std::string text(CFG_HELP_AREA_SIZE, '\0');
        const int64_t code = ca.sqlcode;
        const int number = static_cast<int>(std::min<int64_t>(code < 0 ? -code : code, INT32_MAX));
        const int rc = sqlogmsg(engine ? kEngineHelp : kOwnHelp, number, nullptr, nullptr, text.data(),
                                static_cast<int>(text.size()), nullptr, 0, 0, 0);
        if (rc >= 0) std::memcpy(help, text.data(), strnlen(text.data(), text.size() - 1) + 1);
    }
}

void logFailure(TraceFunction function, uint32_t probe, const char* text, int64_t value) {
    const std::string line = std::string(text) + std::to_string(value);
    sqlt_logerr_str(kLogComponent, function, probe, line.c_str(), nullptr, 0, SQLT_LEVEL_ERROR);
}

void logFile(TraceFunction function, uint32_t probe, const char* path) {
    sqlt_logerr_string(kLogComponent, function, probe, "File: ", path, SQLT_LEVEL_ERROR);
}

}  // namespace cfga
