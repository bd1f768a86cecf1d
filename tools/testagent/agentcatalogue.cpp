/*
 * Answers catalogue requests from the source connection, through ODBC's catalogue functions or a
 * query that the request carries. runCatalogue picks a function by sub-command; that function
 * clears the reply lists it answers in, then has helpers open a CatalogueStatement, pass the ODBC
 * call's outcome through called() and turn each fetched row into a list record in rows(). The
 * clearing matters because the reply starts as a copy of the request, so the questions are read
 * from the request alone. The first failure ends the work and is returned as the ODBC layer's
 * record, while records gathered before it stay in the reply.
 */
#include "agentcatalogue.h"

#include <sqlext.h>

#include <functional>

#include "ZQOdbcCursor.h"
#include "commandcodes.h"
#include "textbinding.h"
#include "zqcodes.h"

namespace {

// Bits of the request's filter flag, each tested by itself: 0x40000005 asks for tables, views and
// the register query in one request.
constexpr std::int32_t kTables = 0x1;
constexpr std::int32_t kViews = 0x4;
constexpr std::int32_t kRegisteredSources = 0x40000000;

// A catalogue call's statement: a handle of its own on the connection, read
// through a cursor that only borrows it (the cursor never owns it, so it
// neither caches nor frees it).
class CatalogueStatement {
public:
    // A failed allocation is not thrown: the handle goes back to null, the return code stays in
    // view_, and called() reports it. Callers can therefore go straight on to the catalogue
    // function.
    explicit CatalogueStatement(ZQOdbcConnect& connection) {
        view_.connection = &connection;
        view_.lastReturnCode = SQLAllocHandle(SQL_HANDLE_STMT, connection.handle(), &handle_);
        if (!SQL_SUCCEEDED(view_.lastReturnCode)) handle_ = SQL_NULL_HSTMT;
        view_.hstmt = handle_;
    }
    // view_ is a member and is destroyed after this body, so it has to let go of the handle first;
    // otherwise the cursor would still hold a handle that was freed here.
    ~CatalogueStatement() {
        view_.hstmt = SQL_NULL_HSTMT;
        if (handle_ != SQL_NULL_HSTMT) SQLFreeHandle(SQL_HANDLE_STMT, handle_);
    }
    // A copy would free the same statement handle a second time.
    CatalogueStatement(const CatalogueStatement&) = delete;
    CatalogueStatement& operator=(const CatalogueStatement&) = delete;

