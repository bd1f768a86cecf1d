// Test support (header-only) of the utility calls through node 0's
// channel: a test instance with the real datautil linked into its install,
// started, and a page-store database SAMPLE made through the API; its
// statements run by kvteng, a backup of it into a folder of the test, and
// a CLI connection to it for the table utilities.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "KvtCommandRun.h"
#include "kvtsqlcli.h"
#include "sqle.h"
#include "sqleapp.h"
#include "sqloenv.h"
#include "sqlu.h"

namespace kvtutiltest {

inline int32_t create(const char* name) {
    sqlca ca{};
    if (sqlecrea_api(name, nullptr, nullptr, nullptr, nullptr, 0, nullptr, &ca) != 0) return -1;
    return ca.sqlcode;
}

inline std::string firstToken(const sqlca& ca) {
    const std::string tokens(ca.sqlerrmc, size_t(std::max<int16_t>(ca.sqlerrml, 0)));
    return tokens.substr(0, tokens.find('\xFF'));
}

// Whether the datautil the node loads has the route-in of a request.
inline bool datautilHas(const char* routeIn) {
    void* library = dlopen(DATAUTIL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    const bool has = library && dlsym(library, routeIn);
    if (library) dlclose(library);
    return has;
}

// A CLI connection of the thread to a database by its alias (the table
// utilities work on the thread's current one).
class CliConnection {
public:
    explicit CliConnection(const char* alias) {
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &m_env);
        SQLSetEnvAttr(m_env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        SQLAllocHandle(SQL_HANDLE_DBC, m_env, &m_dbc);
        m_connected = SQL_SUCCEEDED(SQLConnect(m_dbc, reinterpret_cast<SQLCHAR*>(const_cast<char*>(alias)), SQL_NTS,
                                               nullptr, 0, nullptr, 0));
    }
    ~CliConnection() {
        if (m_connected) SQLDisconnect(m_dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
        SQLFreeHandle(SQL_HANDLE_ENV, m_env);
    }
    CliConnection(const CliConnection&) = delete;
    CliConnection& operator=(const CliConnection&) = delete;
    bool connected() const { return m_connected && kvtcliCurrentConnection() == m_dbc; }
    // One statement on the connection: whether it succeeded.
    bool exec(const char* statement) {
        SQLHSTMT stmt = SQL_NULL_HSTMT;
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &stmt))) return false;
        const bool done =
            SQL_SUCCEEDED(SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(statement)), SQL_NTS));
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        return done;
    }
    // The first column of a query's first row as text; "?" when it fails.
    std::string scalar(const char* query) {
        SQLHSTMT stmt = SQL_NULL_HSTMT;
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &stmt))) return "?";
        char value[256] = {};
        SQLLEN length = 0;
        const bool read =
            SQL_SUCCEEDED(SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(query)), SQL_NTS)) &&
            SQL_SUCCEEDED(SQLFetch(stmt)) &&
            SQL_SUCCEEDED(SQLGetData(stmt, 1, SQL_C_CHAR, value, sizeof value, &length));
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        return read ? std::string(value) : "?";
    }

private:
    SQLHENV m_env = SQL_NULL_HENV;
    SQLHDBC m_dbc = SQL_NULL_HDBC;
    bool m_connected = false;
};

// A media list of files or folders as a caller gives one: 'L' entries
// (sqlu_media_entry) or, for the other types, location entries.
struct MediaList {
    std::vector<sqlu_location_entry> locations;
    std::vector<sqlu_media_entry> paths;
    sqlu_media_list list{};

    MediaList(char type, const std::vector<std::string>& names) {
        list.media_type = type;
        list.sessions = int32_t(names.size());
        for (const std::string& n : names) {
            if (type == SQLU_LOCAL_MEDIA) {
                paths.push_back({});
                std::snprintf(paths.back().media_entry, sizeof paths.back().media_entry, "%s", n.c_str());
            } else {
                locations.push_back({});
                std::snprintf(locations.back().location_entry, sizeof locations.back().location_entry, "%s",
                              n.c_str());
            }
        }
        if (type == SQLU_LOCAL_MEDIA) list.target.media = paths.data();
        else list.target.location = locations.data();
    }
    MediaList(const MediaList&) = delete;
    MediaList& operator=(const MediaList&) = delete;
};

