// The cursor calls of a load from a cursor through the engine's UC
// interface: prepare (with the describe output), open, fetch and close,
// each on the agent's interface borrowed for the call and given back, the
// engine's outcome turned into a result and an sqlca by one rule, and the
// guard against a rollback the engine attempted behind the load's back.
// Also the callbacks the interfaces carry and the METHOD clause turned into
// source positions (sqluxstm).
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "LdReqDesc.h"
#include "sqlr.h"
#include "sqluLoadParms.h"
#include "sqluModifierSection.h"
#include "sqluMppLoad.h"
#include "sqluTableInfo.h"
#include "sqlulxld.h"
#include "sqlulxlddesc.h"
#include "sqlutext.h"

namespace {

constexpr const char* kModule = "sqlulxldcalls";

int report(const char* text, int32_t code, intptr_t value, int line) {
    (void)sqluReportErrToDiag(text, code, value, line, kModule);
    return code;
}

// The probe into an sqlca's program field.
void probe(sqlca* ca, const char* name) { sqluCopyProbe(ca->sqlerrp, name); }

SQLU_CROSS_CB* currentCB() {
    SQLO_STATIC_DATA* s = sqlo_get_static_data();
    return s ? static_cast<SQLU_CROSS_CB*>(s->crossLoad) : nullptr;
}

// A call's frame: the agent's interface saved and a private one built.
struct Frame {
    const char* probeName;
    sqle_agent_privatecb* agent;
    SQLE_UC_INTERFACE saved;
    SQLE_UC_INTERFACE dump{};
    uint8_t work[SQLU_XLD_WORK_AREA] = {};
    SQLR_UC_CALLBACKS callbacks{};

    Frame(const char* p, sqle_agent_privatecb* a) : probeName(p), agent(a), saved(a->uc) {}
    // The call's interface as it ended goes to the dump, the agent's comes
    // back with the two status words of the call ORed in.
    void end() {
        dump = agent->uc;
        agent->uc = saved;
        agent->uc.state |= dump.state;
        agent->uc.flags |= dump.flags;
    }
};

}  // namespace

int sqlulxldErrorRule(sqle_agent_privatecb* agent, int32_t rc, sqlca* ca, const char* probeName) {
    if (rc == 0 && ca->sqlcode >= 0) return 0;
    (void)report("cursor call", rc, ca->sqlcode, __LINE__);
    int32_t result = 0;
    if (ca->sqlcode >= 0 && rc != 0) {
        sqluMapReasonCode(agent, ca, probeName, rc);
        if (ca->sqlcode == SQLU_SQLCODE_NO_MEMORY) result = SQLU_SQLCODE_NO_MEMORY;
    }
    if (result == 0 && ca->sqlcode < 0) result = ca->sqlcode;
    return result;
}

int sqlulxldRollbackRule(const SQLE_UC_INTERFACE& dump, int32_t result, sqlca* ca, const char* probeName) {
    if (!(dump.state & SQLE_UC_STATE_RDS_ROLLBACK)) return result;
    (void)report("rc==0, sqlcode>=0, but RDS tried to rollback!", SQLU_SQLCODE_SYSTEM_ERROR, 0, __LINE__);
    (void)sqluLogErrData("kvtUCintfcpOut", &dump, sizeof dump, 1);
    if (ca->sqlcode >= 0) {
        ca->sqlcode = SQLU_SQLCODE_SYSTEM_ERROR;
        probe(ca, probeName);
    }
    return result < 0 ? result : SQLU_SQLCODE_SYSTEM_ERROR;
}

namespace {

// The request's names for sqlu_build_UCintfc.
struct Names {
    const char* schema;
    uint32_t schemaLength;
    const char* table;
    uint32_t tableLength;
};
Names namesOf(const LdReqDesc* r) {
    return {r ? r->schema : nullptr, r ? r->schemaLength : 0, r ? r->table : nullptr, r ? r->tableLength : 0};
}

int build(Frame& f, int32_t type, const LdReqDesc* request, sqlca* ca, const char* text, uint32_t length) {
    SQLE_UC_INTERFACE& uc = f.agent->uc;
    Names n = namesOf(request);
    int32_t statementLength = int32_t(length);
    int rc = sqlu_build_UCintfc(f.agent, nullptr, nullptr, type, const_cast<char*>(n.schema), &n.schemaLength,
                                const_cast<char*>(n.table), &n.tableLength, nullptr, ca, &uc, nullptr, nullptr,
                                const_cast<char*>(text), &statementLength, nullptr);
    if (rc == 0) rc = kvtUCSetRequest(&uc, uint32_t(type), text, length, &f.callbacks);
    if (rc != 0) {
        (void)report("build_request fail", rc, type, __LINE__);
        return rc;
    }
    uc.ca = ca;
    sqloinca(ca);
    return 0;
}

// The callbacks of an interface: the control block is their context.
SQLR_UC_CALLBACKS callbacksOf(SQLU_CROSS_CB* cb, bool all) {
    SQLR_UC_CALLBACKS c{};
    c.describe = sqlulxldDescribeCallback;
    if (all) {
        c.row = sqlulxldRowCallback;
        c.noop = sqlulxldNoopCallback;
        c.error = sqlulxldErrorCallback;
    }
    c.context = cb;
    return c;
}

// A negative sqlca of the call into the request's, unless that holds one.
void toRequest(LdReqDesc* request, const sqlca& ca) {
    if (request && ca.sqlcode < 0 && request->requestSqlca.sqlcode >= 0) request->requestSqlca = ca;
}

}  // namespace

