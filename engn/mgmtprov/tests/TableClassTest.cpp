// The table class over SAMPLE, a store database of the back end that
// ZQ_TEST_DB chooses, on the provider's connection: Create in its forms
// (the store makes the table and its SYSCAT rows; the typed, summary and
// DATALINK forms get the store's refusal), the list with its column names,
// the lookup by a key in the client's letters, the update from the
// context, the other methods and drop; hostile names run nothing; the
// statements as the CLI's recorder saw them and the tables as the store's
// own client shows them.
#include "DatabaseClassTesting.h"
#include "StatementRecorder.h"
#include "TableTesting.h"

namespace {

using namespace mgmtprovtest;

// Schema and table share the one Name key, joined by a full stop, as in ADM.T1.
std::u16string tablePath(const std::u16string& name) { return u"JQZKVT_Table.Name=\"" + name + u"\""; }

// Runs each test on a connection to SAMPLE and wraps the provider's calls, so that a test reads as
// a request and its outcome. It can also ask the store's own client, which checks a table without
// going through the provider.
class TableClass : public DatabaseClassTest {
protected:
    void SetUp() override {
        DatabaseClassTest::SetUp();
        connectSample();
    }
    // The path is the class name for Create and an instance path for the other methods; in stays
    // null for a method called without parameters.
    Call method(const std::u16string& path, const std::u16string& name, IWbemClassObject* in = nullptr) {
        return callOn([&](IWbemObjectSink* s) {
            return provider_->ExecMethodAsync(Text(path), Text(name), 0, nullptr, in, s);
        });
    }
    Obj parameters(const char16_t* name, const Props& props) {
        // The name has to be spelled as the class declares it, since the signature is fetched with
        // it; the name given to method() may differ in case.
        Obj in = share(inParameters(ns_.get(), u"JQZKVT_Table", name));
        putProps(in.get(), props);
        return in;
    }
    // The parameter object is a temporary that lives until the whole expression ends, and so for
    // as long as the call runs.
    Call create(const Props& props) { return method(u"JQZKVT_Table", u"Create", parameters(u"Create", props).get()); }
    // Takes the column's own properties in more, such as Length or BitData, and the clauses such
    // as Nullable or Generated apart in options.
    Obj column(const char16_t* name, const char16_t* type, const Props& more = {}, const Props& options = {}) {
        Props p{T(u"Name", name), T(u"TypeName", type)};
        p.insert(p.end(), more.begin(), more.end());
        return columnOf(ns_.get(), p, options);
    }
    Obj object(const char16_t* className, const Props& props) { return objectOf(ns_.get(), className, props); }
    Call enumerate() {
        return callOn([&](IWbemObjectSink* s) {
            return provider_->CreateInstanceEnumAsync(Text(u"JQZKVT_Table"), 0, nullptr, s);
        });
    }
    Call putTable(const std::u16string& name, LONG flags, IWbemContext* context) {
        return put(u"JQZKVT_Table", name, flags, context);
    }
    // The T1 of ADM with four columns of the column form's clauses.
    void createT1() {
        // The assertions below end this helper and not the calling test, so after a failed Create
        // the test goes on and fails at its own checks.
        const Call made = create(
            {T(u"Name", u"T1"), T(u"Schema", u"ADM"),
             OA(u"ColumnDefinition",
                {column(u"C1", u"INTEGER", {}, {T(u"Nullable", u"N"), T(u"DefaultValue", u"0")}),
                 column(u"C2", u"VARCHAR", {N(u"Length", 20)}),
                 column(u"C3", u"CHAR", {N(u"Length", 8), U8(u"BitData", 1)}),
                 column(u"C4", u"CLOB", {N(u"Length", 2), T(u"LOBUnit", u"M")}, {T(u"Logged", u"N"), T(u"Compact", u"Y")})}),
             O(u"Options", object(u"JQZKVT_TableOptions",
                                  {T(u"TableSpaceName", u"USERSPACE1"), T(u"IndexTableSpace", u"USERSPACE1"),
                                   T(u"LongDataTableSpace", u"USERSPACE1"), T(u"DataCapture", u"Y"),
                                   F(u"NotLoggedInitially", true)}))});
        ASSERT_EQ(made.status, S_OK);
        ASSERT_EQ(made.returned_(u"StatusCode"), u"0") << narrow(made.returned_(u"Description"));
    }
    // The store's own client: a table's columns in order.
    std::string storeColumns(const std::string& table) {
        // The counter gives each program run a name of its own in the scratch folder.
        zqtest::ProgramRun program(scratch_, "columns" + std::to_string(++runs_));
        // On SQLite the schema is a file of its own, ADM.db, somewhere below the database folder.
        // If no such file exists the result is empty, which a comparison with column names will
        // show.
        if (backend_ == zqtest::Backend::SQLite) {
            std::string all;
            for (const auto& file : fs::recursive_directory_iterator(install_.layout().databaseFolder(0, 1)))
                if (file.path().filename() == "ADM.db")
                    all += program
                               .run({"/usr/bin/sqlite3", file.path().string(),
                                     "SELECT name FROM pragma_table_info('" + table + "') ORDER BY cid"},
                                    {}, "")
                               .out;
            return all;
        }
        const zqtest::PostgresServer server = zqtest::postgresServer();
        // The store's database is named after the instance, in lower case: an instance KVTT gives
        // kvt_kvtt_sample.
        std::string name = "kvt_" + install_.layout().name() + "_sample";
        // tolower is defined for unsigned char values, so a negative char must be converted first.
        for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
        // PostgreSQL has these names in lower case. The table name is lowered for the search and
        // the columns are raised again in the query, so both back ends give the same text.
        std::string lower = table;
        for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
        return program
            .run({"/usr/bin/psql", "-h", server.host, "-p", server.port, "-U", server.user, "-d", name, "-At", "-c",
                  "SELECT upper(column_name) FROM information_schema.columns WHERE table_schema = 'adm' AND table_name "
                  "= '" + lower + "' ORDER BY ordinal_position"},
                 {{"PGPASSWORD", server.password}}, "")
            .out;
    }
};

// Follows tables from Create to the list and the lookup, and checks the result at four levels: the
// statement sent, the store's own columns, the catalog rows and the provider's objects.
TEST_F(TableClass, CreateMakesTheTableWhichTheListAndTheLookupShowWithItsColumns) {
    StatementRecorder recorder;
    createT1();
    // back() on an empty list is undefined, so the test has to stop here if nothing was recorded.
    ASSERT_FALSE(recorder.executed().empty());
    // Each clause comes from one property: Nullable N gives NOT NULL, BitData 1 gives FOR BIT
    // DATA, Length 2 with LOBUnit M gives CLOB(2M), Logged N gives NOT LOGGED and Compact Y gives
    // COMPACT. The options object supplies everything after the closing bracket.
    EXPECT_EQ(recorder.executed().back(),
              "CREATE TABLE ADM.T1 ( C1 INTEGER NOT NULL WITH DEFAULT 0, C2 VARCHAR(20), C3 CHAR(8) FOR BIT DATA, C4 "
              "CLOB(2M) NOT LOGGED COMPACT ) DATA CAPTURE CHANGES IN USERSPACE1 INDEX IN USERSPACE1 LONG IN USERSPACE1 "
              "NOT LOGGED INITIALLY");
    EXPECT_EQ(storeColumns("T1"), "C1\nC2\nC3\nC4\n");
    // The catalog holds the CLOB's length in bytes: 2M is 2 * 1024 * 1024 = 2097152. The fifth
    // value is 1 for a code page of 0, which the bit data column C3 has and the character columns
    // C2 and C4 do not.
    EXPECT_EQ(catalogRows("COLNAME, TYPENAME, LENGTH, NULLS, CASE WHEN CODEPAGE = 0 THEN 1 ELSE 0 END, trim(LOGGED), "
                          "trim(COMPACT)",
                          "COLUMNS", "TABSCHEMA = 'ADM' AND TABNAME = 'T1'"),
              "C1|INTEGER|4|N|1||\nC2|VARCHAR|20|Y|0||\nC3|CHAR|8|Y|1||\nC4|CLOB|2097152|Y|0|N|Y\n");
    EXPECT_EQ(catalogRows("TYPE, COLCOUNT, DATACAPTURE, LOG_ATTRIBUTE", "TABLES", "TABSCHEMA = 'ADM' AND TABNAME = 'T1'"),
              "T|4|Y|1\n");
    // An identity column: SQLite counts only a single INTEGER key itself,
    // which a column definition cannot declare, so that store refuses it.
    const Call identity = create(
        {T(u"Name", u"T2"), T(u"Schema", u"ADM"),
         OA(u"ColumnDefinition", {column(u"ID", u"INTEGER", {}, {T(u"Generated", u"D"), T(u"Identity", u"Y"),
                                                                N(u"IdentitySeed", 1), N(u"IdentityIncrement", 1)}),
                                  column(u"X", u"INTEGER")})});
    // Checked before the back ends part ways: the same statement is sent to both, even to the one
    // that refuses it. NO CACHE appears although no cache property was given.
    EXPECT_EQ(recorder.executed().back(),
              "CREATE TABLE ADM.T2 ( ID INTEGER GENERATED BY DEFAULT AS IDENTITY ( START WITH 1, INCREMENT BY 1, NO "
              "CACHE ), X INTEGER )");
    if (backend_ == zqtest::Backend::SQLite) {
        EXPECT_EQ(identity.returned_(u"StatusCode"), u"-270");
    } else {
        EXPECT_EQ(identity.returned_(u"StatusCode"), u"0") << narrow(identity.returned_(u"Description"));
        EXPECT_EQ(catalogRows("COLNAME, IDENTITY, trim(GENERATED)", "COLUMNS", "TABSCHEMA = 'ADM' AND TABNAME = 'T2'"),
                  "ID|Y|D\nX|N|\n");
        // T2 exists on this back end alone and is dropped again, so the list further down is the
        // same for both.
        ASSERT_EQ(callOn([&](IWbemObjectSink* s) {
                      return provider_->DeleteInstanceAsync(Text(tablePath(u"ADM.T2")), 0, nullptr, s);
                  }).status,
                  S_OK);
    }
    // Made after T1 but first by name, so the list can show that it is sorted and not in the order
    // of creation.
    ASSERT_EQ(create({T(u"Name", u"A0"), T(u"Schema", u"ADM"), OA(u"ColumnDefinition", {column(u"X", u"INTEGER")})})
                  .returned_(u"StatusCode"),
              u"0");

    const Call all = enumerate();
    ASSERT_EQ(all.status, S_OK) << narrow(statusOf(all, u"Description"));
    EXPECT_TRUE(all.violations.empty());
    std::vector<std::u16string> names;
    // Borrowed from the list's objects and valid for as long as all is.
    IWbemClassObject* t1 = nullptr;
    for (const auto& o : all.objects) {
        // Tables of other schemas may be listed as well; they play no part in the comparison.
        if (property(o.get(), u"Schema") != u"ADM") continue;
        names.push_back(property(o.get(), u"Name"));
        if (names.back() == u"T1") t1 = o.get();
    }
    EXPECT_EQ(names, (std::vector<std::u16string>{u"A0", u"T1"})) << "tables only, by name";
    ASSERT_NE(t1, nullptr);
    std::vector<std::u16string> columns = texts(t1, u"ColumnName");
    // The names are sorted before they are compared, so the test does not depend on the order in
    // which the columns are delivered.
    std::sort(columns.begin(), columns.end());
    EXPECT_EQ(columns, (std::vector<std::u16string>{u"C1", u"C2", u"C3", u"C4"}));
    EXPECT_EQ(property(t1, u"ColumnCount"), u"4");
    EXPECT_EQ(property(t1, u"Type"), u"T");
    EXPECT_EQ(property(t1, u"TableSpaceName"), u"USERSPACE1");
    EXPECT_EQ(property(t1, u"DataCapture"), u"Y");
    EXPECT_EQ(property(t1, u"Comment"), u"<null>");

    const Call found = get(provider_.get(), tablePath(u"adm.t1"));
    ASSERT_EQ(found.objects.size(), 1u);
    EXPECT_EQ(property(found.objects[0].get(), u"Name"), u"adm.t1") << "the key as the client wrote it";
    // Schema has the store's upper case, although the key was written as adm.t1.
    EXPECT_EQ(property(found.objects[0].get(), u"Schema"), u"ADM");
    EXPECT_EQ(texts(found.objects[0].get(), u"ColumnName").size(), 4u);
    const Call none = get(provider_.get(), tablePath(u"ADM.NOSUCH"));
    // A table that does not exist is an empty result with S_OK, not an error.
    EXPECT_EQ(none.status, S_OK);
    EXPECT_TRUE(none.objects.empty());
    // A key of three parts is no schema and name, and it finds nothing.
    EXPECT_TRUE(get(provider_.get(), tablePath(u"A.B.C")).objects.empty());
}

// One table goes through the whole test: altered, commented, emptied, renamed to T9 and dropped.
// Later steps need the earlier ones; from the rename on, the path is ADM.T9.
TEST_F(TableClass, PutAltersFromTheContextAndTheMethodsRenameCommentAndDrop) {
    createT1();
    StatementRecorder recorder;
    // The context is built from the addresses of these values, so they are named variables that
    // outlive the calls.
    const Value ten = Value::i4(10), yes = Value::text(u"Y"), c = Value::text(u"C"), none = Value::text(u"N");
    // Flag 1 is update only. What to change is in the context: the object names the table, and
    // PercentFree = 10 becomes PCTFREE 10.
    const Call altered = putTable(u"ADM.T1", 1, contextOf({{u"PercentFree", &ten}}).get());
    EXPECT_EQ(altered.status, S_OK) << narrow(statusOf(altered, u"Description"));
    EXPECT_EQ(recorder.executed().back(), "ALTER TABLE ADM.T1 PCTFREE 10");
    // Several names in one context become one ALTER TABLE with a clause for each.
    const Call more = putTable(u"ADM.T1", 1,
                               contextOf({{u"AppendMode", &yes}, {u"Volatile", &c}, {u"DataCapture", &none}}).get());
    EXPECT_EQ(more.status, S_OK) << narrow(statusOf(more, u"Description"));
    EXPECT_EQ(recorder.executed().back(), "ALTER TABLE ADM.T1 APPEND ON VOLATILE CARDINALITY DATA CAPTURE NONE");
    // The 10 is from the first update: the second did not mention PercentFree and left it alone.
    EXPECT_EQ(catalogRows("PCTFREE, APPEND_MODE, VOLATILE, DATACAPTURE", "TABLES", "TABSCHEMA = 'ADM' AND TABNAME = 'T1'"),
              "10|Y|C|N\n");
    // Emptied here so that the check after the flag loops covers the unknown context name and the
    // refused flags together.
    recorder.clear();
    const Call foo = putTable(u"ADM.T1", 1, contextOf({{u"Foo", &ten}}).get());
    EXPECT_EQ(foo.status, WBEM_E_FAILED);
    EXPECT_EQ(statusOf(foo, u"Operation"), u"AlterTable");
    // A context name the class does not know fails the whole update and is itself reported as the
    // parameter.
    EXPECT_EQ(statusOf(foo, u"ParameterInfo"), u"Foo");
    // 0 and 2 would allow or demand a new table, which Put does not make here; that is left to the
    // Create method.
    for (LONG flags : {0, 2}) EXPECT_EQ(putTable(u"ADM.T1", flags, nullptr).status, WBEM_E_NOT_SUPPORTED) << flags;
    // Update only together with create only (3) and update only with a further bit (0x81) are
    // refused as wrong parameters, unlike the flags above, which are valid but not supported.
    for (LONG flags : {3, 1 | 0x80}) EXPECT_EQ(putTable(u"ADM.T1", flags, nullptr).status, WBEM_E_INVALID_PARAMETER);
    EXPECT_TRUE(recorder.executed().empty());

    // The method is called in lower case and still found. The comment's quote is doubled in the
    // statement and single again in the catalog.
    const Call commented =
        method(tablePath(u"ADM.T1"), u"changecomment", parameters(u"ChangeComment", {T(u"Comment", u"It's fine")}).get());
    EXPECT_EQ(commented.returned_(u"StatusCode"), u"0") << narrow(commented.returned_(u"Description"));
    EXPECT_EQ(recorder.executed().back(), "COMMENT ON TABLE ADM.T1 IS 'It''s fine'");
    EXPECT_EQ(catalogRows("REMARKS", "TABLES", "TABSCHEMA = 'ADM' AND TABNAME = 'T1'"), "It's fine\n");
    const Call emptied = method(tablePath(u"ADM.T1"), u"ActivateNotLoggedInitially",
                                parameters(u"ActivateNotLoggedInitially", {F(u"WithEmptyTable", true)}).get());
    EXPECT_EQ(emptied.returned_(u"StatusCode"), u"0") << narrow(emptied.returned_(u"Description"));
    EXPECT_EQ(recorder.executed().back(), "ALTER TABLE ADM.T1 ACTIVATE NOT LOGGED INITIALLY WITH EMPTY TABLE");
    // Without a new name nothing is renamed, so the next call can still use ADM.T1.
    const Call noName = method(tablePath(u"ADM.T1"), u"Rename", parameters(u"Rename", {}).get());
    EXPECT_EQ(noName.returned_(u"ParameterInfo"), u"Name=(null)");
    const Call renamed = method(tablePath(u"ADM.T1"), u"rename", parameters(u"Rename", {T(u"Name", u"T9")}).get());
    EXPECT_EQ(renamed.returned_(u"StatusCode"), u"0") << narrow(renamed.returned_(u"Description"));
    // The new name stands without a schema, as the table stays in the one it has: ADM.T1 becomes
    // ADM.T9.
    EXPECT_EQ(recorder.executed().back(), "RENAME TABLE ADM.T1 TO T9");
    // Seen from the store's own client, the columns have moved to the new name unchanged.
    EXPECT_EQ(storeColumns("T9"), "C1\nC2\nC3\nC4\n");
    // Refused in the call's status itself, where a method that ran gives its code in ReturnValue.
    // An unsupported method and an unknown one get the same answer.
    EXPECT_EQ(method(tablePath(u"ADM.T9"), u"Truncate").status, WBEM_E_NOT_SUPPORTED);
    EXPECT_EQ(method(tablePath(u"ADM.T9"), u"Reorganise").status, WBEM_E_NOT_SUPPORTED);

    const Call emptyKey = callOn([&](IWbemObjectSink* s) {
        return provider_->DeleteInstanceAsync(Text(u"JQZKVT_Table.Name=\"\""), 0, nullptr, s);
    });
    // With an empty key the failure is reported by the call that took the path, and ParameterInfo
    // repeats the whole path instead of naming a property.
    EXPECT_EQ(statusOf(emptyKey, u"Operation"), u"DeleteInstanceAsync");
    EXPECT_EQ(statusOf(emptyKey, u"ParameterInfo"), u"JQZKVT_Table.Name=\"\"");
    const Call dropped = callOn([&](IWbemObjectSink* s) {
        return provider_->DeleteInstanceAsync(Text(tablePath(u"ADM.T9")), 0, nullptr, s);
    });
    EXPECT_EQ(dropped.status, S_OK) << narrow(statusOf(dropped, u"Description"));
    EXPECT_EQ(recorder.executed().back(), "DROP TABLE ADM.T9");
    // T9 was the last table of the schema, so nothing may be left.
    EXPECT_EQ(catalogRows("TABNAME", "TABLES", "TABSCHEMA = 'ADM'"), "");
}

TEST_F(TableClass, TheTypedAndSummaryFormsGetTheStoresRefusalAndHostileNamesRunNothing) {
    // T0 has two uses: the summary table's query reads it, and the hostile names further down try
    // to drop it. It is made before the recorder starts, so that the statement count below is
    // exact.
    ASSERT_EQ(create({T(u"Name", u"T0"), T(u"Schema", u"ADM"),
                      OA(u"ColumnDefinition", {column(u"C1", u"INTEGER"), column(u"C2", u"INTEGER")})})
                  .returned_(u"StatusCode"),
              u"0");
    StatementRecorder recorder;
    const Props refused[] = {
        {T(u"Name", u"T2"), T(u"Schema", u"ADM"),
         O(u"TypedTableSetting", object(u"JQZKVT_TypedTableSetting", {T(u"TypedName", u"EMP_T"), T(u"HierarchyName", u"H1")}))},
        {T(u"Name", u"S1"), T(u"Schema", u"ADM"),
         O(u"SummaryTableSetting",
           object(u"JQZKVT_SummaryTableSetting", {T(u"FullSelect", u"SELECT C1, C2 FROM ADM.T0"), T(u"RefreshMode", u"D")}))},
    };
    for (const Props& p : refused) {
        const Call c = create(p);
        // The method call itself succeeds; the store's refusal arrives as a code in ReturnValue.
        EXPECT_EQ(c.status, S_OK);
        const std::u16string code = c.returned_(u"StatusCode");
        EXPECT_NE(code, u"0") << narrow(c.returned_(u"Description"));
        // 87 is the provider's answer to a parameter it rejects before any statement runs. Any
        // other code but 0 shows that the statement got as far as the store.
        EXPECT_NE(code, u"87") << "the store's refusal, not a parameter error";
    }
    // The size is asserted first because the next checks index the list.
    ASSERT_EQ(recorder.executed().size(), 2u);
    EXPECT_EQ(recorder.executed()[0], "CREATE TABLE ADM.T2 OF EMP_T HIERARCHY H1");
    EXPECT_EQ(recorder.executed()[1],
              "CREATE SUMMARY TABLE ADM.S1 AS (SELECT C1, C2 FROM ADM.T0) DATA INITIALLY DEFERRED REFRESH DEFERRED");
    // The DATALINK clause reaches the store exactly; whatever it answers is
    // the store's own, never a parameter error.
    const Call link = create({T(u"Name", u"D1"), T(u"Schema", u"ADM"),
                              OA(u"ColumnDefinition", {column(u"L", u"DATALINK", {N(u"Length", 200)},
                                                              {T(u"LinkType", u"U"), T(u"FileLinkControl", u"N")})})});
    // LinkType U becomes LINKTYPE URL and FileLinkControl N becomes NO LINK CONTROL.
    EXPECT_EQ(recorder.executed().back(), "CREATE TABLE ADM.D1 ( L DATALINK(200) LINKTYPE URL NO LINK CONTROL )");
    EXPECT_NE(link.returned_(u"StatusCode"), u"87");
    // A store that accepts the column leaves D1 behind; it is dropped so that the catalog check
    // below finds T0 alone.
    if (link.returned_(u"StatusCode") == u"0") {
        ASSERT_EQ(callOn([&](IWbemObjectSink* s) {
                      return provider_->DeleteInstanceAsync(Text(tablePath(u"ADM.D1")), 0, nullptr, s);
                  }).status,
                  S_OK);
    }
    recorder.clear();
    // Each case puts SQL text in a different place: the table's name, its schema, a column's name,
    // a column's type and the table to copy from. All of them go into the statement undelimited,
    // so each has to be checked.
    const Props hostile[] = {
        {T(u"Name", u"T3 (X INT); DROP TABLE ADM.T0 --"), OA(u"ColumnDefinition", {column(u"C1", u"INTEGER")})},
        {T(u"Name", u"T3"), T(u"Schema", u"ADM; DROP"), OA(u"ColumnDefinition", {column(u"C1", u"INTEGER")})},
        {T(u"Name", u"T3"), OA(u"ColumnDefinition", {column(u"C1 INT) --", u"INTEGER")})},
        {T(u"Name", u"T3"), OA(u"ColumnDefinition", {column(u"C1", u"INT); DROP TABLE ADM.T0 --")})},
        {T(u"Name", u"T3"), T(u"LikeTableName", u"ADM.T0 WITH DATA")},
    };
    for (const Props& p : hostile) {
        const Call c = create(p);
        EXPECT_EQ(c.returned_(u"StatusCode"), u"87");
    }
    // The message after the check is evaluated only when the check fails, and then the list is not
    // empty, so front() is valid.
    EXPECT_TRUE(recorder.executed().empty()) << recorder.executed().front();
    const Call drop = callOn([&](IWbemObjectSink* s) {
        return provider_->DeleteInstanceAsync(Text(tablePath(u"ADM.T0; DROP TABLE X")), 0, nullptr, s);
    });
    // Deletion checks the name as well: the text after the semicolon makes the key invalid, and
    // Name is reported in place of a DROP.
    EXPECT_EQ(statusOf(drop, u"ParameterInfo"), u"Name");
    EXPECT_TRUE(recorder.executed().empty());
    // T0 is still there and no T3 was made, which the store confirms independently of the
    // recorder.
    EXPECT_EQ(catalogRows("TABNAME", "TABLES", "TABSCHEMA = 'ADM'"), "T0\n");
    // A delimited name is one name, kept as it is written.
    const Call delimited = create({T(u"Name", u"\"my t\"\"1\""), T(u"Schema", u"ADM"), OA(u"ColumnDefinition", {column(u"C1", u"INTEGER")})});
    EXPECT_EQ(delimited.returned_(u"StatusCode"), u"0") << narrow(delimited.returned_(u"Description"));
    // The outer quotes are dropped and the doubled one becomes single: "my t""1" is stored as my
    // t"1, with its blank and its lower case.
    EXPECT_EQ(catalogRows("TABNAME", "TABLES", "TABSCHEMA = 'ADM'"), "T0\nmy t\"1\n");
}

// Each command is a process of its own, so the provider starts there without a connection. A
// well-formed request therefore ends with -1024 and a malformed one with its parameter error,
// which shows that parameters are checked first.
TEST_F(TableClass, AnotherProcessThroughKvtwmicReadsTheInstanceSyntaxAndHasNoConnection) {
    // The table and column classes through the real client in a process of its own.
    const auto run = [&](const std::vector<std::string>& args) {
        // The program comes first in the argument list and the command's own arguments follow
        // unchanged, each as one element, so quotes and braces need no shell escaping.
        std::vector<std::string> argv{KVTWMIC};
        argv.insert(argv.end(), args.begin(), args.end());
        return zqtest::ProgramRun(scratch_, "kvtwmic" + std::to_string(++runs_))
            .run(argv, {{"KVT_WBEM_SCHEMA", MGMTPROV_SCHEMA}}, "");
    };
    // The later commands need the provider registered, so the test stops if this fails.
    ASSERT_EQ(run({"register", MGMTPROV_LIBRARY}).status, 0);
    // Two embedded column objects in the client's text syntax, the first with an options object
    // inside it. That the request gets as far as -1024 shows that the nesting was read.
    const std::string columns =
        "ColumnDefinition={ instance of JQZKVT_Column { Name = \"C1\"; TypeName = \"INTEGER\"; ColumnOptions = instance "
        "of JQZKVT_ColumnOptions { Nullable = \"N\"; }; }, instance of JQZKVT_Column { Name = \"C2\"; TypeName = "
        "\"VARCHAR\"; Length = 10; } }";
    const zqtest::ProgramEnd made = run({"exec", "JQZKVT_Table", "Create", "Name=T1", "Schema=ADM", columns});
    EXPECT_NE(made.out.find("ExtendedStatus.StatusCode -1024"), std::string::npos) << made.out << made.err;
    // VARCHAR without a length counts as length 0 and is refused before a connection is needed, so
    // ParameterInfo is set where the valid request got -1024.
    const zqtest::ProgramEnd bad = run({"exec", "JQZKVT_Table", "Create", "Name=T1", "Schema=ADM",
                                        "ColumnDefinition={ instance of JQZKVT_Column { Name = \"C1\"; TypeName = "
                                        "\"VARCHAR\"; } }"});
    EXPECT_NE(bad.out.find("ExtendedStatus.ParameterInfo TypeName=VARCHAR, Length=0"), std::string::npos) << bad.out;
    const zqtest::ProgramEnd listed = run({"enum", "JQZKVT_Table"});
    EXPECT_NE(listed.out.find("ExtendedStatus.StatusCode -1024"), std::string::npos) << listed.out << listed.err;
    // The command-line form of the update in the tests above: flag 1, with the change in the
    // context.
    const zqtest::ProgramEnd alter = run({"put", "--flags", "1", "--ctx", "PercentFree=10", "JQZKVT_Table.Name=\"ADM.T1\""});
    EXPECT_NE(alter.out.find("-1024"), std::string::npos) << alter.out << alter.err;
    // A column has two keys, its own name and the table's; both are given in the path.
    const zqtest::ProgramEnd column = run({"get", "JQZKVT_Column.Name=\"C1\",TableName=\"T1\""});
    EXPECT_NE(column.out.find("ExtendedStatus.StatusCode -1024"), std::string::npos) << column.out << column.err;
    const zqtest::ProgramEnd added = run({"put", "--flags", "0", "JQZKVT_Column", "Name=C3", "TableName=T1",
                                          "TypeName=VARCHAR", "Length=10"});
    EXPECT_NE(added.out.find("ExtendedStatus.StatusCode -1024"), std::string::npos) << added.out << added.err;
    const zqtest::ProgramEnd hostile = run({"put", "--flags", "2", "JQZKVT_Column", "Name=C3 INTEGER, C4", "TableName=T1",
                                            "TypeName=INTEGER"});
    // The line break in the search makes Name the whole value, so a longer text that merely begins
    // with Name would not match.
    EXPECT_NE(hostile.out.find("ExtendedStatus.ParameterInfo Name\n"), std::string::npos) << hostile.out << hostile.err;
}

}  // namespace
