// Stand-ins of the stored procedures that the procedure host kvtproc
// calls, so that the host is tried before the real ones exist: each runs
// one static cursor of a module precompiled by kvtprecomp on the
// connection the host made current, binds the module's package when it is
// missing or stale and tries again, and echoes what it was given.
//
// promote: parameters as the promotion's (25): the cursor of PROCSTND
// section 1 with parameter 7 as the apply qualifier; the echo of every
// parameter and the rows into parameter 18 (a large object), "NO_ERR"
// into 24, the result into 25 (0, or 200 when a statement failed), the
// outcome into the sqlca.
// catproc: binds its package from the bnd folder, runs CONNECT without
// operands, counts the views of the catalog with the cursor of section 5
// and answers the alias cut after the third 0xFF and the count as the
// sqlca's tokens.
// satencrypt: parameter style SQL; a 32-byte result that is not the
// password (its bytes summed), and returns 32.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "catprtst.sqm.h"
#include "procstnd.sqm.h"
#include "sqla.h"
#include "sqle.h"
#include "sqlda.h"

namespace {

struct Statement {
    const unsigned char* module;
    const unsigned char* runtime;
};

// One statement of a module, its lists given; the outcome in `ca`.
void run(const Statement& s, sqlca& ca, uint16_t kind, uint16_t section, const sqla_host_var* in = nullptr,
         uint16_t inCount = 0, const sqla_host_var* out = nullptr, uint16_t outCount = 0) {
    sqlastrt(s.module, s.runtime, &ca);
    if (inCount) {
        sqlaaloc(SQLA_INPUT_LIST, inCount, 1, nullptr);
        sqlasetdata(SQLA_INPUT_LIST, 0, inCount, in, nullptr, nullptr);
    }
    if (outCount) {
        sqlaaloc(SQLA_OUTPUT_LIST, outCount, 2, nullptr);
        sqlasetdata(SQLA_OUTPUT_LIST, 0, outCount, out, nullptr, nullptr);
    }
    sqlacall(kind, section, inCount ? SQLA_INPUT_LIST : 0, outCount ? SQLA_OUTPUT_LIST : 0, nullptr);
    sqlastop(nullptr);
}

// The package missing or stale: bind the file and say so.
bool rebound(const sqlca& ca, const char* file) {
    if (ca.sqlcode != -805 && ca.sqlcode != -818) return false;
    char path[512] = {};
    if (sqledflt(nullptr, path) != 0) return false;
    const std::string name = std::string(path) + "\\bnd\\" + file;
    sqlca bind{};
    return sqlabndx(name.c_str(), nullptr, nullptr, &bind) == 0 && bind.sqlcode >= 0;
}

// A fixed-width catalog value without its trailing blanks, as the
// promotion takes it.
std::string trimmed(const char* text) {
    std::string out(text);
    out.erase(out.find_last_not_of(' ') + 1);
    return out;
}

std::string textOf(const sqlvar& v) {
    if (!v.sqldata || (v.sqlind && *v.sqlind < 0)) return "NULL";
    switch (v.sqltype & ~1) {
        case SQLA_TYPE_INTEGER: {
            int32_t value = 0;
            std::memcpy(&value, v.sqldata, 4);
            return std::to_string(value);
        }
        case SQLA_TYPE_VARCHAR: {
            uint16_t length = 0;
            std::memcpy(&length, v.sqldata, 2);
            return std::string(static_cast<const char*>(v.sqldata) + 2, std::min<uint16_t>(length, v.sqllen));
        }
        default: return "(" + std::to_string(v.sqltype) + ")";
    }
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int promote(void*, void*, sqlda* da, sqlca* ca) {
    if (!da || !ca || da->sqld != 25) return 1;
    std::string script = "echo";
    for (int k = 0; k < da->sqld; ++k) script += " " + std::to_string(k + 1) + "=" + textOf(da->sqlvar[k].var);
    script += "\n";
    // The apply qualifier, as the promotion passes it: NUL-terminated.
    char qualifier[19] = {};
    const std::string given = textOf(da->sqlvar[6].var);
    std::strncpy(qualifier, given.c_str(), sizeof qualifier - 1);
    char setName[19], whos[2], alias[9];
    int16_t indicators[3] = {};
    const sqla_host_var in[] = {{qualifier, nullptr, SQLA_TYPE_CSTRING, sizeof qualifier}};
    const sqla_host_var out[] = {{setName, &indicators[0], SQLA_TYPE_CSTRING + 1, sizeof setName},
                                 {whos, &indicators[1], SQLA_TYPE_CSTRING + 1, sizeof whos},
                                 {alias, &indicators[2], SQLA_TYPE_CSTRING + 1, sizeof alias}};
    const Statement cursor{kvtsql_PROCSTND::kModuleRecord, kvtsql_PROCSTND::kRuntimeRecord};
    sqlca own{};
    run(cursor, own, SQLA_OPEN, 1, in, 1);
    if (rebound(own, "procstnd.bnd")) run(cursor, own, SQLA_OPEN, 1, in, 1);
    int32_t result = own.sqlcode == 0 ? 0 : 200;
    while (result == 0) {
        run(cursor, own, SQLA_FETCH, 1, nullptr, 0, out, 3);
        if (own.sqlcode == 100) break;
        if (own.sqlcode < 0) result = 200;
        else script += "row " + trimmed(setName) + " " + trimmed(whos) + " " + trimmed(alias) + "\n";
    }
    if (result == 0) {
        run(cursor, own, SQLA_CLOSE, 1);
        if (own.sqlcode != 0) result = 200;
    }
    // The script into the large object of parameter 18, within its room.
    const sqlvar_lob& lob = *sqlda_extension(da, 17);
    sqlvar& target = da->sqlvar[17].var;
    const size_t length = std::min<size_t>(script.size(), lob.maxLength);
    std::memcpy(target.sqldata, script.data(), length);
    if (lob.actualLength) *lob.actualLength = static_cast<uint32_t>(length);
    if (target.sqlind) *target.sqlind = 0;
    // The step code as the promotion writes it: 7 bytes cleared, then its text.
    sqlvar& step = da->sqlvar[23].var;
    std::memset(step.sqldata, 0, 7);
    std::memcpy(step.sqldata, "NO_ERR", 6);
    if (step.sqlind) *step.sqlind = 0;
    std::memcpy(da->sqlvar[24].var.sqldata, &result, 4);
    if (da->sqlvar[24].var.sqlind) *da->sqlvar[24].var.sqlind = 0;
    *ca = own;
    return 1;
}

extern "C" __attribute__((visibility("default"))) int catproc(void*, void*, sqlda*, sqlca* ca) {
    if (!ca) return 1;
    const Statement s{kvtsql_SQLE2E08::kModuleRecord, kvtsql_SQLE2E08::kRuntimeRecord};
    char path[512] = {};
    sqlca own{};
    if (sqledflt(nullptr, path) == 0) {
        const std::string name = std::string(path) + "\\bnd\\catprtst.bnd";
        sqlabndx(name.c_str(), nullptr, nullptr, &own);
    }
    if (own.sqlcode < 0) {
        *ca = own;
        return 1;
    }
    run(s, own, SQLA_CONNECT, 0);
    // The alias: after the third 0xFF up to the fourth, within the tokens.
    const std::string tokens(own.sqlerrmc, std::min<size_t>(std::max<int16_t>(own.sqlerrml, 0), sizeof own.sqlerrmc));
    size_t at = 0;
    for (int i = 0; i < 3 && at != std::string::npos; ++i) {
        at = tokens.find('\xFF', at);
        if (at != std::string::npos) ++at;
    }
    const std::string alias = at == std::string::npos ? "" : tokens.substr(at, tokens.find('\xFF', at) - at);
    char schema[129], view[129];
    const sqla_host_var out[] = {{schema, nullptr, SQLA_TYPE_CSTRING, sizeof schema}, {view, nullptr, SQLA_TYPE_CSTRING, sizeof view}};
    int views = 0;
    run(s, own, SQLA_OPEN, 5);
    while (own.sqlcode == 0) {
        run(s, own, SQLA_FETCH, 5, nullptr, 0, out, 2);
        if (own.sqlcode == 0) ++views;
    }
    if (own.sqlcode == 100) run(s, own, SQLA_CLOSE, 5);
    if (own.sqlcode == 0) {
        const std::string answer = alias + "\xFF" + std::to_string(views);
        own.sqlerrml = static_cast<int16_t>(std::min(answer.size(), sizeof own.sqlerrmc));
        std::memcpy(own.sqlerrmc, answer.data(), static_cast<size_t>(own.sqlerrml));
    }
    *ca = own;
    return 1;
}

extern "C" __attribute__((visibility("default"))) int satencrypt(void* argument, void* result, int16_t*, int16_t* resultIndicator,
                                                                 char*, char*, char*, char*) {
    uint16_t length = 0;
    std::memcpy(&length, argument, 2);
    unsigned sum = 0;
    for (uint16_t i = 0; i < length; ++i) sum += static_cast<unsigned char>(static_cast<const char*>(argument)[2 + i]);
    unsigned char block[32];
    for (int i = 0; i < 32; ++i) block[i] = static_cast<unsigned char>(sum + i);
    const uint16_t size = 32;
    std::memcpy(result, &size, 2);
    std::memcpy(static_cast<char*>(result) + 2, block, 32);
    *resultIndicator = 0;
    return 32;
}