    // The catalogue function's outcome: success, or the driver's failure.
    ZQRC called(const char* function, SQLRETURN rc) {
        // The ODBC function has already run by now, as an argument of this call, and a null handle
        // only made it answer SQL_INVALID_HANDLE. Testing the handle first reports the failed
        // allocation, whose return code is still in view_, instead of that later code.
        if (handle_ == SQL_NULL_HSTMT) return view_.getRetcode(function, zqcode::kOdbcStatementHandle, nullptr, {}, {});
        view_.lastReturnCode = rc;
        if (SQL_SUCCEEDED(rc)) return ZQRC();
        return view_.getRetcode(function, zqcode::kOdbcExecuteDirect, ZQSTRING(function), {});
    }
    // Calls row for every row of the result; the first failure.
    ZQRC rows(const std::function<ZQRC()>& row) {
        for (;;) {
            const SQLRETURN rc = SQLFetch(handle_);
            // SQL_SUCCEEDED does not accept SQL_NO_DATA, so the end of the rows has to be
            // recognised before the failure test. An empty result is a success that never calls
            // row.
            if (rc == SQL_NO_DATA) return ZQRC();
            view_.lastReturnCode = rc;
            if (!SQL_SUCCEEDED(rc)) return view_.getRetcode("SQLFetch", zqcode::kOdbcFetch, {}, {});
            if (ZQRC failed = row(); failed != 0) return failed;
        }
    }
    // A column of the current row as text (NULL: empty) or number (NULL: 0);
    // each column read once, in ascending order.
    ZQSTRING text(unsigned column) {
        ZQSTRING value;
        bool isNull = false;
        // A failed read gives an empty text, as a NULL does, and the row goes on.
        if (readWideData(view_, column, value, isNull) != 0) value = ZQSTRING();
        return value;
    }
    int number(unsigned column) {
        SQLINTEGER value = 0;
        SQLLEN indicator = 0;
        const SQLRETURN rc = SQLGetData(handle_, static_cast<SQLUSMALLINT>(column), SQL_C_SLONG, &value, 0, &indicator);
        // For a NULL the driver reports through the indicator and not through value, so both the
        // return code and the indicator are checked.
        return SQL_SUCCEEDED(rc) && indicator != SQL_NULL_DATA ? static_cast<int>(value) : 0;
    }
    SQLHSTMT handle() const { return handle_; }

private:
    SQLHSTMT handle_ = SQL_NULL_HSTMT;
    ZQOdbcCursor view_;
};

// A name argument of a catalogue call: none for an empty text.
struct NameArgument {
    explicit NameArgument(const ZQSTRING& text) : text_(text) {}
    // ODBC tells a null pointer from an empty string: null leaves the schema out of the search,
    // while an empty string asks for objects without a schema. The pointer leads into text_, so
    // the argument object must live until the call returns.
    SQLWCHAR* data() { return text_.empty() ? nullptr : reinterpret_cast<SQLWCHAR*>(text_.data()); }
    // SQL_NTS has the driver look for the terminator, which std::u16string keeps behind its text.
    SQLSMALLINT length() const { return text_.empty() ? 0 : static_cast<SQLSMALLINT>(SQL_NTS); }

private:
    std::u16string text_;
};

// 0x1 gives TABLE and 0x4 gives VIEW. 0x5 and 0 both give the pair, and so does 0x40000000 alone,
// because that bit takes no part in this choice.
ZQSTRING tableTypes(std::int32_t filterFlag) {
    const bool tables = (filterFlag & kTables) != 0, views = (filterFlag & kViews) != 0;
    if (tables && !views) return u"TABLE";
    if (views && !tables) return u"VIEW";
    return u"TABLE,VIEW";
}

// Appends to out without clearing it, so that several filters can gather in one list; a table that
// two filters match appears twice. An empty pattern becomes "%", which matches every name.
ZQRC tablesOf(ZQOdbcConnect& source, const ZQSTRING& database, const ZQSTRING& schema, const ZQSTRING& pattern,
              std::int32_t filterFlag, RWTValSlist<ZQTableNameData>& out) {
    CatalogueStatement s(source);
    NameArgument schemaArg(schema), tableArg(pattern.empty() ? ZQSTRING(u"%") : pattern),
        typesArg(tableTypes(filterFlag));
    ZQRC rc =
        s.called("SQLTablesW", SQLTablesW(s.handle(), nullptr, 0, schemaArg.data(), schemaArg.length(), tableArg.data(),
                                          tableArg.length(), typesArg.data(), typesArg.length()));
    if (rc != 0) return rc;
    return s.rows([&] {
        ZQTableNameData table;
        // The catalogue is used last but read first, to keep the column reads in ascending order.
        const ZQSTRING catalog = s.text(1);
        table.SetQualifier(s.text(2));
        table.SetTableName(s.text(3));
        table.SetTypeName(s.text(4));
        table.SetRemarks(s.text(5));
        // A driver without catalogues answers NULL here, and the record then carries the name of
        // the connection's data source.
        table.SetDatabaseName(catalog.empty() ? database : catalog);
        out.append(std::move(table));
        return ZQRC();
    });
}

ZQRC columnsOf(ZQOdbcConnect& source, const ZQSTRING& schema, const ZQSTRING& table,
               RWTValSlist<ZQAttributeData>& out) {
    CatalogueStatement s(source);
    NameArgument schemaArg(schema), tableArg(table), columnArg(u"%");
    ZQRC rc =
        s.called("SQLColumnsW", SQLColumnsW(s.handle(), nullptr, 0, schemaArg.data(), schemaArg.length(),
                                            tableArg.data(), tableArg.length(), columnArg.data(), columnArg.length()));
    if (rc != 0) return rc;
    return s.rows([&] {
        ZQAttributeData column;
        column.SetTableQualifier(s.text(2));
        column.SetTableName(s.text(3));
        column.SetColumnName(s.text(4));
        // Result columns that the record has no use for are skipped (6, 8, 10 and 13 to 16). A
        // further read belongs at its place by number, since the order must stay ascending.
        column.SQLType = s.number(5);
        column.PrecDigits = s.number(7);
        column.Scale = s.number(9);
        // Only SQL_NULLABLE counts as nullable; SQL_NULLABLE_UNKNOWN gives 0, just like a column
        // that refuses NULL.
        column.IsNull = s.number(11) == SQL_NULLABLE ? 1 : 0;
        column.SetRemarks(s.text(12));
        column.Number = s.number(17);
        out.append(std::move(column));
        return ZQRC();
    });
}

// The key columns of the table named by the request record's table names,
// which each answer carries on.
ZQRC primaryKeysOf(ZQOdbcConnect& source, const ZQPrimaryKeyData& asked, RWTValSlist<ZQPrimaryKeyData>& out) {
    CatalogueStatement s(source);
    NameArgument schemaArg(asked.TableOwner), tableArg(asked.TableName);
    ZQRC rc = s.called("SQLPrimaryKeysW", SQLPrimaryKeysW(s.handle(), nullptr, 0, schemaArg.data(), schemaArg.length(),
                                                          tableArg.data(), tableArg.length()));
    if (rc != 0) return rc;
    return s.rows([&] {
        ZQPrimaryKeyData key;
        // These three repeat the question, so that a request for several tables can tell which of
        // its records a key column answers.
        key.SetTableQualifier(asked.TableQualifier);
        key.SetTableOwner(asked.TableOwner);
        key.SetTableName(asked.TableName);
        key.SetTable_Qualifier(s.text(1));
        key.SetTable_Owner(s.text(2));
        key.SetTable_Name(s.text(3));
        key.SetColumn_Name(s.text(4));
        // A primary key over two columns gives two records, with Key_Seq 1 and 2.
        key.Key_Seq = s.number(5);
        key.SetPK_Name(s.text(6));
        out.append(std::move(key));
        return ZQRC();
    });
}

// The primary-key side of the call is left null and only the foreign-key table is named. ODBC then
// lists the keys in that table that refer to other tables, not the keys elsewhere that refer to
// it.
ZQRC foreignKeysOf(ZQOdbcConnect& source, const ZQForeignKeyData& asked, RWTValSlist<ZQForeignKeyData>& out) {
    CatalogueStatement s(source);
    NameArgument schemaArg(asked.FKTableOwner), tableArg(asked.FKTableName);
    ZQRC rc = s.called("SQLForeignKeysW",
                       SQLForeignKeysW(s.handle(), nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, schemaArg.data(),
                                       schemaArg.length(), tableArg.data(), tableArg.length()));
    if (rc != 0) return rc;
    return s.rows([&] {
        // Read once each and in column order, as drivers need for SQLGetData.
        const ZQSTRING pkCatalog = s.text(1), pkSchema = s.text(2), pkTable = s.text(3);
        ZQForeignKeyData key;
        // The request names only the foreign-key table, so both sets of primary-key fields take
        // the catalogue's names. On the foreign-key side the plain fields repeat the question and
        // the underscore fields hold the answer.
        key.SetPKTableQualifier(pkCatalog);
        key.SetPKTableOwner(pkSchema);
        key.SetPKTableName(pkTable);
        key.SetFKTableQualifier(asked.FKTableQualifier);
        key.SetFKTableOwner(asked.FKTableOwner);
        key.SetFKTableName(asked.FKTableName);
        key.SetPKTable_Qualifier(pkCatalog);
        key.SetPKTable_Owner(pkSchema);
        key.SetPKTable_Name(pkTable);
        key.SetPKColumn_Name(s.text(4));
        key.SetFKTable_Qualifier(s.text(5));
        key.SetFKTable_Owner(s.text(6));
        key.SetFKTable_Name(s.text(7));
        key.SetFKColumn_Name(s.text(8));
        key.Key_Seq = s.number(9);
        // The rule stays ODBC's number, written as text: SQL_CASCADE, which is 0, becomes "0".
        key.SetUpdate_Rule(ZQSTRING::number(s.number(10)));
        key.SetDelete_Rule(ZQSTRING::number(s.number(11)));
        key.SetFK_Name(s.text(12));
        key.SetPK_Name(s.text(13));
        out.append(std::move(key));
        return ZQRC();
    });
}

// The records that name a table by its table names, in either set.
ZQPrimaryKeyData primaryKeyTable(const ZQSTRING& schema, const ZQSTRING& table) {
    // primaryKeysOf searches by these two fields; TableQualifier is left unset and is carried into
    // the answers like that.
    ZQPrimaryKeyData asked;
    asked.SetTableOwner(schema);
    asked.SetTableName(table);
    return asked;
}

ZQForeignKeyData foreignKeyTable(const ZQSTRING& schema, const ZQSTRING& table) {
    ZQForeignKeyData asked;
    asked.SetFKTableOwner(schema);
    asked.SetFKTableName(table);
    return asked;
}

// The rows of a query as sent, each handed to row.
ZQRC queryRows(ZQOdbcConnect& source, const ZQSTRING& query, const std::function<void(CatalogueStatement&)>& row) {
    CatalogueStatement s(source);
    // A copy, because ODBC takes a pointer to non-const text. The length passed with it counts
    // characters, not bytes: 8 for "SELECT 1".
    std::u16string text(query);
    ZQRC rc = s.called("SQLExecDirectW", SQLExecDirectW(s.handle(), reinterpret_cast<SQLWCHAR*>(text.data()),
                                                        static_cast<SQLINTEGER>(text.size())));
    if (rc != 0) return rc;
    return s.rows([&] {
        row(s);
        return ZQRC();
    });
}

// The query has to deliver seven columns in the order read here, the third one numeric. SQLStmt2
// is not run: its text goes into each record as the capture schema.
ZQRC registeredTables(ZQOdbcConnect& source, const ZQSTRING& database, const ZQAgentMessage& request,
                      RWTValSlist<ZQJRTableNameData>& out) {
    return queryRows(source, request.GetSQLStmt1(), [&](CatalogueStatement& s) {
        ZQJRTableNameData table;
        table.SetSourceTableName(s.text(1));
        table.SetSourceTableSchema(s.text(2));
        table.SourceViewQual = s.number(3);
        table.SetCDTableName(s.text(4));
        table.SetCDTableSchema(s.text(5));
        table.SetCDPrefixChar(s.text(6));
        table.SetArchLevel(s.text(7));
        table.SetCaptureSchema(request.GetSQLStmt2());
        table.SetDatabaseName(database);
        out.append(std::move(table));
    });
}

ZQRC tableNames(ZQOdbcConnect& source, const ZQSTRING& database, const ZQAgentMessage& request, ZQAgentMessage& reply) {
    reply.TableList.clear();
    reply.JRTableList.clear();
    const std::int32_t flag = request.GetFilterFlag();
    ZQRC rc;
    // Without a filter record a single call with empty schema and pattern lists everything, and
    // the loop below has nothing to do.
    if (request.TableList.isEmpty()) rc = tablesOf(source, database, {}, {}, flag, reply.TableList);
    // rc is part of the loop condition, so a failing filter stops the ones after it.
    for (std::size_t i = 0; rc == 0 && i < request.TableList.entries(); ++i) {
        const ZQTableNameData& filter = request.TableList[i];
        rc = tablesOf(source, database, filter.Qualifier, filter.TableName, flag, reply.TableList);
    }
    // The registered sources come in addition to the table list and only after it succeeded; their
    // query is the one in SQLStmt1.
    if (rc == 0 && (flag & kRegisteredSources) != 0)
        rc = registeredTables(source, database, request, reply.JRTableList);
    return rc;
}

// Works table by table, so the records follow the order of the request: tables with 3 and 2
// columns give 5 records, the first table's 3 in front. An empty table list is a success with
// empty lists.
ZQRC columns(ZQOdbcConnect& source, const ZQAgentMessage& request, ZQAgentMessage& reply, bool withKeys) {
    reply.InputDataList.clear();
    // The key lists are cleared even when no keys are wanted, or the request's own key records
    // would go back looking like answers.
    reply.PrimaryKeyList.clear();
    reply.ForeignKeyList.clear();
    ZQRC rc;
    for (std::size_t i = 0; rc == 0 && i < request.TableList.entries(); ++i) {
        const ZQTableNameData& table = request.TableList[i];
        rc = columnsOf(source, table.Qualifier, table.TableName, reply.InputDataList);
        if (rc == 0 && withKeys)
            rc = primaryKeysOf(source, primaryKeyTable(table.Qualifier, table.TableName), reply.PrimaryKeyList);
        if (rc == 0 && withKeys)
            rc = foreignKeysOf(source, foreignKeyTable(table.Qualifier, table.TableName), reply.ForeignKeyList);
    }
    return rc;
}

ZQRC primaryKeys(ZQOdbcConnect& source, const ZQAgentMessage& request, ZQAgentMessage& reply) {
    reply.PrimaryKeyList.clear();
    ZQRC rc;
    // Each asked record adds as many answers as its table has key columns; a table without a
    // primary key adds none and is no failure.
    for (std::size_t i = 0; rc == 0 && i < request.PrimaryKeyList.entries(); ++i)
        rc = primaryKeysOf(source, request.PrimaryKeyList[i], reply.PrimaryKeyList);
    return rc;
}

ZQRC foreignKeys(ZQOdbcConnect& source, const ZQAgentMessage& request, ZQAgentMessage& reply) {
    reply.ForeignKeyList.clear();
    ZQRC rc;
    // As for primary keys, a table without foreign keys adds nothing and the loop goes on.
    for (std::size_t i = 0; rc == 0 && i < request.ForeignKeyList.entries(); ++i)
        rc = foreignKeysOf(source, request.ForeignKeyList[i], reply.ForeignKeyList);
    return rc;
}

}  // namespace