extern "C" int sqlulxldDescribeCallback(void* context, const void* output, uint32_t length) {
    (void)length;
    SQLU_CROSS_CB* cb = context ? static_cast<SQLU_CROSS_CB*>(context) : currentCB();
    if (!cb || !output) return 0;
    if (!(cb->agent && (cb->agent->uc.flags & 0x20))) return 0;
    sqlulxldFreeDescribe(&cb->describe);
    const SQLO_MEM_POOL pool = cb->request ? reinterpret_cast<LdReqDesc*>(cb->request)->pool() : nullptr;
    return sqlulxldCopyDescribe(pool, &cb->describe, output, 0, 0, nullptr);
}

extern "C" int sqlulxldNoopCallback(void*) { return 0; }

extern "C" int sqlulxldErrorCallback(void* context, const sqlca* ca) {
    auto* cb = static_cast<SQLU_CROSS_CB*>(context);
    if (!cb) return 0;
    cb->stop = 1;
    if (ca && ca->sqlcode < 0) {
        (void)report("fetch error", ca->sqlcode, 0, __LINE__);
        toRequest(reinterpret_cast<LdReqDesc*>(cb->request), *ca);
    }
    return 0;
}

extern "C" int sqluprpc(LdReqDesc* request, sqle_agent_privatecb* agent, const char* statement, uint32_t length,
                        void** describe, sqlca* ca) {
    Frame f("SQLUPRPC", agent);
    std::memset(&agent->uc, 0, sizeof agent->uc);
    // Without a control block of the EDU's, the describe goes to one of the
    // call's own.
    SQLU_CROSS_CB local{};
    local.agent = agent;
    local.request = reinterpret_cast<struct LdReqDesc*>(request);
    SQLU_CROSS_CB* cb = currentCB() ? currentCB() : &local;
    f.callbacks = callbacksOf(cb, false);
    // The statement is the call's own copy.
    std::string text(statement ? statement : "", statement ? length : 0);
    if (int rc = build(f, 9, request, ca, text.c_str(), uint32_t(text.size()))) {
        agent->uc = f.saved;
        return rc;
    }
    if (describe) agent->uc.flags |= SQLR_UC_WANT_DESCRIBE;
    const int rc = sqlrr_prepare(&agent->uc);
    f.end();
    int result = sqlulxldErrorRule(agent, rc, ca, f.probeName);
    if (result == 0) result = sqlulxldRollbackRule(f.dump, result, ca, f.probeName);
    if (result == 0 && describe && cb) {
        // The caller's slot may be the control block's own (the fetch side
        // keeps its describe there): taken out before it is handed over.
        void* made = cb->describe;
        cb->describe = nullptr;
        *describe = made;
    }
    return result;
}

extern "C" int sqluopnc(LdReqDesc* request, void* cursorInfo, sqle_agent_privatecb* agent, const char* statement,
                        uint32_t length, sqlca* ca) {
    auto* cursor = static_cast<SQLR_CURSOR_INFO*>(cursorInfo);
    std::memset(cursor, 0, sizeof *cursor);
    cursor->request = 1;
    Frame f("SQLUOPNC", agent);
    std::memset(&agent->uc, 0, sizeof agent->uc);
    f.callbacks = callbacksOf(currentCB(), true);
    // The two words the open sets to -1 are the engine's; they live in the
    // interface's work area here.
    std::memset(f.work, 0xFF, 8);
    std::string text(statement ? statement : "", statement ? length : 0);
    if (int rc = build(f, 5, request, ca, text.c_str(), uint32_t(text.size()))) {
        agent->uc = f.saved;
        return rc;
    }
    agent->uc.flags |= SQLE_UC_FLAG_IN_ROLLBACK;  // 0x40000: no rollback on an error of this request
    int rc = 0;
    for (;;) {
        rc = sqlrr_open(&agent->uc, cursor);
        if (rc != 0) break;
        if (!agent->application || !(agent->application->status & SQLE_APP_QUIESCED)) break;
        if (sqleQPWaitUntilResumed(agent) != 0) break;
    }
    f.end();
    int result = sqlulxldErrorRule(agent, rc, ca, f.probeName);
    toRequest(request, *ca);
    if (result == 0) result = sqlulxldRollbackRule(f.dump, result, ca, f.probeName);
    if (result == 0 && request && request->requestSqlca.sqlcode < 0) result = request->requestSqlca.sqlcode;
    return result;
}

