// The static-SQL runtime's calls (sqla.h): each thread's statement between
// sqlastrt and sqlastop, run on the thread's current CLI connection, its
// outcome in the sqlca given to sqlastrt.
#include <sqlext.h>

#include <cstring>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "connectionstate.h"
#include "hostvariables.h"
#include "kvtexport.h"
#include "kvtsqlcli.h"
#include "modulerecord.h"
#include "sqla.h"
#include "sqlo.h"
#include "sqlocp.h"

namespace kvt::app::staticsql {

namespace {

constexpr uint16_t kLists = 4;  // list numbers 1 to 3: 2 inputs, 3 outputs

// The statement in progress on the thread. It stays between statements,
// its lists' room and the module last read with it, so that a statement
// costs no allocation of its own.
struct CallState {
    bool begun = false;
    sqlca* ca = nullptr;
    std::optional<ModuleId> module;
    uint8_t moduleBytes[SQLA_MODULE_RECORD_SIZE] = {};  // the record `module` was read from
    std::optional<Outcome> failed;  // a call before sqlacall that was not valid
    bool hasText = false;
    std::string text;
    std::array<std::vector<sqla_host_var>, kLists> lists;
    std::array<bool, kLists> allocated{};
    // The package that the module's last statement found on its connection,
    // valid while the module, the connection's session and its packages
    // stay as they were: a cursor's rows skip the package's lookup.
    struct {
        const ConnectionState* state = nullptr;
        uint64_t session = 0, generation = 0;
        PackageState* package = nullptr;
    } found;

    void begin(sqlca* c, const void* record) {
        begun = true;
        ca = c;
        failed.reset();
        hasText = false;
        for (auto& l : lists) l.clear();
        allocated.fill(false);
        readRecord(record);
    }
    // The module of the record: the one read last when the bytes are the
    // same (its length read first, so nothing past a shorter record is).
    void readRecord(const void* record) {
        uint16_t length = 0;
        if (record) std::memcpy(&length, record, sizeof length);
        if (module && length == SQLA_MODULE_RECORD_SIZE && std::memcmp(record, moduleBytes, sizeof moduleBytes) == 0)
            return;
        module = readModule(record);
        found.package = nullptr;
        if (module) std::memcpy(moduleBytes, record, sizeof moduleBytes);
    }
};

thread_local CallState t_call;

// The sqlca of a statement that succeeded, made once by the layer.
const sqlca& success() {
    static const sqlca done = [] {
        sqlca ca;
        sqloinca(&ca);
        std::memcpy(ca.sqlstate, "00000", sizeof ca.sqlstate);
        return ca;
    }();
    return done;
}

void put(CallState& call, const Outcome& o) {
    if (o.code == 0 && o.tokens.empty() && !o.reply) {
        // Success, the common case, without the report's work.
        *call.ca = success();
        return;
    }
    report(call.ca, [&] { return o; });
}

// The value cut to fit its variable: success with the warning.
void putCut(CallState& call) {
    put(call, Outcome());
    call.ca->sqlwarn[0] = 'W';
    call.ca->sqlwarn[1] = 'W';
    std::memcpy(call.ca->sqlstate, "01004", sizeof call.ca->sqlstate);
}

Outcome badCall(std::string what) { return Outcome(SQLA_BAD_CALL, {std::move(what)}); }

// The outcome of the connection's last call, through the CLI's normaliser.
Outcome connectionOutcome(SQLHDBC dbc) {
    sqlca ca;
    kvtcliGetSqlca(SQL_NULL_HENV, dbc, SQL_NULL_HSTMT, &ca);
    return Outcome::of(ca);
}

std::string info(SQLHDBC dbc, SQLUSMALLINT type) {
    char text[256] = {};
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLGetInfo(dbc, type, text, sizeof text, &length))) return "";
    return text;
}

// CONNECT without operands: territory, code page, authorization id, alias
// and product of the current connection, as tokens. The store keeps its
// text in UTF-8: code page 1208.
Outcome connectTokens(SQLHDBC dbc) {
    sqlnls_countrycode country{};
    sqlogetcpcc(&country, nullptr);
    return Outcome(0, {std::to_string(country.country ? country.country : 1), "1208", info(dbc, SQL_USER_NAME),
                       info(dbc, SQL_DATA_SOURCE_NAME), info(dbc, KVTCLI_INFO_PRODUCT_ID)});
}

Outcome endUnitOfWork(ConnectionState& c, SQLSMALLINT completion) {
    if (!SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, c.dbc, completion))) return connectionOutcome(c.dbc);
    c.closeCursors();
    return Outcome();
}

