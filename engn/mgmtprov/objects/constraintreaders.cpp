// The constraint readers of the connection thread: request 15 reads the
// constraint rows of SYSCAT.TABCONST with their checks or references,
// request 16 a constraint's key columns from SYSCAT.KEYCOLUSE. Every filter
// is bound as a parameter, and the joins compare schema, table and name so
// that two constraints of one name on two tables never lend each other
// their conditions.
#include <string>
#include <vector>

#include "clirule.h"
#include "cliwork.h"
#include "constraintrequests.h"
#include "kvtsqlcli.h"
#include "namearray.h"
#include "wmitrace.h"

namespace {

using mgmtprov::wmiTrace;

// Runs the two catalog queries behind the constraint classes. queryConstraints builds a SELECT for
// the requested kind, binds its columns to the caller's record and leaves the statement open for
// later fetches. queryKeyColumns instead reads all its rows at once, frees its statement and
// returns the names as an array. Both are registered as request workers when the program loads.
constexpr uint32_t kTraceQueryConstraints = 0x1BC00029;
constexpr uint32_t kTraceQueryKeyColumns = 0x1BC0002A;

// Starts with AND, so it can only follow a WHERE condition.
constexpr const char* kJoin = " AND A.TABSCHEMA = B.TABSCHEMA AND A.TABNAME = B.TABNAME AND A.CONSTNAME = B.CONSTNAME";

// The order of the selected columns must match the bindings in queryConstraints: the five common
// ones first, then those of the kind.
std::string selectOf(wmiConstraintKind kind) {
    constexpr const char* base = "SELECT A.CONSTNAME,A.TABNAME,A.TABSCHEMA,A.TYPE,A.REMARKS";
    switch (kind) {
        case wmiConstraintKind::Unique:
            return std::string(base) + " FROM SYSCAT.TABCONST AS A WHERE A.TYPE IN ('U','P')";
        case wmiConstraintKind::Check:
            return std::string(base) + ",B.TEXT FROM SYSCAT.TABCONST AS A,SYSCAT.CHECKS AS B WHERE A.TYPE = 'K'" +
                   kJoin;
        case wmiConstraintKind::Referential:
            return std::string(base) +
                   ",B.REFKEYNAME,B.REFTABSCHEMA,B.REFTABNAME,B.DELETERULE,B.UPDATERULE FROM SYSCAT.TABCONST AS "
                   "A,SYSCAT.\"REFERENCES\" AS B WHERE A.TYPE = 'F'" +
                   kJoin;
    }
    return {};
}

int16_t queryConstraints(void* connection, void* data, struct sqlca* ca, wmiErrorRecord* err) {
    wmiTrace trace(kTraceQueryConstraints);
    auto* q = static_cast<wmiConstraintQuery*>(data);
    std::string text = selectOf(q->kind);
    const char* parameters[3] = {};
    int count = 0;
    // The filter needs both table and constraint name. With only one of them, or with a schema
    // alone, the query returns every constraint of the kind, sorted by name.
    if (q->tableName && q->name) {
        text += " AND A.TABNAME = ? AND A.CONSTNAME = ?";
        parameters[count++] = q->tableName;
        parameters[count++] = q->name;
        if (q->tableSchema) {
            text += " AND A.TABSCHEMA = ?";
            // Parameters are added in the order of their question marks, so a new filter needs its
            // text and its value at the same point.
            parameters[count++] = q->tableSchema;
        }
    } else {
        text += " ORDER BY A.CONSTNAME";
    }
    trace.data(10, text.size(), text.data());
    wmiConstraintRow& r = q->row;
    int64_t* n = q->indicators;
    // Each column points into the caller's record and not into a local, because fetches after this
    // call has returned still write there.
    std::vector<wmiColumnBinding> columns = {
        {SQL_C_CHAR, r.constname, sizeof r.constname, &n[0]},
        {SQL_C_CHAR, r.tabname, sizeof r.tabname, &n[1]},
        {SQL_C_CHAR, r.tabschema, sizeof r.tabschema, &n[2]},
        {SQL_C_CHAR, r.type, sizeof r.type, &n[3]},
        {SQL_C_CHAR, r.remarks, sizeof r.remarks, &n[4]},
    };
    if (q->kind == wmiConstraintKind::Check) {
        // checkText is a pointer, so sizeof would give the pointer's size; the caller must have
        // set it to a buffer of kCheckTextBytes.
        columns.push_back({SQL_C_CHAR, r.checkText, int64_t(kCheckTextBytes), &n[5]});
    } else if (q->kind == wmiConstraintKind::Referential) {
        // Indicator 5 is shared with the check text, which is possible because a query is of one
        // kind only; the references use 5 to 9, the last of the ten.
        columns.push_back({SQL_C_CHAR, r.refkeyname, sizeof r.refkeyname, &n[5]});
        columns.push_back({SQL_C_CHAR, r.reftabschema, sizeof r.reftabschema, &n[6]});
        columns.push_back({SQL_C_CHAR, r.reftabname, sizeof r.reftabname, &n[7]});
        columns.push_back({SQL_C_CHAR, r.deleterule, sizeof r.deleterule, &n[8]});
        columns.push_back({SQL_C_CHAR, r.updaterule, sizeof r.updaterule, &n[9]});
    }
    const int16_t rc = wmiOpenReader(connection, text.c_str(), parameters, count, columns.data(),
                                     int(columns.size()), &q->statement, ca, err);
    if (rc != SQL_SUCCESS) trace.error(1, rc);
    return trace.result(rc);
}

// Every key column, in key order: the array is sized by the rows fetched.
int16_t queryKeyColumns(void* connection, void* data, struct sqlca* ca, wmiErrorRecord* err) {
    wmiTrace trace(kTraceQueryKeyColumns);
    auto* q = static_cast<wmiKeyColumnQuery*>(data);
    // Cleared first, so that the caller finds no array when the query fails.
    q->names = nullptr;
    q->result = 0;
    const char* text =
        "SELECT COLNAME FROM SYSCAT.KEYCOLUSE WHERE TABNAME = ? AND TABSCHEMA = ? AND CONSTNAME = ? ORDER BY COLSEQ";
    const char* parameters[] = {q->row->tabname, q->row->tabschema, q->row->constname};
    char name[129] = {};
    int64_t indicator = 0;
    const wmiColumnBinding column{SQL_C_CHAR, name, sizeof name, &indicator};
    void* statement = nullptr;
    int16_t rc = wmiOpenReader(connection, text, parameters, 3, &column, 1, &statement, ca, err);
    std::vector<std::string> names;
    // Opening the reader already delivers the first row, so the loop stores a name before it
    // fetches the next. For columns A and B it stores A, fetches and stores B, and stops when the
    // next fetch reports no data.
    while (rc >= 0 && rc != SQL_NO_DATA) {
        names.emplace_back(name);
        // Cleared so that nothing of the previous name is left for the next row.
        name[0] = '\0';
        rc = wmiCliOutcome(SQLFetch(statement), u"SQLFetch", SQL_HANDLE_STMT, statement, ca, err);
    }
    // Comes before the error check, so a failed fetch frees the statement as well.
    if (statement) SQLFreeHandle(SQL_HANDLE_STMT, statement);
    if (rc < 0) {
        trace.error(1, rc);
        return trace.result(rc);
    }
    // A failure to make the array is reported in q->result while the call still returns 0, so the
    // caller has to check both.
    q->result = wmiMakeNameArray(names, &q->names);
    if (q->result != 0) trace.error(2, q->result);
    return trace.result(0);
}

// The constant exists for its initializer, which registers both workers during static
// initialization; the functions are local to this unit and are reached through their request
// numbers.
const bool workersSet = [] {
    wmiSetRequestWorker(kConstraintsRequest, queryConstraints);
    wmiSetRequestWorker(kKeyColumnsRequest, queryKeyColumns);
    return true;
}();

}  // namespace
