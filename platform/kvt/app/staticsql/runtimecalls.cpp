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
        if (module) std::memcpy(moduleBytes, record, sizeof moduleBytes);
    }
};

thread_local CallState t_call;

void put(const Outcome& o) {
    if (o.code == 0 && o.tokens.empty() && !o.reply) {
        // Success, the common case, without the report's work.
        sqloinca(t_call.ca);
        std::memcpy(t_call.ca->sqlstate, "00000", sizeof t_call.ca->sqlstate);
        return;
    }
    report(t_call.ca, [&] { return o; });
}

// The value cut to fit its variable: success with the warning.
void putCut() {
    put(Outcome());
    t_call.ca->sqlwarn[0] = 'W';
    t_call.ca->sqlwarn[1] = 'W';
    std::memcpy(t_call.ca->sqlstate, "01004", sizeof t_call.ca->sqlstate);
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
Outcome checkPackage(ConnectionState& c, const ModuleId& m, PackageState*& found) {
    PackageState& p = c.packages[m.collection + "." + m.package];
    if (!p.bound || p.bound->token != m.token) {
        if (Outcome o = readPackage(c.dbc, m, p.bound); o.failed()) return o;
        if (!p.bound) return Outcome(SQLA_PACKAGE_NOT_FOUND, {m.fullName()});
        if (p.bound->token != m.token)
            return Outcome(SQLA_TOKEN_MISMATCH, {m.collection + "." + m.package, m.token, p.bound->token});
    }
    found = &p;
    return Outcome();
}

const std::vector<sqla_host_var>* listOf(uint16_t number) {
    static const std::vector<sqla_host_var> none;
    if (number == 0) return &none;
    return number < kLists && t_call.allocated[number] ? &t_call.lists[number] : nullptr;
}

// Prepares the section's handle with the text, once per text.
Outcome prepare(ConnectionState& c, Section& s, const std::string& text) {
    if (s.stmt == SQL_NULL_HSTMT && !SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, c.dbc, &s.stmt))) {
        s.stmt = SQL_NULL_HSTMT;
        return connectionOutcome(c.dbc);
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

Outcome open(ConnectionState& c, PackageState& p, uint16_t number, const std::vector<sqla_host_var>& inputs) {
    Section& s = p.sections[number];
    if (s.open) return Outcome(SQLA_CURSOR_OPEN);
    const auto bound = p.bound->texts.find(number);
    const std::string* text = !s.given.empty() ? &s.given : bound != p.bound->texts.end() && !bound->second.empty() ? &bound->second : nullptr;
    if (!text) return Outcome(SQLA_NO_SECTION, {std::to_string(number), t_call.module->package});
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
Outcome prepareSection(ConnectionState& c, PackageState& p, uint16_t number) {
    if (!t_call.hasText) return badCall("PREPARE without a text");
    Section& s = p.sections[number];
    if (s.open) return Outcome(SQLA_CURSOR_OPEN);
    s.given.clear();
    if (Outcome o = prepare(c, s, t_call.text); o.failed()) return o;
    // A driver may send the text only when it first runs: describing it
    // has the server read it now, so a PREPARE answers as the engine's does.
    SQLSMALLINT columns = 0;
    if (!SQL_SUCCEEDED(SQLNumResultCols(s.stmt, &columns))) {
        s.prepared.clear();
        return statementOutcome(s.stmt);
    }
    s.given = t_call.text;
    return Outcome();
}

Outcome executeImmediate(ConnectionState& c) {
    if (!t_call.hasText) return badCall("EXECUTE IMMEDIATE without a text");
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, c.dbc, &stmt))) return connectionOutcome(c.dbc);
    const std::string& text = t_call.text;
    SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.data())), static_cast<SQLINTEGER>(text.size()));
    Outcome o = statementOutcome(stmt);
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    return o;
}

Outcome run(uint16_t kind, uint16_t section, uint16_t input, uint16_t output, bool& cut) {
    const SQLHDBC dbc = kvtcliCurrentConnection();
    const std::shared_ptr<ConnectionState> state = dbc ? connectionState(dbc) : nullptr;
    if (!state) return Outcome(KVT_STORE_NO_CONNECTION);
    std::lock_guard lock(state->mutex);
    switch (kind) {
        case SQLA_CONNECT: return connectTokens(dbc);
        case SQLA_COMMIT: return endUnitOfWork(*state, SQL_COMMIT);
        case SQLA_ROLLBACK: return endUnitOfWork(*state, SQL_ROLLBACK);
        case SQLA_OPEN: case SQLA_FETCH: case SQLA_CLOSE: case SQLA_PREPARE: case SQLA_EXECUTE_IMMEDIATE: break;
        default: return badCall("call kind " + std::to_string(kind));
    }
    const std::vector<sqla_host_var>* inputs = listOf(input);
    const std::vector<sqla_host_var>* outputs = listOf(output);
    if (!inputs || !outputs) return badCall("a host-variable list that was not allocated");
    PackageState* package = nullptr;
    if (Outcome o = checkPackage(*state, *t_call.module, package); o.failed()) return o;
    switch (kind) {
        case SQLA_OPEN: return open(*state, *package, section, *inputs);
        case SQLA_FETCH: return fetch(*package, section, *outputs, cut);
        case SQLA_CLOSE: return close(*package, section);
        case SQLA_PREPARE: return prepareSection(*state, *package, section);
        default: return executeImmediate(*state);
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
    put(t_call.failed.value_or(Outcome()));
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
        put(*t_call.failed);
        return 0;
    }
    bool cut = false;
    const Outcome o = run(kind, section, input, output, cut);
    if (cut && !o.failed()) putCut();
    else put(o);
    return 0;
}

extern "C" KVT_EXPORT int sqlastop(void* /*reserved*/) {
    if (!t_call.begun) return -1;
    t_call.begun = false;
    return 0;
}
