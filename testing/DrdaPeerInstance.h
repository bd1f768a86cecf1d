// Test support of the client layer and the DRDA peer (header-only): an
// instance of the test's own whose install links the TCP/IP driver and the
// DRDA peer library (KVT_DRDA_PEER names it), with a store database of the
// back end that ZQ_TEST_DB chooses (SQLite, or PostgreSQL in its leg),
// filled by the statements given and dropped at the end. Needs kvtapp,
// kvtcli, zq_testdsn and the paths TCPPROTO_LIBRARY and DRDAPEER_LIBRARY.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "KvtTestInstall.h"
#include "ScratchFolder.h"
#include "TestDataSources.h"
#include "kvtsqlcli.h"
#include "kvtstorebackend.h"
#include "sqle.h"
#include "sqloenv.h"

namespace zqtest {

class DrdaPeerInstance {
public:
    DrdaPeerInstance(const std::string& alias, const std::vector<std::string>& statements,
                     const std::vector<std::string>& programs = {})
        : m_alias(alias), m_install(1, programs, {TCPPROTO_LIBRARY, DRDAPEER_LIBRARY}, instanceName()) {
        chooseStoreBackend(m_backend, m_scratch);
        setenv("KVT_DRDA_PEER", "kvtdrdapeer.dll", 1);
        sqlo_force_refresh_env();
        sqlca ca{};
        m_created = sqlecrea(alias.c_str(), alias.c_str(), nullptr, nullptr, nullptr, 0, nullptr, &ca) == 0 &&
                    ca.sqlcode >= 0;
        m_createCode = ca.sqlcode;
        if (m_created) m_filled = run(statements);
    }
    ~DrdaPeerInstance() {
        if (m_created) {
            sqlca ca{};
            (void)sqledrpd_api(m_alias.c_str(), "", &ca);
        }
        unsetenv("KVT_DRDA_PEER");
        forgetStoreBackend();
    }
    DrdaPeerInstance(const DrdaPeerInstance&) = delete;
    DrdaPeerInstance& operator=(const DrdaPeerInstance&) = delete;

    bool created() const { return m_created && m_filled; }
    // Runs statements on the database through the CLI, committed: true
    // when every one succeeded.
    bool run(const std::vector<std::string>& statements) const {
        SQLHENV env = nullptr;
        SQLHDBC dbc = nullptr;
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
        SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
        std::string name = m_alias;
        const bool connected = SQL_SUCCEEDED(SQLConnect(dbc, reinterpret_cast<SQLCHAR*>(name.data()), SQL_NTS,
                                                        nullptr, 0, nullptr, 0));
        bool ok = connected;
        for (std::size_t i = 0; ok && i < statements.size(); ++i) {
            SQLHSTMT stmt = nullptr;
            SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
            std::string text = statements[i];
            const SQLRETURN rc = SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS);
            ok = SQL_SUCCEEDED(rc) || rc == SQL_NO_DATA;
            SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        }
        if (connected) SQLDisconnect(dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        SQLFreeHandle(SQL_HANDLE_ENV, env);
        return ok;
    }
    int32_t createCode() const { return m_createCode; }
    Backend backend() const { return m_backend; }
    const KvtTestInstall& install() const { return m_install; }
    const ScratchFolder& scratch() const { return m_scratch; }

    // An instance name of this process: programs running at once never
    // share a PostgreSQL store database.
    static std::string instanceName() { return "J" + std::to_string(getpid() % 10000000); }

private:
    const std::string m_alias;
    Backend m_backend = testBackend();
    KvtTestInstall m_install;
    ScratchFolder m_scratch{"drdapeer"};
    bool m_created = false, m_filled = false;
    int32_t m_createCode = 0;
};

}  // namespace zqtest
