#include "peersession.h"

#include <cstring>

#include "kvtsqlcli.h"
#include "logon.h"
#include "sqle.h"

namespace drdapeer {

namespace drda = kvt::drda;

namespace {

constexpr int32_t kSqlLogonRefused = -30082;
constexpr int32_t kSqlNotAccessed = -1024;        // no database is accessed
constexpr int32_t kSqlAliasNotFound = -1013;
constexpr int32_t kSqlNotUnderstood = -30020;     // a request the peer cannot read or does not know
constexpr std::size_t kMaxUser = 1024, kMaxPassword = 255, kMaxAlias = 18;

drda::DdmObject card(int32_t sqlcode, const char* state, std::string_view tokens = {}) {
    return {drda::kSqlcard, drda::sqlcard(sqlcode, state, tokens)};
}

// The SQL code of a CLI failure on a handle (the CLI's native error is the engine's code).
int32_t sqlcodeOf(SQLSMALLINT type, SQLHANDLE handle, std::string& state) {
    SQLCHAR sqlstate[6] = {};
    SQLINTEGER native = 0;
    SQLCHAR message[256];
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLGetDiagRec(type, handle, 1, sqlstate, &native, message, sizeof message, &length))) {
        state = "58004";
        return -901;
    }
    state = reinterpret_cast<const char*>(sqlstate);
    return native < 0 ? native : -901;
}

bool aliasCatalogued(const std::string& alias) {
    sqlca ca{};
    uint16_t handle = 0, count = 0;
    if (sqledosd_dx("", &handle, 8, &count, &ca) != 0 || ca.sqlcode < 0) return false;
    sqledinfo* entry = nullptr;
    const bool found = sqledgde(handle, alias.c_str(), &entry, &ca) == 0 && ca.sqlcode >= 0 && entry;
    sqledcls_dx(handle, &ca);
    return found;
}

// The rows of a statement with results: the column count, the row count,
// then each value as a text of a 4-byte length (kNullValue: null).
bool rowsOf(SQLHSTMT stmt, SQLSMALLINT columns, std::string& out) {
    std::string rows;
    int32_t count = 0;
    SQLRETURN rc;
    while (SQL_SUCCEEDED(rc = SQLFetch(stmt))) {
        for (SQLSMALLINT c = 1; c <= columns; ++c) {
            std::string value;
            char piece[4096];
            SQLLEN length = 0;
            bool isNull = false;
            for (;;) {
                const SQLRETURN got = SQLGetData(stmt, c, SQL_C_CHAR, piece, sizeof piece, &length);
                if (got == SQL_NO_DATA) break;
                if (!SQL_SUCCEEDED(got)) return false;
                if (length == SQL_NULL_DATA) {
                    isNull = true;
                    break;
                }
                value += piece;
                if (got == SQL_SUCCESS) break;
            }
            if (isNull) {
                drda::putI32(rows, int32_t(drda::kNullValue));
            } else {
                drda::putText(rows, value);
            }
            if (rows.size() > drda::kMaxChain / 2) return false;
        }
        ++count;
    }
    drda::putI32(out, columns);
    drda::putI32(out, count);
    out += rows;
    return rc == SQL_NO_DATA;
}

int systemLogon(const std::string& user, const std::string& password) {
    win::LogonToken token;
    std::string reason;
    return win::logonUser(user, "", password, token, reason);
}

}  // namespace

PeerSession::PeerSession(std::string localToken, LogonCheck logon)
    : m_localToken(std::move(localToken)), m_logon(logon ? logon : systemLogon) {}

PeerSession::~PeerSession() { disconnect(); }

void PeerSession::disconnect() {
    if (m_connected) {
        SQLEndTran(SQL_HANDLE_DBC, m_dbc, SQL_ROLLBACK);
        SQLDisconnect(m_dbc);
        m_connected = false;
    }
    if (m_dbc) SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
    if (m_env) SQLFreeHandle(SQL_HANDLE_ENV, m_env);
    m_dbc = m_env = nullptr;
}

std::string PeerSession::answer(std::string_view chain, bool& close) {
    std::vector<drda::DdmObject> request, reply;
    std::size_t used = 0;
    close = false;
    if (drda::parseChain(chain, request, &used) != drda::Parse::Ok || used != chain.size()) {
        close = true;
        return drda::buildChain(drda::kReply, 1, {{drda::kSyntaxrm, {}}, card(kSqlNotUnderstood, "58009")});
    }
    for (const drda::DdmObject& o : request) handle(o, reply);
    // The request's copies (a security check's password among them) go now.
    for (drda::DdmObject& o : request) explicit_bzero(o.data.data(), o.data.size());
    if (reply.empty()) reply.push_back({drda::kCmdnsprm, {}});
    return drda::buildChain(drda::kReply, 1, reply);
}

