// catproc, the stored procedure that the engine runs inside a connected
// database to create or bring up to date its catalog objects: it binds its
// package, runs the creation phases in two units of work and, last, binds
// the product's further packages. It returns 1; the outcome is in the
// caller's sqlca.
#include <cstring>
#include <string>

#include "catprocphases.h"
#include "catprocreport.h"
#include "sqla.h"
#include "sqle.h"
#include "sqlf.h"
#include "statementrunner.h"

namespace catalogproc {

namespace {

constexpr std::size_t kPathBuffer = 256;
constexpr std::uint16_t kDatabaseLevelToken = 124;
// The alias cannot be cut out of CONNECT's tokens (too few separators, or
// a token longer than its buffer).
constexpr std::int32_t kNoAlias = -901;

using Phase = std::int32_t (*)(sqlca&);
constexpr Phase kFirstUnit[] = {sqlevlt_views, sqlescat_views, sqlesstat_views, sqlescat_sysfun1};
constexpr Phase kSecondUnit[] = {sqlescat_schema_views, sqlescat_grant,        sqlescat_sysfun_proc,
                                 sqlescat_sysproc_func, sqlescat_sysproc_proc, sqlescat_sysjqz_proc,
                                 sqlescat_recreate,     sqlescat_regen_nickname_views};

// The installation folder followed by "\bnd\<file>" (backslashes, which
// the layer takes as separators); false when the folder is not known.
bool bindPath(char* path, const char* file, std::int32_t& rc) {
    std::memset(path, 0, kPathBuffer);
    rc = sqledflt(nullptr, path);
    if (rc != 0) return false;
    const std::string tail = std::string("\\bnd\\") + file;
    if (std::strlen(path) + tail.size() >= kPathBuffer) {
        rc = -1;
        return false;
    }
    std::strcat(path, tail.c_str());
    return true;
}

}  // namespace

bool cutAlias(const sqlca& ca, char alias[12]) {
    std::memset(alias, 0, 12);
    const std::size_t length =
        std::min<std::size_t>(static_cast<std::size_t>(std::max<std::int16_t>(ca.sqlerrml, 0)), sizeof ca.sqlerrmc);
    std::size_t at = 0;
    for (int separators = 0; separators < 3; ++separators) {
        const void* found = std::memchr(ca.sqlerrmc + at, 0xFF, length - at);
        if (!found) return false;
        at = static_cast<std::size_t>(static_cast<const char*>(found) - ca.sqlerrmc) + 1;
    }
    const void* end = std::memchr(ca.sqlerrmc + at, 0xFF, length - at);
    if (!end) return false;
    const std::size_t size = static_cast<std::size_t>(static_cast<const char*>(end) - ca.sqlerrmc) - at;
    if (size > 11) return false;
    std::memcpy(alias, ca.sqlerrmc + at, size);
    return true;
}

namespace {

// The COMMIT of step 10: a failure's sqlca replaces the caller's.
void commitWork(sqlca& caller, sqlca& connection, std::int32_t& c) {
    if (runCall(connection, SQLA_COMMIT) != 0) {
        c = connection.sqlcode;
        caller = connection;
    }
}

// What a stop code does: -601 commits as success, -454 and -456 commit,
// anything else rolls the unit in progress back.
void stop(sqlca& caller, sqlca& connection, std::int32_t& c) {
    if (c == -601) {
        caller.sqlcode = 0;
        c = 0;
        commitWork(caller, connection, c);
    } else if (c == -454 || c == -456) {
        commitWork(caller, connection, c);
    } else {
        if (connection.sqlcode != 0 && (caller.sqlcode == 0 || caller.sqlcode == 25)) caller = connection;
        if (runCall(connection, SQLA_ROLLBACK) != 0) caller = connection;
    }
}

// Runs the procedure's steps up to the end of the second unit; false when
// a stop code ends them (c holds it, the stop handling has not run yet).
bool runSteps(sqlca& caller, sqlca& connection, char* path, std::int32_t& c) {
    std::int32_t rc = 0;
    if (!bindPath(path, "CATPROC.BND", rc)) {
        setProducerCode(caller, rc);
        c = rc;
        return false;
    }
    sqlabndx(path, nullptr, nullptr, &caller);
    if (caller.sqlcode != 0 && caller.sqlcode != 25) {
        c = caller.sqlcode;
        return false;
    }
    if (runCall(connection, SQLA_CONNECT) != 0) {
        logCode(kFnEntry, 10, connection.sqlcode);
        const std::string text = sqlcodeText(connection.sqlcode);
        logData("SQLESCAT_SYSFUN1: sqlcode ", text.data(), text.size());
        c = connection.sqlcode;
        return false;
    }
    char alias[12];
    if (!cutAlias(connection, alias)) {
        logCode(kFnEntry, 11, kNoAlias);
        connection.sqlcode = kNoAlias;
        c = kNoAlias;
        return false;
    }
    std::int16_t level = 0;
    sqlfupd item{kDatabaseLevelToken, reinterpret_cast<char*>(&level)};
    sqlfxdb(alias, 1, &item, &connection);
    if (connection.sqlcode != 0) {
        logCode(kFnEntry, 12, connection.sqlcode);
        const std::string text = sqlcodeText(connection.sqlcode);
        logData("SQLESCAT_SYSFUN1 BBBBB: sqlcode ", text.data(), text.size());
        c = connection.sqlcode;
        return false;
    }
    for (Phase phase : kFirstUnit)
        if ((c = phase(caller)) != 0) return false;
    if (runCall(connection, SQLA_COMMIT) != 0) {
        caller = connection;
        c = connection.sqlcode;
        return false;
    }
    for (Phase phase : kSecondUnit)
        if ((c = phase(caller)) != 0) return false;
    commitWork(caller, connection, c);
    return true;
}

// The last step, when c is not negative: the product's packages.
void finalBinds(sqlca& caller, char* path) {
    std::int32_t rc = 0;
    if (!bindPath(path, "kvtajgrt.bnd", rc)) return;
    if (sqlabndx(path, nullptr, nullptr, &caller) >= 0 && caller.sqlcode >= 0) sqlebindCli(nullptr, &caller);
}

}  // namespace

}  // namespace catalogproc

// Four arguments: two reserved pointers and an SQLDA, none of them read,
// and the caller's sqlca.
extern "C" __attribute__((visibility("default"))) int catproc(void*, void*, void*, sqlca* callerCa) {
    using namespace catalogproc;
    if (!callerCa) return 1;
    PhaseTrace trace(kFnEntry);
    sqlca connection{};
    char path[kPathBuffer] = {};
    std::int32_t c = 0;
    if (!runSteps(*callerCa, connection, path, c)) stop(*callerCa, connection, c);
    if (c >= 0) finalBinds(*callerCa, path);
    trace.result(c);
    return 1;
}
