// The load query's table: its name parsed and resolved to the table's ids
// (the catalog first, then the load list), a temporary-files path or a
// temporary file's name read back into the ids, and the table's state.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "sqld.h"
#include "kvtnumbers.h"
#include "sqlocp.h"
#include "sqleagent.h"
#include "sqluq.h"
#include "sqlutext.h"

namespace {

namespace fs = std::filesystem;

// Brings three spellings of a table down to one pair of pool id and table id: a schema-qualified
// name, the name of an LFB file, and a tree of KVT folders. Failures of the name and tree readers
// go into the caller's sqlca through sqluqSetCa, where an earlier error stays in place, and come
// back as a nonzero code. The LFB reader has no sqlca and answers 1 or 0. Once the ids are known,
// sqluqFixTableTCB condenses the table's control block into a word of state bits, and
// sqluqBaseIsTheTables tells whether a base path lies in that table's own folder.
constexpr const char* kModule = "sqluqagt.C";
constexpr size_t kSchemaMax = 96, kTableMax = 390, kSchemaPad = 8;
constexpr int32_t kSqlTooLong = -2203, kSqlUnknownTable = -2306, kSqlBadPath = -2036, kSqlTwoLoads = 3538,
                  kSqlNoLoad = 3523, kSqlNotThere = -204;

// A name part: a delimited one ("…", at least 3 characters) loses its
// quotes, an ordinary one is folded to upper case.
std::string part(const std::string& text) {
    // "My Tab" in quotes gives My Tab with its case kept. An empty pair of quotes has only 2
    // characters, so it takes the folding path and stays as it is.
    if (text.size() >= 3 && text.front() == '"' && text.back() == '"') return text.substr(1, text.size() - 2);
    std::string out = text;
    for (char& c : out) c = char(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// The dot between schema and name, outside a delimited part (npos: none).
size_t dotOf(const std::string& name) {
    bool quoted = false;
    for (size_t i = 0; i < name.size(); ++i) {
        // A doubled quote inside a delimited part flips the switch twice and so changes nothing.
        // In "a.b".c the dot at index 2 is passed over and 5 is returned.
        if (name[i] == '"') quoted = !quoted;
        else if (name[i] == '.' && !quoted) return i;
    }
    return std::string::npos;
}

// The result points into `room`, so it lives only as long as that vector is neither resized nor
// destroyed. The length field has 16 bits; sqluqParseTableName checks the name lengths before it
// calls.
SQLU_NAME_BLOCK* block(const std::string& text, std::vector<uint8_t>& room) {
    room.assign(sizeof(SQLU_NAME_BLOCK) + text.size() + 1, 0);
    auto* b = reinterpret_cast<SQLU_NAME_BLOCK*>(room.data());
    b->length = uint16_t(text.size());
    std::memcpy(b->text, text.data(), text.size());
    return b;
}

// The folder's entries whose names are `prefix`, 5 characters, `suffix`.
std::vector<std::string> entriesLike(const std::string& folder, const char* prefix, const char* suffix) {
    std::vector<std::string> out;
    std::error_code ec;
    // With the error code passed in, a folder that cannot be opened gives an empty loop instead of
    // an exception, and oneLevel then reports it as no load found.
    for (const auto& e : fs::directory_iterator(folder, ec)) {
        const std::string n = e.path().filename().string();
        // The size test keeps the start position of the suffix compare from going below zero. The
        // characters between prefix and suffix are not looked at here; idOf judges them.
        if (n.rfind(prefix, 0) == 0 && n.size() >= std::strlen(prefix) + std::strlen(suffix) &&
            n.compare(n.size() - std::strlen(suffix), std::strlen(suffix), suffix) == 0)
            out.push_back(n);
    }
    return out;
}

// "KVT%05X<suffix>" read back: 1 with the number.
int idOf(const std::string& n, const char* suffix, uint16_t* id) {
    if (n.size() != 3 + 5 + std::strlen(suffix)) return 0;
    const std::string digits = n.substr(3, 5);
    char* end = nullptr;
    const unsigned long v = std::strtoul(digits.c_str(), &end, 16);
    // Printing the number again and comparing refuses spellings that strtoul would take: 0001A
    // gives 26 and matches, while 0001a prints back as 0001A and fails. 10000 survives this but is
    // above 0xFFFF.
    char back[8];
    std::snprintf(back, sizeof back, "%05lX", v);
    if (!end || *end || digits != back || v > 0xFFFF) return 0;
    *id = uint16_t(v);
    return 1;
}

// One level of the scheme under `folder`: 0 with the entry, or the sqlcode set.
int oneLevel(const std::string& folder, const char* suffix, const char* what, std::string* entry, uint16_t* id,
             sqlca* ca) {
    const std::vector<std::string> found = entriesLike(folder, "KVT", suffix);
    // Exactly one entry must match, since nothing here could choose between two loads.
    if (found.size() >= 2) {
        sqluqSetCa(ca, kSqlTwoLoads, nullptr, 0);
        return kSqlTwoLoads;
    }
    if (found.empty()) {
        const char* t = "1";
        sqluqSetCa(ca, kSqlNoLoad, &t, 1);
        return kSqlNoLoad;
    }
    if (!idOf(found[0], suffix, id)) {
        sqluReportErrToDiag(what, kSqlBadPath, 0, __LINE__, kModule);
        const char* t = folder.c_str();
        sqluqSetCa(ca, kSqlBadPath, &t, 1);
        return kSqlBadPath;
    }
    *entry = found[0];
    return 0;
}

// A path that cannot be resolved becomes an empty string, which callers must not take for a real
// folder.
std::string realOf(const std::string& path) {
    char out[PATH_MAX];
    return ::realpath(path.c_str(), out) ? std::string(out) : std::string();
}

}  // namespace

void sqluqSetCa(sqlca* ca, int32_t sqlcode, const char* const* tokens, int32_t count) {
    // The first error wins; a zero or a warning already in the sqlca is overwritten. The sqlca
    // must therefore be initialised before the first call.
    if (ca->sqlcode < 0) return;
    sqlegsca(sqlcode, count, nullptr, tokens, ca);
    sqluCopyProbe(ca->sqlerrp, SQLUQ_PROBE);
}

uint32_t sqluqFixTableTCB(sqle_agent_privatecb* agent, uint16_t poolId, uint16_t tableId) {
    SQLD_TCB* t = nullptr;
    const int rc = sqldFixTCB(agent, poolId, tableId, 0, 8, &t);
    // A table that is not there is a state of its own, 0x8 alone, and is not logged as a failure.
    if (rc == int(SQLD_TCB_NOT_FOUND)) return 0x8;
    if (rc || !t) {
        sqluReportErrToDiag("unable to fix TCB", rc, 0, __LINE__, kModule);
        return 0;
    }
    uint32_t state = 0;
    const uint32_t f = t->flags;
    if (f & 0x2) state |= 0x1;
    // Load pending is reported as 0x40 only when the flags2 bit is off, so 0x2 and 0x40 never
    // appear together.
    if (t->flags2 & 0x2) state |= 0x2;
    else if (f & SQLD_TCB_LOAD_PENDING) state |= 0x40;
    if (f & 0x40) state |= 0x4;
    if (f & 0x4000) state |= 0x10;
    if (f & 0x80) state |= 0x80;
    if (f & 0x80000) state |= 0x100;
    if (f & 0x100000) state |= 0x200;
    if (t->metaRoot && !(f & 0x200)) state |= 0x400;
    (void)sqldUnfixTCB(agent, t);
    return state;
}

int sqluqParseTableName(sqle_agent_privatecb* agent, const std::string& name, uint16_t* poolId, uint16_t* tableId,
                        sqlca* ca) {
    const size_t dot = dotOf(name);
    std::string schema = dot == std::string::npos ? std::string() : part(name.substr(0, dot));
    const std::string table = part(dot == std::string::npos ? name : name.substr(dot + 1));
    // Lengths are measured after the quotes are gone, so a delimited table name of 392 characters,
    // quotes included, still fits the limit of 390.
    if (schema.size() > kSchemaMax || table.size() > kTableMax) {
        sqluReportErrToDiag(schema.size() > kSchemaMax ? "Schema name is too long!" : "Table name is too long!",
                            kSqlTooLong, 0, __LINE__, kModule);
        sqluqSetCa(ca, kSqlTooLong, nullptr, 0);
        return kSqlTooLong;
    }
    if (dot == std::string::npos) {
        // Only an unqualified name takes the authorization id as its schema; if that cannot be
        // read the schema stays empty.
        char authid[SQLU_NAME_SIZE] = {};
        if (sqlex_get_current_authid(agent, authid) == 0) schema = authid;
        while (!schema.empty() && schema.back() == ' ') schema.pop_back();
    }
    std::string padded = schema;
    // Only the load list gets the padded form: SAM becomes SAM and five blanks. The catalog call
    // below is given the unpadded schema.
    if (padded.size() < kSchemaPad) padded.resize(kSchemaPad, ' ');
    // The load list first: a load that runs may name a table the catalog
    // now shows otherwise; the catalog's ids win when they differ.
    SQLU_LOAD_LIST_ELEM* e = nullptr;
    std::vector<uint8_t> a, b;
    if (agent->database) {
        (void)sqlullstFindByName(agent->database, block(padded, a), block(table, b), &e);
        if (e) *poolId = uint16_t(e->poolId), *tableId = uint16_t(e->tableId);
        sqlullstRelease(agent->database);
    }
    // The catalog lookup has its own sqlca, so that its failure does not mark the caller's when
    // the load list has already given the ids.
    sqlca own;
    sqloinca(&own);
    uint16_t fid = 0, pool = 0;
    const int rc = sqluvGetTableFid(agent, schema.c_str(), table.c_str(), &fid, &pool, nullptr, nullptr, &own);
    if (rc == 0) {
        *poolId = pool;
        *tableId = fid;
        return 0;
    }
    // The ids were copied before the list was released; here the pointer only tells that an entry
    // was found and is not followed.
    if (e) return 0;
    if (rc == kSqlNotThere || own.sqlcode == kSqlNotThere) {
        const char* t = name.c_str();
        sqluqSetCa(ca, kSqlUnknownTable, &t, 1);
        return kSqlUnknownTable;
    }
    *ca = own;
    return ca->sqlcode ? ca->sqlcode : rc;
}

int sqluqParseLfbName(const std::string& n, uint16_t* poolId, uint16_t* tableId) {
    // LFB00002.L0000260.kvtutmp gives pool 2 and table 260. The characters at 8 and 17 are not
    // checked, and the size test comes first so that the indexing below stays inside the name.
    if (n.size() != 25 || n.compare(0, 3, "LFB") != 0 || n[9] != 'L' || n.compare(18, 7, "kvtutmp") != 0) return 0;
    for (size_t i = 3; i <= 7; ++i)
        if (!std::isdigit(static_cast<unsigned char>(n[i]))) return 0;
    for (size_t i = 10; i <= 16; ++i)
        if (!std::isdigit(static_cast<unsigned char>(n[i]))) return 0;
    const unsigned long pool = std::strtoul(n.substr(3, 5).c_str(), nullptr, 10);
    const unsigned long table = std::strtoul(n.substr(10, 7).c_str(), nullptr, 10);
    // Five and seven decimal digits can exceed 16 bits; such a name is refused before either
    // output is written.
    if (pool > 0xFFFF || table > 0xFFFF) return 0;
    *poolId = uint16_t(pool);
    *tableId = uint16_t(table);
    return 1;
}

int sqluqParseTempPath(const std::string& path, uint16_t* poolId, uint16_t* tableId, std::string* base, sqlca* ca) {
    if (path.empty()) {
        sqluReportErrToDiag("invalid tempfiles path specification!", kSqlBadPath, 0, __LINE__, kModule);
        const char* t = "";
        sqluqSetCa(ca, kSqlBadPath, &t, 1);
        return kSqlBadPath;
    }
    std::string pool, object;
    if (int rc = oneLevel(path, ".PID", "Pool subdir has invalid format!", &pool, poolId, ca)) return rc;
    // KVT00002.PID holding KVT00104.OID gives pool 2 and table 260, these names being hexadecimal,
    // and a base that ends in KVT00104.OID/load.
    const std::string poolDir = path + "/" + pool;
    if (int rc = oneLevel(poolDir, ".OID", "Object subdir has invalid format!", &object, tableId, ca)) return rc;
    *base = poolDir + "/" + object + "/load";
    std::error_code ec;
    bool any = false;
    for (const auto& e : fs::directory_iterator(poolDir + "/" + object, ec))
        if (e.path().filename().string().rfind("load", 0) == 0) any = true;
    // By now the ids and the base are already written, so a caller must look at the return code
    // before using them.
    if (!any) {
        sqluReportErrToDiag("Searching for tempfiles and didn't find one entry!", kSqlNoLoad, 0, __LINE__, kModule);
        const char* t = "1";
        sqluqSetCa(ca, kSqlNoLoad, &t, 1);
        return kSqlNoLoad;
    }
    return 0;
}

int sqluqBaseIsTheTables(sqle_agent_privatecb* agent, uint16_t poolId, uint16_t tableId, const std::string& base) {
    char located[SQLU_NAME_SIZE] = {};
    if (sqluReadLocFile(located, poolId, tableId, agent) != 0) return 0;
    // Both parents are resolved to real paths, so links or different spellings of one folder
    // compare equal. The test for empty keeps two unresolvable paths from matching.
    const std::string a = realOf(fs::path(located).parent_path().string());
    const std::string b = realOf(fs::path(base).parent_path().string());
    return !a.empty() && a == b;
}

int sqluqConvertName(const std::string& name, std::string* out, sqle_agent_privatecb* agent, sqlca* ca) {
    uint32_t from = 0;
    (void)sqluGetCodePageKind(&from);
    const uint32_t to = agent && agent->database ? agent->database->codepage : 0;
    // With either code page unknown, or both the same, the name passes through unchanged.
    if (from == 0 || to == 0 || from == to) {
        *out = name;
        return 0;
    }
    char converted[SQLUQ_NAME_ROOM] = {};
    SQLO_CPCV_OUTPUT o{};
    o.target = converted;
    o.room = SQLUQ_NAME_ROOM - 1;
    o.option24 = o.option25 = o.option26 = 1;
    const char* source = name.data();
    uint32_t left = 0;
    const int rc = sqlocpcv(&source, std::min<size_t>(name.size(), SQLUQ_NAME_ROOM - 1), from, to, 0, &o, &left);
    // A conversion that had to substitute characters still counts as success, and its text is
    // used.
    if (rc != 0 && uint32_t(rc) != uint32_t(SQLO_CP_SUBSTITUTED)) {
        sqluReportErrToDiag("cpcv", rc, 0, __LINE__, kModule);
        sqluqSetCa(ca, -3012, nullptr, 0);
        return -3012;
    }
    out->assign(converted, std::min<size_t>(o.count, SQLUQ_NAME_ROOM - 1));
    return 0;
}
