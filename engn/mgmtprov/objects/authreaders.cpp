// The authority readers of the connection thread (requests 2-7): each
// prepares its query on one SYSCAT authority view with the filters bound as
// parameters, binds the columns into the caller's row, fetches the first
// row and leaves the statement open for requests 8 and 9.
#include <string>

#include "authrequests.h"
#include "cliwork.h"
#include "kvtsqlcli.h"
#include "wmitrace.h"

namespace {

using mgmtprov::wmiTrace;

constexpr uint32_t kTraceDatabaseAuth = 0x1BC00120;
constexpr uint32_t kTraceTableAuth = 0x1BC00121;
constexpr uint32_t kTraceColumnAuth = 0x1BC00122;
constexpr uint32_t kTraceTableSpaceAuth = 0x1BC00123;
constexpr uint32_t kTraceIndexAuth = 0x1BC00124;
constexpr uint32_t kTracePackageAuth = 0x1BC00125;

// The pointers are borrowed from the request, so its texts must live until the query has been
// opened. The three slots hold the longest filter: grantee, name and schema.
struct Query {
    std::string text;
    const char* parameters[3] = {};
    int count = 0;
};

// The filtered form when grantee and name are both given (with the schema
// when `schemaColumn` and a schema are), else every row by grantee.
Query filtered(const char* select, const char* grantee, const char* nameColumn, const char* name,
               const char* schemaColumn, const char* schema) {
    Query q;
    q.text = select;
    // A class without a name column (nameColumn null) needs the grantee alone. Where there is a
    // name column, a missing name drops the grantee filter as well, so a half-given key reads the
    // whole view.
    if (!grantee || (nameColumn && !name)) {
        q.text += " ORDER BY GRANTEE";
        return q;
    }
    q.text += " WHERE GRANTEE = ?";
    // Each marker added to the text is matched by a pointer appended here in the same order, since
    // parameters are bound by position. Grantee and name without a schema give "WHERE GRANTEE = ?
    // AND PKGNAME = ?" and a count of 2 for packages.
    q.parameters[q.count++] = grantee;
    if (nameColumn) {
        q.text += std::string(" AND ") + nameColumn + " = ?";
        q.parameters[q.count++] = name;
    }
    // A null schema leaves the condition out, so rows of that name in several schemas can come
    // back, in no set order.
    if (schemaColumn && schema) {
        q.text += std::string(" AND ") + schemaColumn + " = ?";
        q.parameters[q.count++] = schema;
    }
    return q;
}

// Shared by the readers here: the SQL text is traced before it runs, so it is on record even when
// the open fails. Any code but SQL_SUCCESS, the end of data included, is traced as an error and
// handed back unchanged.
int16_t open(const wmiTrace& trace, void* connection, const Query& q, const wmiColumnBinding* columns, int count,
             void** statement, struct sqlca* ca, wmiErrorRecord* err) {
    trace.data(10, q.text.size(), q.text.data());
    const int16_t rc = wmiOpenReader(connection, q.text.c_str(), q.parameters, q.count, columns, count, statement,
                                     ca, err);
    if (rc != SQL_SUCCESS) trace.error(1, rc);
    return rc;
}

// The binding keeps the address of the field and of its indicator, not a copy; size counts the
// terminator, so a 129-byte field takes 128 bytes of text.
wmiColumnBinding text(char* field, size_t size, int64_t* indicator) {
    return {SQL_C_CHAR, field, int64_t(size), indicator};
}
// A macro because sizeof has to see the array member itself; passed to a function, the field would
// decay to a pointer and lose its width.
#define KVT_TEXT(row, field, indicator) text(row.field, sizeof row.field, indicator)

int16_t queryPackageAuth(void* connection, void* data, struct sqlca* ca, wmiErrorRecord* err) {
    wmiTrace trace(kTracePackageAuth);
    auto* q = static_cast<wmiPackageAuthRequest*>(data);
    int64_t* n = q->indicators;
    // Entry i receives column i of the SELECT list and uses n[i], so list, bindings and the
    // record's indicators array must change together. The order of the row's members does not
    // matter: Name comes first in the struct but is bound fourth.
    const wmiColumnBinding columns[] = {
        KVT_TEXT(q->row, UserName, &n[0]), KVT_TEXT(q->row, UserType, &n[1]), KVT_TEXT(q->row, Schema, &n[2]),
        KVT_TEXT(q->row, Name, &n[3]),     KVT_TEXT(q->row, CONTROL, &n[4]),  KVT_TEXT(q->row, BIND, &n[5]),
        KVT_TEXT(q->row, EXECUTE, &n[6]),
    };
    const Query query = filtered(
        "SELECT GRANTEE,GRANTEETYPE,PKGSCHEMA,PKGNAME,CONTROLAUTH,BINDAUTH,EXECUTEAUTH FROM SYSCAT.PackageAUTH",
        q->grantee, "PKGNAME", q->name, "PKGSCHEMA", q->schema);
    // The open statement goes into the record itself, where the list routine finds it for fetching
    // and freeing.
    return trace.result(open(trace, connection, query, columns, int(std::size(columns)), &q->statement, ca, err));
}

int16_t queryIndexAuth(void* connection, void* data, struct sqlca* ca, wmiErrorRecord* err) {
    wmiTrace trace(kTraceIndexAuth);
    auto* q = static_cast<wmiIndexAuthRequest*>(data);
    int64_t* n = q->indicators;
    // Five columns for the five indicator words of the record; CONTROL is the one privilege this
    // view gives.
    const wmiColumnBinding columns[] = {
        KVT_TEXT(q->row, UserName, &n[0]), KVT_TEXT(q->row, UserType, &n[1]), KVT_TEXT(q->row, Schema, &n[2]),
        KVT_TEXT(q->row, Name, &n[3]),     KVT_TEXT(q->row, CONTROL, &n[4]),
    };
    const Query query = filtered("SELECT GRANTEE,GRANTEETYPE,INDSCHEMA,INDNAME,CONTROLAUTH FROM SYSCAT.INDEXAUTH",
                                 q->grantee, "INDNAME", q->name, "INDSCHEMA", q->schema);
    return trace.result(open(trace, connection, query, columns, int(std::size(columns)), &q->statement, ca, err));
}

int16_t queryTableSpaceAuth(void* connection, void* data, struct sqlca* ca, wmiErrorRecord* err) {
    wmiTrace trace(kTraceTableSpaceAuth);
    auto* q = static_cast<wmiTableSpaceAuthRequest*>(data);
    int64_t* n = q->indicators;
    // There is no schema column here, so Name takes the third position, which holds Schema in the
    // package, index and table readers.
    const wmiColumnBinding columns[] = {
        KVT_TEXT(q->row, UserName, &n[0]),
        KVT_TEXT(q->row, UserType, &n[1]),
        KVT_TEXT(q->row, Name, &n[2]),
        KVT_TEXT(q->row, USE, &n[3]),
    };
    // The null schema column makes filtered() stop after grantee and name, which gives at most two
    // parameters.
    const Query query = filtered("SELECT GRANTEE,GRANTEETYPE,TBSPACE,USEAUTH FROM SYSCAT.TBSPACEAUTH", q->grantee,
                                 "TBSPACE", q->name, nullptr, nullptr);
    return trace.result(open(trace, connection, query, columns, int(std::size(columns)), &q->statement, ca, err));
}

int16_t queryTableAuth(void* connection, void* data, struct sqlca* ca, wmiErrorRecord* err) {
    wmiTrace trace(kTraceTableAuth);
    auto* q = static_cast<wmiTableAuthRequest*>(data);
    wmiTableAuthRow& r = q->row;
    int64_t* n = q->indicators;
    // The bindings follow the SELECT list, not the struct: SELECTAUTH is column 9 and REFAUTH
    // column 10, although the row declares REFERENCES before SELECT. Swapping two entries would
    // still run and would silently report one privilege as the other, as all of them are
    // one-character texts.
    const wmiColumnBinding columns[] = {
        KVT_TEXT(r, UserName, &n[0]), KVT_TEXT(r, UserType, &n[1]), KVT_TEXT(r, Schema, &n[2]),
        KVT_TEXT(r, Name, &n[3]),     KVT_TEXT(r, CONTROL, &n[4]),  KVT_TEXT(r, ALTER, &n[5]),
        KVT_TEXT(r, DELETE, &n[6]),   KVT_TEXT(r, INDEX, &n[7]),    KVT_TEXT(r, INSERT, &n[8]),
        KVT_TEXT(r, SELECT, &n[9]),   KVT_TEXT(r, REFERENCES, &n[10]), KVT_TEXT(r, UPDATE, &n[11]),
    };
    const Query query = filtered("SELECT GRANTEE,GRANTEETYPE,TABSCHEMA,TABNAME,CONTROLAUTH,ALTERAUTH,DELETEAUTH,"
                                 "INDEXAUTH,INSERTAUTH,SELECTAUTH,REFAUTH,UPDATEAUTH FROM SYSCAT.TABAUTH",
                                 q->grantee, "TABNAME", q->name, "TABSCHEMA", q->schema);
    return trace.result(open(trace, connection, query, columns, int(std::size(columns)), &q->statement, ca, err));
}

int16_t queryDatabaseAuth(void* connection, void* data, struct sqlca* ca, wmiErrorRecord* err) {
    wmiTrace trace(kTraceDatabaseAuth);
    auto* q = static_cast<wmiDatabaseAuthRequest*>(data);
    wmiDatabaseAuthRow& r = q->row;
    int64_t* n = q->indicators;
    // Some members are named unlike their columns, so the position alone pairs them: NOFENCEAUTH,
    // column 6, fills CREATE_NOT_FENCED and IMPLSCHEMAAUTH, column 7, fills IMPLICIT_SCHEMA.
    const wmiColumnBinding columns[] = {
        KVT_TEXT(r, UserName, &n[0]),          KVT_TEXT(r, UserType, &n[1]),        KVT_TEXT(r, DBADM, &n[2]),
        KVT_TEXT(r, CREATETAB, &n[3]),         KVT_TEXT(r, BINDADD, &n[4]),         KVT_TEXT(r, CONNECT, &n[5]),
        KVT_TEXT(r, CREATE_NOT_FENCED, &n[6]), KVT_TEXT(r, IMPLICIT_SCHEMA, &n[7]), KVT_TEXT(r, LOAD, &n[8]),
    };
    // With no name column the grantee alone selects the filtered form; a null grantee lists the
    // view.
    const Query query = filtered("SELECT GRANTEE,GRANTEETYPE,DBADMAUTH,CREATETABAUTH,BINDADDAUTH,CONNECTAUTH,"
                                 "NOFENCEAUTH,IMPLSCHEMAAUTH,LOADAUTH FROM SYSCAT.DBAUTH",
                                 q->grantee, nullptr, nullptr, nullptr, nullptr);
    return trace.result(open(trace, connection, query, columns, int(std::size(columns)), &q->statement, ca, err));
}

// The count on a statement of its own, freed; then the rows on the one
// left open.
int16_t queryColumnAuth(void* connection, void* data, struct sqlca* ca, wmiErrorRecord* err) {
    wmiTrace trace(kTraceColumnAuth);
    auto* q = static_cast<wmiColumnAuthRequest*>(data);
    // Cleared first because a failed count returns before the slot is written, and a stale handle
    // there could be taken for an open statement.
    q->statement = nullptr;
    Query query;
    // The order must match the markers of the filter below: grantee, table name, schema. The row
    // has to be a table-authority row that is already filled, since its texts are used as they
    // stand, empty ones included.
    query.parameters[0] = q->row->UserName;
    query.parameters[1] = q->row->Name;
    query.parameters[2] = q->row->Schema;
    query.count = 3;
    // One filter text serves both statements, so the count and the rows select by the same
    // condition and share the three parameters.
    const char* filter = " FROM SYSCAT.COLAUTH WHERE GRANTEE = ? AND TABNAME = ? AND TABSCHEMA = ?";
    query.text = std::string("SELECT COUNT(*)") + filter;
    // SQL_C_LONG writes 4 bytes, the size of the int32_t count. It takes indicator 0, which leaves
    // 1 to 3 for the columns of the second statement.
    const wmiColumnBinding count{SQL_C_LONG, &q->count, 4, &q->indicators[0]};
    void* counting = nullptr;
    int16_t rc = open(trace, connection, query, &count, 1, &counting, ca, err);
    // Freed before the result is looked at, so a count that failed after its handle was allocated
    // does not leak it.
    if (counting) SQLFreeHandle(SQL_HANDLE_STMT, counting);
    // Only a negative code stops here. After a count of 0 the second query still runs, and its end
    // of data is what the caller gets.
    if (rc < 0) return trace.result(rc);
    query.text = std::string("SELECT COLNAME,PRIVTYPE,GRANTABLE") + filter;
    const wmiColumnBinding columns[] = {
        text(q->ColumnName, sizeof q->ColumnName, &q->indicators[1]),
        text(q->PrivilegeType, sizeof q->PrivilegeType, &q->indicators[2]),
        text(q->Grantable, sizeof q->Grantable, &q->indicators[3]),
    };
    return trace.result(open(trace, connection, query, columns, int(std::size(columns)), &q->statement, ca, err));
}

// The initializer runs for its effect: the six readers are registered during static
// initialization, before the connection thread can be asked for them. Each reader casts its void*
// to one record type, so a code paired with the wrong reader would write through the wrong layout.
const bool workersSet = [] {
    wmiSetRequestWorker(kDatabaseAuthRequest, queryDatabaseAuth);
    wmiSetRequestWorker(kTableAuthRequest, queryTableAuth);
    wmiSetRequestWorker(kColumnAuthRequest, queryColumnAuth);
    wmiSetRequestWorker(kTableSpaceAuthRequest, queryTableSpaceAuth);
    wmiSetRequestWorker(kIndexAuthRequest, queryIndexAuth);
    wmiSetRequestWorker(kPackageAuthRequest, queryPackageAuth);
    return true;
}();

}  // namespace
