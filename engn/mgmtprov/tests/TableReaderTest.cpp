// The table, view and column-name readers on the provider's connection
// thread, over SAMPLE: request 22's statement texts (the name upper-cased
// and split at its first dot, literals with their quotes doubled, the list
// of tables only and in name order) and its open statement also after a
// miss; request 23's array of every name; request 24's texts.
#include "DatabaseClassTesting.h"
#include "StatementRecorder.h"
#include "namearray.h"
#include "oleauto.h"
#include "tablerequests.h"

namespace {

using namespace mgmtprovtest;

constexpr const char* kTables =
    "SQLPrepare: SELECT TABNAME,TABSCHEMA,TYPE,STATUS,COLCOUNT,TBSPACE,INDEX_TBSPACE,LONG_TBSPACE,KEYCOLUMNS,"
    "KEYUNIQUE,CHECKCOUNT,DATACAPTURE,PARTITION_MODE,LOG_ATTRIBUTE,PCTFREE,APPEND_MODE,REFRESH,VOLATILE,REMARKS FROM "
    "SYSCAT.TABLES";
constexpr const char* kViews = "SQLPrepare: SELECT VIEWNAME,VIEWSCHEMA,VIEWCHECK,TEXT FROM SYSCAT.VIEWS";

class TableReader : public DatabaseClassTest {
protected:
    void SetUp() override {
        DatabaseClassTest::SetUp();
        connectSample();
    }
    void run(const char* statement) {
        wmiImpersonation impersonation;  // requests serve the connecting client only
        ASSERT_EQ(DB_SendRequest(1, const_cast<char*>(statement), &ca_, &err_), 0)
            << statement << ": " << ca_.sqlcode << " " << err_.text;
    }
    void freeStatement(void* statement) {
        wmiFreeHandleRequest request{3, statement};
        EXPECT_EQ(DB_SendRequest(9, &request, &ca_, &err_), 0);
    }
    // "SCHEMA.NAME" of every row request 22 reads, its first code and the prepared text.
    std::vector<std::string> tables(const char* name, int16_t& first, std::string& prepared,
                                    std::vector<wmiTableRow>* rows = nullptr) {
        wmiImpersonation impersonation;
        StatementRecorder recorder;
        wmiTableQuery query{};
        query.name = name;
        std::vector<std::string> names;
        int16_t rc = first = DB_SendRequest(kTablesRequest, &query, &ca_, &err_);
        EXPECT_NE(query.statement, nullptr) << "the statement stays open also after a miss";
        while (rc >= 0 && rc != 100) {
            names.push_back(std::string(query.row.tabschema) + "." + query.row.tabname);
            if (rows) rows->push_back(query.row);
            std::memset(&query.row, 0, sizeof query.row);
            rc = DB_SendRequest(8, query.statement, &ca_, &err_);
        }
        freeStatement(query.statement);
        prepared = recorder.texts().empty() ? "" : recorder.texts().front();
        return names;
    }
};

TEST_F(TableReader, NamesAreSplitAtTheFirstDotAndTheListHoldsOnlyTablesInNameOrder) {
    run("CREATE TABLE ADM.T1 (C1 INTEGER, C2 VARCHAR(10))");
    run("CREATE TABLE ADM2.T1 (X INTEGER)");
    run("CREATE TABLE ADM.A0 (X INTEGER)");
    run("CREATE TABLE ADM.\"O'NEIL\" (X INTEGER)");
    run("CREATE VIEW ADM.V1 AS SELECT C1 FROM ADM.T1");
    int16_t first = 0;
    std::string prepared;
    std::vector<std::string> all = tables(nullptr, first, prepared);
    EXPECT_EQ(prepared, std::string(kTables) + " WHERE TYPE IN ('H','S','T','U') ORDER BY TABNAME");
    std::vector<std::string> user;
    for (const std::string& n : all)
        if (n.rfind("ADM", 0) == 0) user.push_back(n);
    // By name only: the two T1 may come in either order.
    ASSERT_EQ(user.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(user.begin(), user.begin() + 2), (std::vector<std::string>{"ADM.A0", "ADM.O'NEIL"}));
    std::sort(user.begin() + 2, user.end());
    EXPECT_EQ(std::vector<std::string>(user.begin() + 2, user.end()), (std::vector<std::string>{"ADM.T1", "ADM2.T1"}))
        << "no view";
    for (size_t i = 1; i < all.size(); ++i)
        EXPECT_LE(all[i - 1].substr(all[i - 1].find('.') + 1), all[i].substr(all[i].find('.') + 1));

    std::vector<wmiTableRow> rows;
    EXPECT_EQ(tables("adm.t1", first, prepared, &rows), std::vector<std::string>{"ADM.T1"});
    EXPECT_EQ(prepared, std::string(kTables) + " WHERE TABNAME = 'T1' AND TABSCHEMA = 'ADM'");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_STREQ(rows[0].type, "T");
    EXPECT_EQ(rows[0].colcount, 2);
    EXPECT_EQ(tables("t1", first, prepared).size(), 2u) << "a bare name in every schema";
    EXPECT_EQ(prepared, std::string(kTables) + " WHERE TABNAME = 'T1'");
    EXPECT_TRUE(tables("A.B.C", first, prepared).empty());
    EXPECT_EQ(first, 100);
    EXPECT_EQ(prepared, std::string(kTables) + " WHERE TABNAME = 'B.C' AND TABSCHEMA = 'A'");
    EXPECT_EQ(tables("adm.o'neil", first, prepared), std::vector<std::string>{"ADM.O'NEIL"});
    EXPECT_EQ(prepared, std::string(kTables) + " WHERE TABNAME = 'O''NEIL' AND TABSCHEMA = 'ADM'");
    EXPECT_EQ(tables("ADM.V1", first, prepared), std::vector<std::string>{"ADM.V1"}) << "a key has no type filter";

    // Request 23: every name of the row's table in one request, the array
    // the caller's and sized by the names fetched, whatever the row's count.
    wmiImpersonation impersonation;
    StatementRecorder recorder;
    wmiColumnNameQuery names{};
    rows[0].colcount = 1;
    names.row = &rows[0];
    EXPECT_EQ(DB_SendRequest(kColumnNamesRequest, &names, &ca_, &err_), 100);
    EXPECT_EQ(names.result, 0);
    ASSERT_NE(names.names, nullptr);
    SAFEARRAY* array = static_cast<SAFEARRAY*>(names.names);
    LONG lower = -1, upper = -1;
    SafeArrayGetLBound(array, 1, &lower);
    SafeArrayGetUBound(array, 1, &upper);
    EXPECT_EQ(lower, 0);
    std::vector<std::u16string> got;
    for (LONG i = lower; i <= upper; ++i) {
        BSTR s = nullptr;
        ASSERT_EQ(SafeArrayGetElement(array, &i, &s), S_OK);
        got.push_back(str(s));
        SysFreeString(s);
    }
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::u16string>{u"C1", u"C2"}));
    wmiDestroyNameArray(names.names);
    EXPECT_EQ(recorder.texts(), std::vector<std::string>{
                                    "SQLPrepare: SELECT COLNAME FROM SYSCAT.COLUMNS WHERE TABNAME = 'T1' AND TABSCHEMA = 'ADM'"});
}