extern "C" int sqlufchc(SQLU_CROSS_CB* cb, void* relational) {
    (void)relational;
    sqle_agent_privatecb* agent = cb->agent;
    Frame f("SQLUFCHC", agent);
    std::memcpy(&agent->uc, cb->fetchInterface, sizeof agent->uc);
    sqlca* ca = &cb->fetchSqlca;
    ca->sqlwarn[0] = ' ';
    ca->sqlcode = 0;
    ca->sqlerrd[0] = 0;
    agent->uc.ca = ca;
    int rc = sqlrr_fetch(&agent->uc, reinterpret_cast<SQLR_CURSOR_INFO*>(cb->cursorInfo));
    if (rc == SQLD_NO_MORE_ROWS) rc = 0;  // the end of the data is no failure
    f.end();
    auto* request = reinterpret_cast<LdReqDesc*>(cb->request);
    int result = 0;
    if (rc != 0 || ca->sqlcode < 0) {
        result = sqlulxldErrorRule(agent, rc, ca, f.probeName);
        toRequest(request, *ca);
    } else if (!cb->rowSeen && ca->sqlcode != 100 && ca->sqlcode != 0) {
        if (request) request->requestSqlca = *ca;
        (void)report("fetch", ca->sqlcode, 0, __LINE__);
        result = ca->sqlcode;
    } else {
        sqlca* target = request ? &request->requestSqlca : ca;
        result = sqlulxldRollbackRule(f.dump, 0, target, f.probeName);
    }
    cb->rowSeen = 0;
    return result;
}

extern "C" int sqlulxldClose(LdReqDesc* request, SQLU_CROSS_CB* cb) {
    if (!cb || !cb->agent) return 0;
    auto* cursor = reinterpret_cast<SQLR_CURSOR_INFO*>(cb->cursorInfo);
    if (!cursor->cursor) return 0;
    sqle_agent_privatecb* agent = cb->agent;
    sqlca own{};
    Frame f("SQLUCLSC", agent);
    std::memset(&agent->uc, 0, sizeof agent->uc);
    f.callbacks = callbacksOf(cb, false);
    if (int rc = build(f, 7, request, &own, nullptr, 0)) {
        agent->uc = f.saved;
        return rc;
    }
    agent->uc.flags |= SQLE_UC_FLAG_IN_ROLLBACK;
    const int rc = sqlrr_close(&agent->uc, cursor);
    f.end();
    int result = sqlulxldErrorRule(agent, rc, &own, f.probeName);
    if (result == 0 && (f.dump.state & SQLE_UC_STATE_RDS_ROLLBACK))
        result = sqlulxldRollbackRule(f.dump, 0, request ? &request->requestSqlca : &own, f.probeName);
    return result;
}

// ------------------------------------------------------------- METHOD

namespace {

// A name of METHOD N normalised: quoted, its quotes taken off and doubled
// ones made single; else folded to upper case. False without a token.
bool normalName(const char* name, int32_t length, int32_t kind, std::string* out) {
    sqluTokenCursor c = sqluTokenCursorOf(name, size_t(std::max(length, 0)), kind);
    sqluTokenize(&c);
    if (!c.token || c.tokenLength <= 0) return false;
    const std::string token(c.token, size_t(c.tokenLength));
    out->clear();
    if (token.size() >= 2 && token.front() == '"' && token.back() == '"') {
        for (size_t i = 1; i + 1 < token.size(); ++i) {
            out->push_back(token[i]);
            if (token[i] == '"' && i + 2 < token.size() && token[i + 1] == '"') ++i;
        }
        return true;
    }
    for (char ch : token) out->push_back(ch >= 'a' && ch <= 'z' ? char(ch - 'a' + 'A') : ch);
    return true;
}

int fail(sqlca* ca, int32_t sqlcode, const std::string& token = {}) {
    const char* t = token.c_str();
    const uint16_t l = uint16_t(token.size());
    sqlegsca(sqlcode, token.empty() ? 0 : 1, &l, &t, ca);
    sqluCopyProbe(ca->sqlerrp, "SQLUXSTM");
    return sqlcode;
}

}  // namespace