// Has to name the same codes as the switch in runCatalogue: AgentDatabases sends a code there only
// when this says true, and a code missing here would be run as a plain statement instead.
bool isCatalogueCode(int code) {
    switch (code) {
        case AGENT_IMPORT_TABLE_NAMES: case AGENT_IMPORT_COLUMNS: case AGENT_IMPORT_COLUMNS_INFORMATION:
        case AGENT_IMPORT_PRIMARY_KEY: case AGENT_IMPORT_FOREIGN_KEYS: case AGENT_IMPORT_JR_TABLE_NAMES:
        case AGENT_IMPORT_CAPTURE_SCHEMAS: return true;
        default: return false;
    }
}

// Expects a code that isCatalogueCode accepts; for any other the default branch returns success
// and leaves the reply as it was.
ZQRC runCatalogue(ZQOdbcConnect& source, const ZQSTRING& database, const ZQAgentMessage& request,
                  ZQAgentMessage& reply) {
    switch (request.GetSubCommand()) {
        case AGENT_IMPORT_TABLE_NAMES: return tableNames(source, database, request, reply);
        case AGENT_IMPORT_COLUMNS: return columns(source, request, reply, false);
        case AGENT_IMPORT_COLUMNS_INFORMATION: return columns(source, request, reply, true);
        case AGENT_IMPORT_PRIMARY_KEY: return primaryKeys(source, request, reply);
        case AGENT_IMPORT_FOREIGN_KEYS: return foreignKeys(source, request, reply);
        case AGENT_IMPORT_JR_TABLE_NAMES:
            // registeredTables only appends, so the list is emptied here, as tableNames does for
            // its own call.
            reply.JRTableList.clear();
            return registeredTables(source, database, request, reply.JRTableList);
        case AGENT_IMPORT_CAPTURE_SCHEMAS:
            reply.CaptureSchemaList.clear();
            return queryRows(source, request.GetSQLStmt1(),
                             [&](CatalogueStatement& s) { reply.CaptureSchemaList.append(s.text(1)); });
        default: return ZQRC();
    }
}