// A history entry's record with room for some table-space names.
struct HistoryRecord {
    alignas(sqluhinfo) unsigned char bytes[SQLUH_INFO_SIZE + 8 * SQLU_TABLESPACE_NAME_SIZE] = {};
    sqluhinfo& info() {
        auto& entry = *reinterpret_cast<sqluhinfo*>(bytes);
        entry.tablespaceCapacity = 8;
        return entry;
    }
};

class UtilityInstanceTest : public kvtpeerstest::InstanceTest {
protected:
    void SetUp() override {
        setenv("KVT_DEFAULT_STORE", "page", 1);
        static zqtest::ScratchFolder odbcFiles("kvtutilini");
        std::filesystem::remove(odbcFiles.file("odbc.ini"));
        std::filesystem::remove(odbcFiles.folder("odbcsys") + "/odbcinst.ini");
        setenv("ODBCINI", odbcFiles.file("odbc.ini").c_str(), 1);
        setenv("ODBCSYSINI", odbcFiles.folder("odbcsys").c_str(), 1);
        sqlo_force_refresh_env();
        m_install.linkLibrary(DATAUTIL_LIBRARY, "libdatautil.so");
        const kvtpeerstest::ProgramRun started = run("kvtstart", {"NOMSG"});
        ASSERT_EQ(started.status, 0) << started.errors;
        ASSERT_EQ(create("SAMPLE"), 0);
    }
    void TearDown() override {
        for (const char* name : {"KVT_DEFAULT_STORE", "ODBCINI", "ODBCSYSINI"}) unsetenv(name);
        sqlo_force_refresh_env();
    }
    zqtest::KvtTestInstall& install() override { return m_install; }
    std::string folder() const { return m_install.layout().databaseFolder(0, 1); }
    void stopNode() { ASSERT_EQ(run("kvtstop", {"NOMSG"}).status, 0); }
    void startNode() { ASSERT_EQ(run("kvtstart", {"NOMSG"}).status, 0); }
    kvtpeerstest::ProgramRun sql(const std::string& statements) {
        const std::string file = m_scratch.write("statements.sql", statements);
        return run("kvteng", {"sql", folder(), "-f", file});
    }
    std::string images() { return m_scratch.folder("images"); }

    // A backup of SAMPLE into the images folder with the caller's buffers.
    int32_t backup(char* applicationId, char* timestamp, uint32_t* size, const char* user = nullptr,
                   const char* password = nullptr, sqlu_tablespace_bkrst_list* spaces = nullptr) {
        sqlu_media_entry target{};
        std::snprintf(target.media_entry, sizeof target.media_entry, "%s", images().c_str());
        sqlu_media_list media{};
        media.media_type = SQLU_LOCAL_MEDIA;
        media.sessions = 1;
        media.target.media = &target;
        sqlca ca{};
        EXPECT_EQ(sqlubkp("SAMPLE", 16, SQLUB_OFFLINE, spaces ? SQLUB_TABLESPACE : SQLUB_FULL, SQLU_CALLER_NOINTERRUPT,
                          applicationId, timestamp, 2, spaces, &media, user, password, 0, 0, 0, 1, size, 0, 0, &ca),
                  0);
        m_last = ca;
        return ca.sqlcode;
    }

    sqlca m_last{};
    zqtest::KvtTestInstall m_install{1, {KVT_INSTD, KVT_START, KVT_STOP, ZQ_SERVICE_TOOL, KVTENG_PROGRAM},
                                     {KVT_SYS_LIBRARY, KVT_ODBC_DRIVER, KVT_ODBC_SETUP}};
};

}  // namespace kvtutiltest