void PeerSession::handle(const drda::DdmObject& o, std::vector<drda::DdmObject>& reply) {
    std::string_view data(o.data);
    switch (o.codePoint) {
        case drda::kExcsat: {
            std::string product, token;
            if (drda::getText(data, product, 64) && drda::getText(data, token, 64))
                m_tokenSeen = !m_localToken.empty() && token == m_localToken;
            reply.push_back({drda::kExcsatrd, drda::serverAttributes()});
            return;
        }
        case drda::kSecchk:
            return securityCheck(data, reply);
        case drda::kAccrdb:
            return access(data, reply);
        case drda::kOpnqry:
            return statement(data, true, reply);
        case drda::kExcsqlstt:
            return statement(data, false, reply);
        case drda::kRdbcmm:
        case drda::kRdbrllbck:
            return endUnit(o.codePoint == drda::kRdbcmm, reply);
        case drda::kIntrdbrqs:
            return;  // nothing of this connection runs while it reads
        default:
            reply.push_back({drda::kCmdnsprm, {}});
            reply.push_back(card(kSqlNotUnderstood, "58014"));
    }
}

void PeerSession::securityCheck(std::string_view data, std::vector<drda::DdmObject>& reply) {
    std::string user, password;
    int32_t sqlcode = kSqlLogonRefused;
    if (drda::getText(data, user, kMaxUser) && drda::getText(data, password, kMaxPassword)) {
        if (user.empty()) {
            // The process's own account: only the in-process connection that
            // presented its token.
            if (m_tokenSeen) sqlcode = 0;
        } else if (m_logon(user, password) == 0) {
            sqlcode = 0;
        }
    }
    explicit_bzero(password.data(), password.size());
    m_loggedOn = sqlcode == 0;
    reply.push_back({drda::kSecchkrm, {}});
    reply.push_back(sqlcode ? card(sqlcode, "08001") : card(0, "00000"));
}

void PeerSession::access(std::string_view data, std::vector<drda::DdmObject>& reply) {
    std::string alias;
    if (!m_loggedOn) {
        reply.push_back(card(kSqlLogonRefused, "08001"));
        return;
    }
    if (!drda::getText(data, alias, kMaxAlias) || alias.empty() || !aliasCatalogued(alias)) {
        reply.push_back(card(kSqlAliasNotFound, "08004", alias.substr(0, 18)));
        return;
    }
    disconnect();
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &m_env);
    SQLSetEnvAttr(m_env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, m_env, &m_dbc);
    if (!SQL_SUCCEEDED(SQLConnect(m_dbc, reinterpret_cast<SQLCHAR*>(alias.data()), SQL_NTS, nullptr, 0, nullptr, 0))) {
        std::string state;
        const int32_t sqlcode = sqlcodeOf(SQL_HANDLE_DBC, m_dbc, state);
        disconnect();
        reply.push_back(card(sqlcode, state.c_str()));
        return;
    }
    m_connected = true;
    SQLSetConnectAttr(m_dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0);
    reply.push_back({drda::kAccrdbrm, {}});
    reply.push_back(card(0, "00000"));
}

void PeerSession::statement(std::string_view data, bool query, std::vector<drda::DdmObject>& reply) {
    std::string text;
    if (!m_connected) {
        reply.push_back(card(kSqlNotAccessed, "08003"));
        return;
    }
    if (!drda::getText(data, text) || text.empty()) {
        reply.push_back(card(kSqlNotUnderstood, "58009"));
        return;
    }
    SQLHSTMT stmt = nullptr;
    SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &stmt);
    {
        std::lock_guard<std::mutex> g(m_running);
        m_statement = stmt;
    }
    const SQLRETURN rc = SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS);
    SQLSMALLINT columns = 0;
    std::string rows;
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) {
        std::string state;
        const int32_t sqlcode = sqlcodeOf(SQL_HANDLE_STMT, stmt, state);
        reply.push_back(card(sqlcode, state.c_str()));
    } else if (SQLNumResultCols(stmt, &columns), columns > 0) {
        if (rowsOf(stmt, columns, rows)) {
            reply.push_back({query ? drda::kOpnqryrm : drda::kRslsetrm, {}});
            reply.push_back({drda::kQrydta, std::move(rows)});
            reply.push_back(card(0, "00000"));
        } else {
            std::string state;
            const int32_t sqlcode = sqlcodeOf(SQL_HANDLE_STMT, stmt, state);
            reply.push_back(card(sqlcode, state.c_str()));
        }
    } else {
        reply.push_back(card(rc == SQL_NO_DATA ? 100 : 0, rc == SQL_NO_DATA ? "02000" : "00000"));
    }
    {
        std::lock_guard<std::mutex> g(m_running);
        m_statement = nullptr;
    }
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
}

void PeerSession::cancel() {
    std::lock_guard<std::mutex> g(m_running);
    if (m_statement) (void)SQLCancel(m_statement);
}

void PeerSession::endUnit(bool commit, std::vector<drda::DdmObject>& reply) {
    if (!m_connected) {
        reply.push_back(card(kSqlNotAccessed, "08003"));
        return;
    }
    if (!SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, m_dbc, commit ? SQL_COMMIT : SQL_ROLLBACK))) {
        std::string state;
        const int32_t sqlcode = sqlcodeOf(SQL_HANDLE_DBC, m_dbc, state);
        reply.push_back(card(sqlcode, state.c_str()));
        return;
    }
    reply.push_back({drda::kEnduowrm, {}});
    reply.push_back(card(0, "00000"));
}

}  // namespace drdapeer