int sqlulxldModeTwoElsewhere(const LdReqDesc* r) {
    const sqluMppLoadInput* in = r && r->loadParms ? r->loadParms->mppInput : nullptr;
    return in && (in->mode & 0xF) == 2 && r->requestWordD == 0;
}

extern "C" int sqluxstm(SQLO_MEM_POOL pool, LdReqDesc* request, sqle_agent_privatecb* agent, const void* describe,
                        int32_t** positions, sqlca* ca) {
    (void)agent;
    sqluLoadParms* parms = request->loadParms;
    sqluTableInfo* info = request->tableInfo;
    const sqldcol* method = parms ? parms->columnMethod : nullptr;
    const int16_t kind = method ? method->dcolmeth : SQLU_METHOD_DEFAULT;
    const char fileType = parms ? parms->fileType : '5';
    int32_t targets = info->numLoadColumns;
    const int32_t results = describe ? int32_t(sqlulxldDescribeColumns(describe)) : -1;
    if (fileType == SQLU_XLD_FILETYPE_CLI && kind != SQLU_METHOD_DEFAULT) return fail(ca, SQLU_SQLCODE_BAD_METHOD);
    const bool modeTwoOff = sqlulxldModeTwoElsewhere(request);
    std::vector<int32_t> list;  // the 'P' positions, given or built from the names
    if (kind == SQLU_METHOD_NAMES || kind == SQLU_METHOD_POSITIONS) {
        for (int16_t i = 0; i < method->dcolnum; ++i) {
            const sqldcoln& e = method->dcolname[i];
            if (kind == SQLU_METHOD_POSITIONS) {
                list.push_back(e.dcolnlen);
                continue;
            }
            int32_t found = 0;
            if (!modeTwoOff) {
                std::string name;
                if (!normalName(e.dcolnptr, e.dcolnlen, 0, &name)) return fail(ca, SQLU_SQLCODE_BAD_METHOD);
                for (int32_t c = 0; c < results && !found; ++c) {
                    sqluColAttr a;
                    if (sqlulxldGetColAttr(describe, uint32_t(c), &a) == 0 && a.length[0] == name.size() &&
                        std::memcmp(a.text[0], name.data(), name.size()) == 0)
                        found = c + 1;
                }
                if (!found) return fail(ca, SQLU_SQLCODE_NO_SOURCE_COLUMN, std::string(e.dcolnptr, size_t(e.dcolnlen)));
            }
            list.push_back(found);
        }
    }
    int32_t count = targets;
    if (kind == SQLU_METHOD_NAMES || kind == SQLU_METHOD_POSITIONS) {
        if (int32_t(list.size()) > targets) return fail(ca, SQLU_SQLCODE_BAD_METHOD);
        if (!modeTwoOff)
            for (int32_t p : list)
                if (p < 1 || p > info->numColumns || (results >= 0 && p > results))
                    return fail(ca, SQLU_SQLCODE_NO_SOURCE_COLUMN, std::to_string(p));
        count = std::min(targets, int32_t(list.size()));
    } else if (results >= 0) {
        count = std::min(targets, results);
    }
    void* block = nullptr;
    if (sqlogmblk(pool, sizeof(int32_t) * size_t(std::max(targets, 1)), 0, &block) != 0 || !block)
        return fail(ca, SQLU_SQLCODE_METHOD_MEMORY);
    auto* out = static_cast<int32_t*>(block);
    for (int32_t i = 0; i < count; ++i) out[i] = list.empty() ? i + 1 : list[size_t(i)];
    // The load takes the first `count` target columns.
    targets = count;
    // IDENTITYIGNORE and GENERATEDIGNORE leave columns out, last to first.
    const sqluFileTModOptions* mods = request->modifiers ? &request->modifiers->options : nullptr;
    const bool ignoreIdentity = mods && mods->identityIgnore, ignoreGenerated = mods && mods->generatedIgnore;
    for (int32_t i = targets - 1; i >= 0 && (ignoreIdentity || ignoreGenerated); --i) {
        const int32_t flags = info->columnFlags[info->loadColumns[i]];
        const bool identity = flags & SQLR_COLUMN_IDENTITY;
        const bool generated = (flags & SQLR_COLUMN_GENERATED) && !identity;
        if ((identity && ignoreIdentity) || (generated && ignoreGenerated)) {
            std::memmove(out + i, out + i + 1, sizeof(int32_t) * size_t(targets - i - 1));
            std::memmove(info->loadColumns + i, info->loadColumns + i + 1, sizeof(int32_t) * size_t(targets - i - 1));
            --targets;
        }
    }
    info->numLoadColumns = targets;
    *positions = out;
    return 0;
}
