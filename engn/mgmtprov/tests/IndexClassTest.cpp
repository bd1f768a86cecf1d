// The index class over SAMPLE on the provider's connection, on the back
// end that ZQ_TEST_DB chooses: Put makes the index (key, include and
// descending columns, the options, the comment) exactly as built, the list
// and the lookup show it with its columns in order, the store's own client
// shows it, Delete drops it; flags, missing and over-long properties and
// bad column orders run nothing; a list reads the columns of every index in
// one block, which no other request outlives.
#include "ObjectClassTesting.h"
#include "StoreConnect.h"
#include "objectrequests.h"

namespace {

using namespace mgmtprovtest;

// The key is either schema.index or the index name alone. The tests use both, and in either case
// of letters.
std::u16string indexPath(const std::u16string& key) { return u"JQZKVT_Index.Name=\"" + key + u"\""; }

// Tests build an index from column objects, put it through the provider, and compare both the
// statements it ran and what the catalog holds afterwards. All of them work on the table ADM.T.
class IndexClass : public ObjectClassTest {
protected:
    void SetUp() override {
        // The base class goes first, because sql() below needs the connection it sets up.
        ObjectClassTest::SetUp();
        ASSERT_EQ(sql("CREATE TABLE ADM.T (C1 INTEGER NOT NULL, C2 INTEGER, C3 INTEGER, C4 VARCHAR(10))"), 0);
    }
    Obj column(const char16_t* name, const char16_t* order) {
        return object(u"JQZKVT_IndexColumn", {T(u"Name", name), T(u"ColumnOrder", order)});
    }
    Obj index(const Props& props) { return object(u"JQZKVT_Index", props); }
};

TEST_F(IndexClass, PutMakesTheIndexWhichTheListAndTheLookupShowWithItsColumnsInOrder) {
    // Made before the put, so it records the statements the provider runs for it.
    StatementRecorder recorder;
    // The names are given in lower case and come out in upper case in the statements. The include
    // column is part of the same array as the key columns, told apart only by its order I.
    const Call made = putObject(index({T(u"Name", u"i1"), T(u"Schema", u"adm"), T(u"TableName", u"t"),
                                       T(u"TableSchema", u"adm"), U8(u"Unique", 1),
                                       OA(u"IndexColumn", {column(u"c2", u"D"), column(u"C1", u"A"), column(u"C3", u"I")}),
                                       N(u"PercentFree", 20), N(u"MinPercentUsed", 10), U8(u"ReverseScans", 0),
                                       T(u"Comment", u"it's mine")}),
                                 WBEM_FLAG_CREATE_ONLY);
    ASSERT_EQ(made.status, S_OK) << narrow(statusOf(made, u"Description"));
    // C2 and C1 keep the order of the array, since an index on C2,C1 is not the same as one on
    // C1,C2. The comment needs a statement of its own, with its quote doubled.
    EXPECT_EQ(recorder.executed(),
              (std::vector<std::string>{
                  "CREATE UNIQUE INDEX \"ADM\".\"I1\" ON \"ADM\".\"T\" (\"C2\" DESC,\"C1\" ASC) INCLUDE (\"C3\") "
                  "PCTFREE 20 MINPCTUSED 10 DISALLOW REVERSE SCANS",
                  "COMMENT ON INDEX \"ADM\".\"I1\" IS 'it''s mine'"}));
    // A second index without options: its PCTFREE as the catalog keeps it.
    ASSERT_EQ(putObject(index({T(u"Name", u"I2"), T(u"Schema", u"ADM"), T(u"TableName", u"T"), T(u"TableSchema", u"ADM"),
                               OA(u"IndexColumn", {column(u"C4", u"A")}), U8(u"Cluster", 1)}),
                        WBEM_FLAG_CREATE_OR_UPDATE)
                  .status,
              S_OK);

    const Call all = enumerate(u"JQZKVT_Index");
    ASSERT_EQ(all.status, S_OK) << narrow(statusOf(all, u"Description"));
    EXPECT_TRUE(all.violations.empty());
    auto found = byName(all);
    // Checked before the lookup because found[] would add a null pointer for a missing name, and
    // the calls below would use it.
    ASSERT_EQ(found.count(u"I1"), 1u);
    IWbemClassObject* i1 = found[u"I1"];
    EXPECT_EQ(elements(i1, u"IndexColumn", {u"Name", u"ColumnOrder"}), u"C2 D;C1 A;C3 I");
    EXPECT_EQ(property(i1, u"Schema"), u"ADM");
    EXPECT_EQ(property(i1, u"TableName"), u"T");
    EXPECT_EQ(property(i1, u"TableSchema"), u"ADM");
    EXPECT_EQ(flag(i1, u"Unique"), u"1");
    EXPECT_EQ(flag(i1, u"Cluster"), u"0");
    EXPECT_EQ(flag(i1, u"ReverseScans"), u"0");
    // The include column counts too: two key columns and C3.
    EXPECT_EQ(property(i1, u"ColumnCount"), u"3");
    EXPECT_EQ(property(i1, u"PercentFree"), u"20");
    EXPECT_EQ(property(i1, u"MinPercentUsed"), u"10");
    EXPECT_EQ(property(i1, u"Comment"), u"it's mine");
    ASSERT_EQ(found.count(u"I2"), 1u);
    EXPECT_EQ(flag(found[u"I2"], u"Unique"), u"0");
    EXPECT_EQ(flag(found[u"I2"], u"Cluster"), u"1");
    EXPECT_EQ(property(found[u"I2"], u"PercentFree"), u"65535") << "PCTFREE -1 read as unsigned";
    // The catalog itself holds -1 for the index made without PCTFREE; the 65535 arises only when
    // those 16 bits are shown as an unsigned property.
    EXPECT_EQ(catalogRows("INDNAME, PCTFREE", "INDEXES", "INDSCHEMA = 'ADM'"), "I1|20\nI2|-1\n");

    // The store's own client shows the index.
    if (backend_ == zqtest::Backend::SQLite)
        EXPECT_NE(sqlite("ADM.db", "SELECT name FROM pragma_index_list('T')").find('\n'), std::string::npos);
    else
        EXPECT_EQ(psql("SELECT count(*) FROM pg_indexes WHERE schemaname = 'adm' AND tablename = 't'"), "2\n");

    // Lower-case keys find it, with and without its schema.
    for (const char16_t* key : {u"adm.i1", u"i1"}) {
        const Call one = getPath(indexPath(key));
        EXPECT_EQ(one.status, S_OK) << narrow(key);
        ASSERT_EQ(one.objects.size(), 1u) << narrow(key);
        EXPECT_EQ(elements(one.objects[0].get(), u"IndexColumn", {u"Name"}), u"C2;C1;C3");
    }
    // An index that isn't there is no error for a lookup: the call succeeds with no object.
    const Call none = getPath(indexPath(u"ADM.NOSUCH"));
    EXPECT_EQ(none.status, S_OK);
    EXPECT_TRUE(none.objects.empty());

    // Forgets the statements of the put, so that the DROP must be the only one recorded.
    recorder.clear();
    const Call dropped = remove(indexPath(u"adm.i1"));
    EXPECT_EQ(dropped.status, S_OK) << narrow(statusOf(dropped, u"Description"));
    EXPECT_EQ(recorder.executed(), (std::vector<std::string>{"DROP INDEX \"ADM\".\"I1\""}));
    EXPECT_EQ(catalogRows("INDNAME", "INDEXES", "INDSCHEMA = 'ADM'"), "I2\n");
    // Delete doesn't look for the index first: the DROP goes to the store, whose refusal is
    // reported with the ODBC call that met it.
    const Call again = remove(indexPath(u"adm.i1"));
    EXPECT_EQ(again.status, WBEM_E_INVALID_OPERATION);
    EXPECT_EQ(statusOf(again, u"Operation"), u"SQLExecDirect");
}

TEST_F(IndexClass, FlagsMissingOrOverlongPropertiesAndBadOrdersRunNothing) {
    const Props good{T(u"Name", u"I3"), T(u"Schema", u"ADM"), T(u"TableName", u"T"), T(u"TableSchema", u"ADM")};
    // Adds to a copy of the good properties, so that each such case differs from a valid index
    // only in what its name says.
    const auto with = [&](Props more) {
        Props p = good;
        p.insert(p.end(), more.begin(), more.end());
        return p;
    };
    // An empty parameter marks the cases refused for their flags, for which only the call's status
    // is compared. Otherwise a missing property is reported as name=(null), an over-long one by
    // its bare name, and a bad order with the value found.
    struct Case {
        const char* what;
        Props props;
        LONG flags;
        HRESULT status;
        std::u16string parameter;
    };
    const Case cases[] = {
        {"update only", with({OA(u"IndexColumn", {column(u"C1", u"A")})}), 1, WBEM_E_NOT_SUPPORTED, u""},
        {"flags 3", with({OA(u"IndexColumn", {column(u"C1", u"A")})}), 3, WBEM_E_INVALID_PARAMETER, u""},
        {"no name", {T(u"TableName", u"T"), OA(u"IndexColumn", {column(u"C1", u"A")})}, 0, WBEM_E_FAILED, u"Name=(null)"},
        {"no table", {T(u"Name", u"I3"), OA(u"IndexColumn", {column(u"C1", u"A")})}, 0, WBEM_E_FAILED,
         u"TableName=(null)"},
        {"no columns", good, 0, WBEM_E_FAILED, u"IndexColumn=(null)"},
        {"a 19-byte name", {T(u"Name", std::u16string(19, u'N')), T(u"TableName", u"T"),
                            OA(u"IndexColumn", {column(u"C1", u"A")})}, 0, WBEM_E_FAILED, u"Name"},
        {"a 129-byte table", {T(u"Name", u"I3"), T(u"TableName", std::u16string(129, u'T')),
                              OA(u"IndexColumn", {column(u"C1", u"A")})}, 0, WBEM_E_FAILED, u"TableName"},
        {"order X", with({OA(u"IndexColumn", {column(u"C1", u"A"), column(u"C2", u"X")})}), 2, WBEM_E_FAILED,
         u"JQZKVT_IndexColumn.ColumnOrder=X"},
        {"no order", with({OA(u"IndexColumn", {object(u"JQZKVT_IndexColumn", {T(u"Name", u"C1")})})}), 2,
         WBEM_E_FAILED, u"JQZKVT_IndexColumn.ColumnOrder=(null)"},
        {"no column name", with({OA(u"IndexColumn", {object(u"JQZKVT_IndexColumn", {T(u"ColumnOrder", u"A")})})}), 2,
         WBEM_E_FAILED, u"JQZKVT_IndexColumn.Name=(null)"},
        {"a 256-byte comment", with({OA(u"IndexColumn", {column(u"C1", u"A")}), T(u"Comment", std::u16string(256, u'c'))}),
         0, WBEM_E_FAILED, u"Comment"},
    };
    // One recorder spans all the cases and is never cleared, so the check after the loop covers a
    // statement run by any of them.
    StatementRecorder recorder;
    for (const Case& c : cases) {
        const Call put = putObject(index(c.props), c.flags);
        EXPECT_EQ(put.status, c.status) << c.what;
        if (!c.parameter.empty()) {
            EXPECT_EQ(statusOf(put, u"Operation"), u"CreateIndex") << c.what;
            EXPECT_EQ(statusOf(put, u"ParameterInfo"), c.parameter) << c.what;
            EXPECT_EQ(statusOf(put, u"StatusCode"), u"87") << c.what;
        }
    }
    EXPECT_TRUE(recorder.executed().empty());
    EXPECT_EQ(catalogRows("INDNAME", "INDEXES", "INDSCHEMA = 'ADM'"), "");
}

TEST_F(IndexClass, IncludeColumnsAloneOrNoColumnsGiveNoKeyListAndTheStoreAnswers) {
    StatementRecorder recorder;
    // Without a key column the statement has no parenthesised key list at all, not an empty one.
    // The provider leaves it to the store to refuse it.
    const Call includes = putObject(index({T(u"Name", u"I4"), T(u"TableName", u"T"), T(u"TableSchema", u"ADM"),
                                           OA(u"IndexColumn", {column(u"C1", u"I"), column(u"C2", u"I")})}),
                                    0);
    // Keeps the index [0] below from reading an empty list.
    ASSERT_FALSE(recorder.executed().empty());
    EXPECT_EQ(recorder.executed()[0], "CREATE INDEX \"I4\" ON \"ADM\".\"T\" INCLUDE (\"C1\",\"C2\")");
    EXPECT_EQ(includes.status, WBEM_E_INVALID_OPERATION) << "no key columns";
    EXPECT_EQ(statusOf(includes, u"Operation"), u"SQLExecDirect");
    recorder.clear();
    // An array with no elements differs from a missing property: the missing one is refused as
    // IndexColumn=(null) before anything runs, this one reaches the store.
    const Call empty = putObject(index({T(u"Name", u"I5"), T(u"TableName", u"T"), OA(u"IndexColumn", {})}), 0);
    EXPECT_EQ(recorder.executed(), (std::vector<std::string>{"CREATE INDEX \"I5\" ON \"T\""}));
    EXPECT_EQ(empty.status, WBEM_E_INVALID_OPERATION);
    // When the store refuses a statement, the status carries the statement's text as its
    // parameter.
    EXPECT_EQ(statusOf(empty, u"ParameterInfo"), u"CREATE INDEX \"I5\" ON \"T\"");
}

TEST_F(IndexClass, ChangeCommentDoublesQuotesAndRunsNothingWithoutAComment) {
    ASSERT_EQ(sql("CREATE INDEX ADM.I6 ON ADM.T (C1)"), 0);
    StatementRecorder recorder;
    // The key in lower case finds the index and appears in upper case in the statement. The quotes
    // of the comment are doubled for the statement only, so the catalog shows the text as it was
    // given.
    const Call changed = method(indexPath(u"adm.i6"), u"ChangeComment", u"JQZKVT_Index", {T(u"Comment", u"a 'quoted' one")});
    EXPECT_EQ(changed.status, S_OK);
    // A method has two results: the status that ends the call, and the StatusCode among the values
    // it returns. Both are checked, since a call can end well and still return an error.
    EXPECT_EQ(changed.returned_(u"StatusCode"), u"0") << narrow(changed.returned_(u"Description"));
    EXPECT_EQ(recorder.executed(), (std::vector<std::string>{"COMMENT ON INDEX \"ADM\".\"I6\" IS 'a ''quoted'' one'"}));
    EXPECT_EQ(catalogRows("REMARKS", "INDEXES", "INDNAME = 'I6'"), "a 'quoted' one\n");
    recorder.clear();
    // A missing comment is taken as nothing to change, not as an empty text that would wipe the
    // present one.
    const Call none = method(indexPath(u"ADM.I6"), u"ChangeComment", u"JQZKVT_Index", {});
    EXPECT_EQ(none.status, S_OK);
    EXPECT_EQ(none.returned_(u"StatusCode"), u"0");
    EXPECT_TRUE(recorder.executed().empty());
    const Call overlong =
        method(indexPath(u"ADM.I6"), u"ChangeComment", u"JQZKVT_Index", {T(u"Comment", std::u16string(300, u'x'))});
    EXPECT_EQ(overlong.returned_(u"ParameterInfo"), u"Comment");
    EXPECT_TRUE(recorder.executed().empty()) << "an over-long comment never wipes the one there";
    EXPECT_EQ(catalogRows("REMARKS", "INDEXES", "INDNAME = 'I6'"), "a 'quoted' one\n");
    const Call other = method(indexPath(u"ADM.I6"), u"Rename", u"JQZKVT_Index", {}, false);
    EXPECT_EQ(other.status, WBEM_E_NOT_SUPPORTED);
    // Without a key there is no index to work on. The status names the provider's entry point,
    // ExecMethodAsync here and GetObjectAsync below, because the path is refused before the
    // class's own work starts.
    const Call keyless = method(u"JQZKVT_Index", u"ChangeComment", u"JQZKVT_Index", {T(u"Comment", u"x")});
    EXPECT_EQ(keyless.status, WBEM_E_FAILED);
    EXPECT_EQ(statusOf(keyless, u"Operation"), u"ExecMethodAsync");
    const Call getKeyless = getPath(u"JQZKVT_Index");
    EXPECT_EQ(getKeyless.status, WBEM_E_FAILED);
    EXPECT_EQ(statusOf(getKeyless, u"Operation"), u"GetObjectAsync");
    EXPECT_EQ(remove(u"JQZKVT_Index").status, WBEM_E_FAILED);
}

// The column reader's statement stays prepared between the indexes of an
// enumeration and between enumerations: an index dropped and made again
// with other columns, and one made meanwhile, show their columns as they
// are now, in every order of lookups and lists.
TEST_F(IndexClass, ColumnsFollowIndexesMadeAndDroppedBetweenListsAndLookups) {
    ASSERT_EQ(sql("CREATE INDEX ADM.I7 ON ADM.T (C1)"), 0);
    // Reads the columns through a list, where looked below uses a lookup, so the tests can
    // alternate between the two ways. "(none)" means that the index itself is absent.
    const auto columnsOf = [&](const char16_t* name) {
        const Call all = enumerate(u"JQZKVT_Index");
        EXPECT_EQ(all.status, S_OK) << narrow(statusOf(all, u"Description"));
        auto found = byName(all);
        return found.count(name) ? elements(found[name], u"IndexColumn", {u"Name", u"ColumnOrder"}) : u"(none)";
    };
    const auto looked = [&](const char16_t* key) {
        const Call one = getPath(indexPath(key));
        EXPECT_EQ(one.status, S_OK) << narrow(key);
        return one.objects.size() == 1 ? elements(one.objects[0].get(), u"IndexColumn", {u"Name"}) : u"(none)";
    };
    // Both ways are used once before the index changes, so that a statement or columns kept from
    // here would show up as old results below.
    EXPECT_EQ(columnsOf(u"I7"), u"C1 A");
    EXPECT_EQ(looked(u"ADM.I7"), u"C1");
    ASSERT_EQ(sql("DROP INDEX ADM.I7"), 0);
    // The same name with other columns: anything remembered under the name ADM.I7 would still
    // answer C1.
    ASSERT_EQ(sql("CREATE INDEX ADM.I7 ON ADM.T (C3 DESC, C2)"), 0);
    ASSERT_EQ(sql("CREATE INDEX ADM.I8 ON ADM.T (C4)"), 0);
    EXPECT_EQ(looked(u"ADM.I7"), u"C3;C2");
    EXPECT_EQ(columnsOf(u"I7"), u"C3 D;C2 A");
    EXPECT_EQ(columnsOf(u"I8"), u"C4 A");
    // The same lookup three times in a row: each has to start again at the first column, whatever
    // the one before left of the statement.
    for (int round = 0; round < 3; ++round) EXPECT_EQ(looked(u"adm.i8"), u"C4") << round;
    ASSERT_EQ(sql("DROP INDEX ADM.I8"), 0);
    EXPECT_EQ(columnsOf(u"I8"), u"(none)");
    EXPECT_EQ(columnsOf(u"I7"), u"C3 D;C2 A");
}

// A list reads the columns of all its indexes with one statement, not one
// per index; a lookup reads its own index's.
TEST_F(IndexClass, AListReadsTheColumnsOfEveryIndexInOneBlock) {
    for (const char* made : {"CREATE INDEX ADM.I1 ON ADM.T (C1)", "CREATE INDEX ADM.I2 ON ADM.T (C2 DESC, C3)",
                             "CREATE INDEX ADM.I3 ON ADM.T (C4, C1 DESC)"})
        ASSERT_EQ(sql(made), 0) << made;
    // Picks out the statements that read the column catalog. texts() also names the ODBC call in
    // front of each, which separates a statement run at once from a prepared one.
    const auto columnStatements = [](const StatementRecorder& r) {
        std::vector<std::string> out;
        for (const std::string& t : r.texts())
            if (t.find("INDEXCOLUSE") != std::string::npos) out.push_back(t);
        return out;
    };
    StatementRecorder recorder;
    const Call all = enumerate(u"JQZKVT_Index");
    ASSERT_EQ(all.status, S_OK) << narrow(statusOf(all, u"Description"));
    auto found = byName(all);
    const std::pair<const char16_t*, const char16_t*> expected[] = {
        {u"I1", u"C1 A"}, {u"I2", u"C2 D;C3 A"}, {u"I3", u"C4 A;C1 D"}};
    for (const auto& [name, columns] : expected) {
        ASSERT_EQ(found.count(name), 1u) << narrow(name);
        EXPECT_EQ(elements(found[name], u"IndexColumn", {u"Name", u"ColumnOrder"}), columns) << narrow(name);
    }
    // The rows are sorted by schema and index name and then by position, so the columns of each
    // index stand together and in their order.
    EXPECT_EQ(columnStatements(recorder),
              (std::vector<std::string>{"SQLExecDirect: SELECT INDSCHEMA,INDNAME,COLNAME,COLORDER FROM "
                                        "SYSCAT.INDEXCOLUSE ORDER BY INDSCHEMA,INDNAME,COLSEQ"}));
    recorder.clear();
    const Call one = getPath(indexPath(u"ADM.I2"));
    ASSERT_EQ(one.objects.size(), 1u);
    EXPECT_EQ(elements(one.objects[0].get(), u"IndexColumn", {u"Name"}), u"C2;C3");
    // A lookup has its own statement, with the name and schema as parameters, and so reads only
    // the columns of the index asked for.
    EXPECT_EQ(columnStatements(recorder),
              (std::vector<std::string>{"SQLPrepare: SELECT COLNAME,COLORDER FROM SYSCAT.INDEXCOLUSE WHERE INDNAME = ? "
                                        "AND INDSCHEMA = ? ORDER BY COLSEQ"}));
}

// The block serves the column requests that follow a list's request 17
// with no other request between, as the catalog was when it was read: an
// index made since on another connection is read on its own; after any
// other request of the connection its indexes' columns are read as they
// are now.
TEST_F(IndexClass, TheColumnBlockServesOnlyTheListThatReadIt) {
    ASSERT_EQ(sql("CREATE INDEX ADM.I1 ON ADM.T (C1)"), 0);
    ASSERT_EQ(sql("CREATE INDEX ADM.I2 ON ADM.T (C2)"), 0);
    constexpr int16_t kStatementHandle = 3;  // SQL_HANDLE_STMT
    // Sends one request straight to the connection, without the provider's classes, so the test
    // decides exactly which requests follow each other.
    const auto request = [&](int32_t code, void* data) {
        wmiImpersonation impersonation;  // as the client whose connection it is
        struct sqlca ca {};
        wmiErrorRecord err{};
        const int16_t rc = DB_SendRequest(code, data, &ca, &err);
        EXPECT_FALSE(wmiHoldsError(err)) << code << ": " << err.text;
        // Only after the message has been used: the reset releases what the record holds.
        wmiResetErrorRecord(err);
        return rc;
    };
    const auto columnsOf = [&](const char* name) {
        // The rows of the statement arrive in this structure: the later fetches get only the
        // statement handle, yet the next column is read from q. It must therefore stay in place
        // until the handle is freed.
        wmiIndexColumnRequest q{};
        q.indexName = name;
        q.indexSchema = "ADM";
        std::string out;
        // The first request runs the query and brings the first column, request 8 brings each next
        // one, and any result but 0 ends the loop.
        for (int16_t rc = request(kIndexColumnsRequest, &q); rc == 0; rc = request(8, q.statement)) {
            out += (out.empty() ? "" : ";") + std::string(q.colname) + " " + q.colorder;
            // Clears the column fields before the next fetch while keeping the key and the
            // statement handle, without which the loop could not go on.
            q = {q.indexName, q.indexSchema, {}, {}, {}, q.statement};
        }
        wmiFreeHandleRequest free{kStatementHandle, q.statement};
        EXPECT_EQ(request(9, &free), 0) << name;
        return out;
    };
    wmiIndexRequest list{};
    ASSERT_EQ(request(kIndexesRequest, &list), 0);
    wmiFreeHandleRequest freeList{kStatementHandle, list.statement};
    // The list is freed without fetching a row. Freeing a handle does not end the block, as I2
    // below is still answered from it.
    ASSERT_EQ(request(9, &freeList), 0);
    EXPECT_EQ(columnsOf("I1"), "C1 A");
    // runOnce works on another connection, so the provider's connection sees no request in
    // between. I2 now has C3 in the catalog while the block still says C2.
    for (const char* other : {"DROP INDEX ADM.I2", "CREATE INDEX ADM.I2 ON ADM.T (C3)", "CREATE INDEX ADM.I3 ON ADM.T (C4)"})
        ASSERT_EQ(runOnce("SAMPLE", other), 0) << other;
    // Reading I3 on its own doesn't discard the block either, which the old columns of I2 on the
    // next line show.
    EXPECT_EQ(columnsOf("I3"), "C4 A") << "not in the block: read on its own";
    EXPECT_EQ(columnsOf("I2"), "C2 A") << "the block's";
    // This statement goes over the provider's own connection and ends the block, although it
    // changes no column. I2 is then read from the catalog and shows C3.
    ASSERT_EQ(sql("COMMENT ON INDEX ADM.I1 IS 'another request'"), 0);
    EXPECT_EQ(columnsOf("I2"), "C3 A");
    EXPECT_EQ(columnsOf("I1"), "C1 A");
}

}  // namespace
