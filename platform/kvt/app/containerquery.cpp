// The container query sqlbtcq (sqlb.h): SYSCAT.CONTAINERS of the database
// of the thread's current CLI connection, read through the CLI as any
// client reads it, handed out as records of tables/containerrecords.def
// written field by field; sqlefmem_api frees them.
#include <sys/stat.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "kvtexport.h"
#include "kvtnumbers.h"
#include "kvtrecord.h"
#include "kvtsqlcli.h"
#include "odbcinst.h"
#include "outcome.h"
#include "sqlb.h"
#include "sqle.h"
#include "sqlomem.h"

#define KVT_FIELD(field, record, offset, width, meaning) constexpr kvtRecordField CQF_##field = {offset, width};
#include "containerrecords.def"
#undef KVT_FIELD

static_assert(CQF_cq_accessible.offset + CQF_cq_accessible.width == SQLB_CONTAINER_RECORD_SIZE,
              "a container record ends with its accessible flag");
static_assert(CQF_cq_name.offset + CQF_cq_name.width <= CQF_cq_type.offset, "the name ends before the type");

namespace {

struct ContainerRow {
    uint32_t id = 0;
    std::string name;
    uint32_t type = 0;
    uint32_t totalPages = 0;
    uint32_t usablePages = 0;
};

// A statement of the connection with the table-space id bound, freed at the end.
class IdQuery {
public:
    IdQuery(SQLHDBC dbc, uint32_t id) : m_id(static_cast<SQLINTEGER>(id)) { SQLAllocHandle(SQL_HANDLE_STMT, dbc, &m_stmt); }
    ~IdQuery() { SQLFreeHandle(SQL_HANDLE_STMT, m_stmt); }
    IdQuery(const IdQuery&) = delete;
    IdQuery& operator=(const IdQuery&) = delete;

    bool run(const char* sql) {
        return SQL_SUCCEEDED(SQLBindParameter(m_stmt, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &m_id, 0,
                                              nullptr)) &&
               SQL_SUCCEEDED(SQLExecDirect(m_stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql)), SQL_NTS));
    }
    bool fetch() { return SQL_SUCCEEDED(SQLFetch(m_stmt)); }
    uint32_t number(SQLUSMALLINT column) {
        SQLINTEGER value = 0;
        SQLLEN length = 0;
        SQLGetData(m_stmt, column, SQL_C_SLONG, &value, sizeof value, &length);
        return length == SQL_NULL_DATA ? 0 : static_cast<uint32_t>(value);
    }
    std::string text(SQLUSMALLINT column) {
        char value[1024] = {};
        SQLLEN length = 0;
        SQLGetData(m_stmt, column, SQL_C_CHAR, value, sizeof value, &length);
        return length == SQL_NULL_DATA ? "" : value;
    }
    // The outcome of the statement's last call, its sqlca whole.
    kvt::app::Outcome failure() {
        sqlca ca;
        kvtcliGetSqlca(SQL_NULL_HENV, SQL_NULL_HDBC, m_stmt, &ca);
        return kvt::app::Outcome::of(ca);
    }

private:
    SQLHSTMT m_stmt = SQL_NULL_HSTMT;
    SQLINTEGER m_id;
};

// The folder that relative container names are under: the data source's.
std::string databaseFolder(SQLHDBC dbc) {
    char dataSource[256] = {};
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLGetInfo(dbc, SQL_DATA_SOURCE_NAME, dataSource, sizeof dataSource, &length))) return "";
    char folder[4096] = {};
    SQLGetPrivateProfileString(dataSource, "KvtDatabaseFolder", "", folder, sizeof folder, "odbc.ini");
    return folder;
}

bool accessible(const std::string& folder, const std::string& name) {
    std::string path = name;
    for (char& c : path)
        if (c == '\\') c = '/';
    if (path.empty() || path[0] != '/') path = folder + "/" + path;
    struct stat st {};
    return !folder.empty() && stat(path.c_str(), &st) == 0;
}

void writeRecord(uint8_t* record, uint32_t tableSpaceId, const ContainerRow& c, bool reachable) {
    constexpr size_t kSize = SQLB_CONTAINER_RECORD_SIZE;
    std::memset(record, 0, kSize);
    kvtPut32(record, kSize, CQF_cq_container_id, c.id);
    kvtPut32(record, kSize, CQF_cq_tablespace_id, tableSpaceId);
    kvtPutText(record, kSize, CQF_cq_name, c.name.c_str(), c.name.size());
    kvtPut32(record, kSize, CQF_cq_type, c.type);
    kvtPut32(record, kSize, CQF_cq_total_pages, c.totalPages);
    kvtPut32(record, kSize, CQF_cq_usable_pages, c.usablePages);
    kvtPut32(record, kSize, CQF_cq_accessible, reachable ? 1 : 0);
}

kvt::app::Outcome queryContainers(uint32_t tableSpaceId, uint32_t* containerCount, void** containers) {
    using kvt::app::Outcome;
    if (!containerCount) return kvt::app::badParameter("containerCount");
    if (!containers) return kvt::app::badParameter("containers");
    *containerCount = 0;
    *containers = nullptr;
    const SQLHDBC dbc = kvtcliCurrentConnection();
    if (!dbc) return Outcome(KVT_STORE_NO_CONNECTION);
    {
        IdQuery space(dbc, tableSpaceId);
        if (!space.run("SELECT COUNT(*) FROM SYSCAT.TABLESPACES WHERE TBSPACEID = ?") || !space.fetch())
            return space.failure();
        if (space.number(1) == 0) return Outcome(KVT_STORE_NO_TABLESPACE, {std::to_string(tableSpaceId)});
    }
    std::vector<ContainerRow> rows;
    IdQuery query(dbc, tableSpaceId);
    if (!query.run("SELECT CONTAINER_ID, NAME, TYPE, TOTAL_PAGES, USABLE_PAGES FROM SYSCAT.CONTAINERS "
                   "WHERE TBSPACEID = ? ORDER BY CONTAINER_ID"))
        return query.failure();
    while (query.fetch())
        rows.push_back({.id = query.number(1), .name = query.text(2), .type = query.number(3),
                        .totalPages = query.number(4), .usablePages = query.number(5)});
    if (rows.empty()) return Outcome();
    void* block = nullptr;
    if (int rc = sqlogmblk(nullptr, rows.size() * SQLB_CONTAINER_RECORD_SIZE, SQLO_MEM_CLEAR, &block); rc != 0)
        return kvt::app::fromReason(rc);
    const std::string folder = databaseFolder(dbc);
    auto* records = static_cast<uint8_t*>(block);
    for (size_t i = 0; i < rows.size(); ++i)
        writeRecord(records + i * SQLB_CONTAINER_RECORD_SIZE, tableSpaceId, rows[i], accessible(folder, rows[i].name));
    *containerCount = static_cast<uint32_t>(rows.size());
    *containers = block;
    return Outcome();
}

}  // namespace

extern "C" KVT_EXPORT int sqlbtcq(struct sqlca* ca, uint32_t tableSpaceId, uint32_t* containerCount, void** containers) {
    // Its callers take any result but 0 for a failure.
    const int rc = kvt::app::report(ca, [&] { return queryContainers(tableSpaceId, containerCount, containers); });
    return rc != 0 ? rc : ca->sqlcode;
}

extern "C" KVT_EXPORT int sqlefmem_api(struct sqlca* ca, void* memory) {
    return kvt::app::report(ca, [&] {
        if (memory) sqlofmblkEx(memory);
        return kvt::app::Outcome();
    });
}