TEST_F(TableReader, ViewsByNameAndSchemaOrAllWithTheirText) {
    run("CREATE TABLE ADM.T1 (C1 INTEGER)");
    run("CREATE VIEW ADM.V1 AS SELECT C1 FROM ADM.T1");
    wmiImpersonation impersonation;
    auto views = [&](const char* name, const char* schema, std::string& prepared, std::string& text) {
        StatementRecorder recorder;
        wmiViewQuery query{};
        query.name = name;
        query.schema = schema;
        std::vector<std::string> names;
        int16_t rc = DB_SendRequest(kViewsRequest, &query, &ca_, &err_);
        EXPECT_NE(query.statement, nullptr);
        while (rc >= 0 && rc != 100) {
            names.push_back(std::string(query.row.viewschema) + "." + query.row.viewname);
            text = query.row.text;
            std::memset(&query.row, 0, sizeof query.row);
            rc = DB_SendRequest(8, query.statement, &ca_, &err_);
        }
        freeStatement(query.statement);
        prepared = recorder.texts().empty() ? "" : recorder.texts().front();
        return names;
    };
    std::string prepared, text;
    EXPECT_EQ(views(nullptr, nullptr, prepared, text), std::vector<std::string>{"ADM.V1"});
    EXPECT_EQ(prepared, std::string(kViews) + "  ORDER BY VIEWNAME");
    EXPECT_EQ(views("V1", "ADM", prepared, text), std::vector<std::string>{"ADM.V1"});
    EXPECT_EQ(prepared, std::string(kViews) + " WHERE VIEWNAME = 'V1' AND VIEWSCHEMA = 'ADM'");
    EXPECT_NE(text.find("SELECT C1 FROM ADM.T1"), std::string::npos) << text;
    EXPECT_EQ(views("V1", nullptr, prepared, text).size(), 1u);
    EXPECT_EQ(prepared, std::string(kViews) + " WHERE VIEWNAME = 'V1'");
    EXPECT_TRUE(views("v1", "ADM", prepared, text).empty()) << "names as the handler passes them";
}

}  // namespace