// The module's package as the catalog holds it: -805 when it is not bound,
// -818 when it was bound with another token. A package not yet seen on the
// connection, or seen with another token, is read again.
Outcome checkPackage(CallState& call, ConnectionState& c, const ModuleId& m, PackageState*& found) {
    auto& last = call.found;
    if (last.package && last.state == &c && last.session == c.session && last.generation == c.generation) {
        found = last.package;
        return Outcome();
    }
    PackageState& p = c.packages[m.collection + "." + m.package];
    if (!p.bound || p.bound->token != m.token) {
        ++c.generation;
        if (Outcome o = readPackage(c.dbc, m, p.bound); o.failed()) return o;
        if (!p.bound) return Outcome(SQLA_PACKAGE_NOT_FOUND, {m.fullName()});
        if (p.bound->token != m.token)
            return Outcome(SQLA_TOKEN_MISMATCH, {m.collection + "." + m.package, m.token, p.bound->token});
    }
    found = &p;
    last = {&c, c.session, c.generation, &p};
    return Outcome();
}

const std::vector<sqla_host_var>* listOf(const CallState& call, uint16_t number) {
    static const std::vector<sqla_host_var> none;
    if (number == 0) return &none;
    return number < kLists && call.allocated[number] ? &call.lists[number] : nullptr;
}

// Prepares the section's handle with the text, once per text.
Outcome prepare(ConnectionState& c, Section& s, const std::string& text) {
    if (s.stmt == SQL_NULL_HSTMT) {
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, c.dbc, &s.stmt))) {
            s.stmt = SQL_NULL_HSTMT;
            return connectionOutcome(c.dbc);
        }
        // Over a kept connection the prepared section waits for the next session.
        if (c.driverSession != c.session)
            SQLSetStmtAttr(s.stmt, KVTCLI_STMT_KEPT_WITH_CONNECTION, reinterpret_cast<SQLPOINTER>(1), 0);
    }
    if (s.prepared == text) return Outcome();
    s.prepared.clear();
    s.outputs.reset(s.stmt);
    if (!SQL_SUCCEEDED(SQLPrepare(s.stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.data())),
                                  static_cast<SQLINTEGER>(text.size()))))
        return statementOutcome(s.stmt);
    s.prepared = text;
    return Outcome();
}

Outcome open(const CallState& call, ConnectionState& c, PackageState& p, uint16_t number,
             const std::vector<sqla_host_var>& inputs) {
    Section& s = p.sections[number];
    if (s.open) return Outcome(SQLA_CURSOR_OPEN);
    const auto bound = p.bound->texts.find(number);
    const std::string* text = !s.given.empty() ? &s.given : bound != p.bound->texts.end() && !bound->second.empty() ? &bound->second : nullptr;
    if (!text) return Outcome(SQLA_NO_SECTION, {std::to_string(number), call.module->package});
    if (Outcome o = prepare(c, s, *text); o.failed()) return o;
    if (Outcome o = bindInputs(s.stmt, inputs, s.inputLengths); o.failed()) return o;
    const SQLRETURN rc = SQLExecute(s.stmt);
    if (!SQL_SUCCEEDED(rc)) {
        Outcome o = statementOutcome(s.stmt);
        SQLFreeStmt(s.stmt, SQL_CLOSE);
        return o;
    }
    s.columns = 0;
    SQLNumResultCols(s.stmt, &s.columns);
    s.open = s.columns > 0;
    return Outcome();
}

// FETCH: the next row into the outputs; +100 at the end.
Outcome fetch(PackageState& p, uint16_t number, const std::vector<sqla_host_var>& outputs, bool& cut) {
    const auto it = p.sections.find(number);
    if (it == p.sections.end() || !it->second.open) return Outcome(SQLA_CURSOR_NOT_OPEN);
    Section& s = it->second;
    if (outputs.size() > static_cast<size_t>(s.columns)) return badCall("more output variables than columns");
    if (Outcome o = s.outputs.bind(s.stmt, outputs); o.failed()) return o;
    const SQLRETURN rc = SQLFetch(s.stmt);
    if (rc == SQL_NO_DATA) return Outcome(100);
    if (!SQL_SUCCEEDED(rc)) return statementOutcome(s.stmt);
    return s.outputs.read(outputs, cut);
}

Outcome close(PackageState& p, uint16_t number) {
    const auto it = p.sections.find(number);
    if (it == p.sections.end() || !it->second.open) return Outcome(SQLA_CURSOR_NOT_OPEN);
    it->second.open = false;
    if (!SQL_SUCCEEDED(SQLFreeStmt(it->second.stmt, SQL_CLOSE))) return statementOutcome(it->second.stmt);
    return Outcome();
}

// PREPARE: the text of sqlastls becomes the section's statement.
Outcome prepareSection(const CallState& call, ConnectionState& c, PackageState& p, uint16_t number) {
    if (!call.hasText) return badCall("PREPARE without a text");
    Section& s = p.sections[number];
    if (s.open) return Outcome(SQLA_CURSOR_OPEN);
    s.given.clear();
    // The text the handle holds was described when it was first prepared
    // (a driver may refuse to describe a closed cursor's statement again).
    const bool described = !s.prepared.empty() && s.prepared == call.text;
    if (Outcome o = prepare(c, s, call.text); o.failed()) return o;
    // A driver may send the text only when it first runs: describing it
    // has the server read it now, so a PREPARE answers as the engine's does.
    SQLSMALLINT columns = 0;
    if (!described && !SQL_SUCCEEDED(SQLNumResultCols(s.stmt, &columns))) {
        s.prepared.clear();
        return statementOutcome(s.stmt);
    }
    s.given = call.text;
    return Outcome();
}

