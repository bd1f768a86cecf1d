// The regeneration of views over nicknames: every view that depends on a
// nickname of the tables catalog re-created with RECREATE VIEW ... RESOLVE
// CONSERVATIVE CASCADED, then, when a nickname was seen, the one catalog
// update between the set and unset calls of the RDS setting. The phase's
// sqlca never reaches the caller's; only -964 or -912 is written there.
#include <cstdio>
#include <string>

#include "catprocphases.h"
#include "catprocreport.h"
#include "sqle.h"
#include "statementrunner.h"

namespace catalogproc {

namespace {

constexpr std::size_t kName = 129;
// The set and unset calls are tried this many times; the last failure is
// logged and the phase goes on.
constexpr int kRdsTries = 3;

std::string withCode(const char* format, long code) {
    char text[128];
    std::snprintf(text, sizeof text, format, code);
    return text;
}

void callRds(std::uint16_t kind, const char* failure, sqlca& phase) {
    sqleRDSdiagInfo record{kind, 0};
    for (int attempt = 0; attempt < kRdsTries; ++attempt) {
        const int rc = sqlerds(&record, &phase);
        if (rc == 0) return;
        logText(kFnRecreate, 40 + static_cast<std::uint32_t>(attempt), withCode(failure, rc));
    }
}

void updateCatalog(sqlca& phase) {
    const std::string update =
        std::string("UPDATE SYSJQZ.SYSTABLES ") + "set ACCESS_MODE = 'F' where " + "ACCESS_MODE = 'V'";
    callRds(SQLE_RDS_SET, "REGEN VIEW ON NICKNAME. RDS SET: %ld ", phase);
    const std::int32_t code = executeImmediate(phase, update.c_str(), static_cast<std::uint16_t>(update.size()));
    if (code != 0) {
        logText(kFnRecreate, 50, withCode("REGEN VIEW ON NICKNAME. Update SYSTABLES rc = %ld", code));
        char text[256];
        std::snprintf(text, sizeof text, "REGEN VIEW ON NICKNAME. Update SYSTABLES: %s ", update.c_str());
        logText(kFnRecreate, 51, text);
    }
    callRds(SQLE_RDS_UNSET, "REGEN VIEW ON NICKNAME. RDS UNSET: %ld ", phase);
}

// Re-creates the views of one nickname (section 8 open); false ends the scan.
bool regenerateViewsOf(sqlca& caller, sqlca& phase, std::int32_t& result, bool& dependentsOpen) {
    for (;;) {
        char view[kName] = {}, schema[kName] = {};
        const std::int32_t fetched = fetchCursor(phase, 8, {cstring(view, kName), cstring(schema, kName)});
        if (fetched == 100) {
            dependentsOpen = false;
            if (closeCursor(phase, 8) != 0) {
                logCode(kFnRecreate, 30, result = phase.sqlcode);
                return false;
            }
            return true;
        }
        if (fetched != 0) {
            result = fetched;
            logText(kFnRecreate, 31, withCode("REGEN VIEW ON NICKNAME. Fetch SYSVIEWDEP rc = %ld", fetched));
            return false;
        }
        const std::string reference = delimited(schema) + "." + delimited(view);
        const std::string statement = "RECREATE VIEW " + reference + " RESOLVE CONSERVATIVE CASCADED";
        const std::int32_t code = executeImmediate(phase, statement.c_str(), static_cast<std::uint16_t>(statement.size()));
        if (code == 0) continue;
        const std::string warning = reference + " cannot be migrated and should not be used.";
        logData("Migration Warning: ", warning.data(), warning.size());
        logCode(kFnRecreate, 32, code);
        if (code == -964 || code == -912) {
            caller.sqlcode = code;
            result = code;
            return false;
        }
    }
}

}  // namespace

std::int32_t sqlescat_regen_nickname_views(sqlca& caller) {
    PhaseTrace trace(kFnRecreate);
    sqlca phase{};
    std::int32_t result = 0;
    bool nicknameSeen = false, nicknamesOpen = false, dependentsOpen = false;
    if (openCursor(phase, 7) != 0) {
        result = phase.sqlcode;
        logText(kFnRecreate, 10, withCode("REGEN VIEW ON NICKNAME. Scan SYSTABLES rc = %ld", result));
    } else {
        nicknamesOpen = true;
        for (;;) {
            char first[kName] = {}, second[kName] = {};
            const std::int32_t fetched = fetchCursor(phase, 7, {cstring(first, kName), cstring(second, kName)});
            if (fetched == 100) break;
            if (fetched != 0) {
                result = fetched;
                logText(kFnRecreate, 11, withCode("REGEN VIEW ON NICKNAME. Fetch SYSTABLES rc = %ld", fetched));
                break;
            }
            nicknameSeen = true;
            if (openCursor(phase, 8, {cstring(first, kName), cstring(second, kName)}) != 0) {
                result = phase.sqlcode;
                logText(kFnRecreate, 12, withCode("REGEN VIEW ON NICKNAME. Scan SYSVIEWDEP rc = %ld", result));
                break;
            }
            dependentsOpen = true;
            if (!regenerateViewsOf(caller, phase, result, dependentsOpen)) break;
        }
        if (nicknameSeen) updateCatalog(phase);
    }
    if (dependentsOpen && closeCursor(phase, 8) != 0) logCode(kFnRecreate, 20, result = phase.sqlcode);
    if (nicknamesOpen && closeCursor(phase, 7) != 0) logCode(kFnRecreate, 21, result = phase.sqlcode);
    trace.result(result);
    return result;
}

}  // namespace catalogproc