Outcome executeImmediate(const CallState& call, ConnectionState& c) {
    if (!call.hasText) return badCall("EXECUTE IMMEDIATE without a text");
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, c.dbc, &stmt))) return connectionOutcome(c.dbc);
    const std::string& text = call.text;
    SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.data())), static_cast<SQLINTEGER>(text.size()));
    Outcome o = statementOutcome(stmt);
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    return o;
}

Outcome run(CallState& call, uint16_t kind, uint16_t section, uint16_t input, uint16_t output, bool& cut) {
    const SQLHDBC dbc = kvtcliCurrentConnection();
    ConnectionState* const state = dbc ? connectionState(dbc) : nullptr;
    if (!state) return Outcome(KVT_STORE_NO_CONNECTION);
    std::lock_guard lock(state->mutex);
    switch (kind) {
        case SQLA_CONNECT: return connectTokens(dbc);
        case SQLA_COMMIT: return endUnitOfWork(*state, SQL_COMMIT);
        case SQLA_ROLLBACK: return endUnitOfWork(*state, SQL_ROLLBACK);
        case SQLA_OPEN: case SQLA_FETCH: case SQLA_CLOSE: case SQLA_PREPARE: case SQLA_EXECUTE_IMMEDIATE: break;
        default: return badCall("call kind " + std::to_string(kind));
    }
    const std::vector<sqla_host_var>* inputs = listOf(call, input);
    const std::vector<sqla_host_var>* outputs = listOf(call, output);
    if (!inputs || !outputs) return badCall("a host-variable list that was not allocated");
    PackageState* package = nullptr;
    if (Outcome o = checkPackage(call, *state, *call.module, package); o.failed()) return o;
    switch (kind) {
        case SQLA_OPEN: return open(call, *state, *package, section, *inputs);
        case SQLA_FETCH: return fetch(*package, section, *outputs, cut);
        case SQLA_CLOSE: return close(*package, section);
        case SQLA_PREPARE: return prepareSection(call, *state, *package, section);
        default: return executeImmediate(call, *state);
    }
}

}  // namespace

}  // namespace kvt::app::staticsql

using namespace kvt::app::staticsql;
using kvt::app::Outcome;

extern "C" KVT_EXPORT int sqlastrt(const void* module, const void* runtime, struct sqlca* ca) {
    t_call.begun = false;
    if (!ca) return -1;
    t_call.begin(ca, module);
    if (!t_call.module) t_call.failed = badCall("a module record that is not one");
    else if (!isRuntimeRecord(runtime)) t_call.failed = badCall("a runtime record that is not one");
    // A record that is not one is reported at once; the statement's own
    // outcome comes with its sqlacall, which writes the sqlca whole.
    if (t_call.failed) put(t_call, *t_call.failed);
    return 0;
}

extern "C" KVT_EXPORT int sqlaaloc(uint16_t list, uint16_t count, uint16_t /*statement*/, void* /*reserved*/) {
    if (!t_call.begun) return -1;
    if (list == 0 || list >= kLists) {
        t_call.failed = badCall("host-variable list " + std::to_string(list));
    } else {
        t_call.lists[list].assign(count, sqla_host_var{});
        t_call.allocated[list] = true;
    }
    return 0;
}

extern "C" KVT_EXPORT int sqlasetdata(uint16_t list, uint16_t first, uint16_t count, const struct sqla_host_var* vars,
                                      void* /*reserved1*/, void* /*reserved2*/) {
    if (!t_call.begun) return -1;
    if (list == 0 || list >= kLists || !t_call.allocated[list] || (count > 0 && !vars) ||
        size_t{first} + count > t_call.lists[list].size())
        t_call.failed = badCall("host variables outside their list");
    else
        std::copy(vars, vars + count, t_call.lists[list].begin() + first);
    return 0;
}

extern "C" KVT_EXPORT int sqlastls(uint16_t length, const char* text, void* /*reserved*/) {
    if (!t_call.begun) return -1;
    if (!text) {
        t_call.failed = badCall("a statement text that is null");
    } else {
        t_call.text.assign(text, length ? length : std::strlen(text));
        t_call.hasText = true;
    }
    return 0;
}

extern "C" KVT_EXPORT int sqlacall(uint16_t kind, uint16_t section, uint16_t input, uint16_t output, void* /*reserved*/) {
    if (!t_call.begun) return -1;
    if (t_call.failed) {
        put(t_call, *t_call.failed);
        return 0;
    }
    CallState& call = t_call;
    bool cut = false;
    const Outcome o = run(call, kind, section, input, output, cut);
    if (cut && !o.failed()) putCut(call);
    else put(call, o);
    return 0;
}

extern "C" KVT_EXPORT int sqlastop(void* /*reserved*/) {
    if (!t_call.begun) return -1;
    t_call.begun = false;
    return 0;
}
