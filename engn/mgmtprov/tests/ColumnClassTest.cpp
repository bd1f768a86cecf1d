// The column class over SAMPLE, a store database of the back end that
// ZQ_TEST_DB chooses, on the provider's connection: a column read with its
// options (LOB lengths in their units, bit data, the generation text
// through a CLOB locator that is freed again), a column added and changed
// by PutInstance, and what the flags and hostile names do; the statements
// as the CLI's recorder saw them, the table as the store's client shows it.
#include <fstream>

#include "DatabaseClassTesting.h"
#include "StatementRecorder.h"
#include "TableTesting.h"
#include "column.h"

namespace {

using namespace mgmtprovtest;

// The path has no schema key, so a name and table found in several schemas match more than one
// row. The names go in as they are, without escaping.
std::u16string columnPath(const std::u16string& name, const std::u16string& table) {
    return u"JQZKVT_Column.Name=\"" + name + u"\",TableName=\"" + table + u"\"";
}

// The store's data source of SAMPLE with one more attribute.
void addDataSourceAttribute(const std::string& dataSource, const std::string& line) {
    const char* ini = std::getenv("ODBCINI");
    ASSERT_NE(ini, nullptr);
    std::string text = fileText(ini);
    const std::string section = "[" + dataSource + "]\n";
    const size_t at = text.find(section);
    ASSERT_NE(at, std::string::npos) << text;
    // Right behind the header the line belongs to this section, whatever sections follow.
    text.insert(at + section.size(), line + "\n");
    // The temporary stream closes at the end of the statement, so the file is complete before
    // anyone connects.
    std::ofstream(ini, std::ios::trunc) << text;
}

class ColumnClass : public DatabaseClassTest {
protected:
    // The attribute has to be in the file before connectSample() opens the connection, because the
    // limit of one locator is what makes a leaked locator show in the tests below.
    void SetUp() override {
        DatabaseClassTest::SetUp();
        // One locator at most at once on the connection.
        addDataSourceAttribute("SAMPLE", "KvtMaxLocators = 1");
        connectSample();
        // Each column stands for one case of the reader. B is declared 2M and reads as 2 with unit
        // M, while K's 1536 is no whole number of 1024s and reads as 1536 without a unit. E has a
        // generation expression, F is bit data, D has a default and N a scale.
        run("CREATE TABLE ADM.T1 (C1 INTEGER NOT NULL, C2 INTEGER, V VARCHAR(20), B BLOB(2M), K CLOB(1536), G CLOB(1G), "
            "E INTEGER GENERATED ALWAYS AS (c1 + c2), F CHAR(8) FOR BIT DATA, D INTEGER WITH DEFAULT 7, N DECIMAL(9,2))");
    }
    // Sends the statement as request 1 over the provider's own connection, impersonating the
    // client while it does. A recorder that is already active therefore sees these statements too.
    void run(const char* statement) {
        wmiImpersonation impersonation;
        ASSERT_EQ(DB_SendRequest(1, const_cast<char*>(statement), &ca_, &err_), 0)
            << statement << ": " << ca_.sqlcode << " " << err_.text;
    }
    // The embedded options object of a column, or an empty reference when the property is missing
    // or null. QueryInterface takes a reference for the caller, so the result does not depend on
    // the Variant it came from.
    ComRef<IWbemClassObject> options(IWbemClassObject* column) {
        ComRef<IWbemClassObject> o;
        Variant v;
        if (column->Get(u"ColumnOptions", 0, &v, nullptr, nullptr) == S_OK && v.vt == VT_UNKNOWN && v.punkVal)
            v.punkVal->QueryInterface(IID_IWbemClassObject, reinterpret_cast<void**>(o.out()));
        return o;
    }
    // Keeps null apart from 0: null is what a column without character data gives (C1, and the
    // LOBs), 0 is a character column that is not FOR BIT DATA.
    std::u16string bitData(IWbemClassObject* column) {
        Variant v;
        if (column->Get(u"BitData", 0, &v, nullptr, nullptr) != S_OK) return u"<missing>";
        if (v.vt == VT_NULL) return u"<null>";
        return v.vt == VT_UI1 ? (v.bVal ? u"1" : u"0") : u"<other>";
    }
    // The flags are WMI's: 0 creates or updates, 1 only updates, 2 only creates. Without
    // columnOptions the instance is built from an empty list of options.
    Call putColumn(LONG flags, const Props& column, const Props& columnOptions = {}) {
        Obj instance = columnOf(ns_.get(), column, columnOptions);
        return callOn([&](IWbemObjectSink* s) { return provider_->PutInstanceAsync(instance.get(), flags, nullptr, s); });
    }
    // The column names in table order, one to a line, read by the store's own command-line client
    // and not through the provider. A change that only the catalog shows would be noticed here.
    std::string storeColumns(const std::string& schema, const std::string& table) {
        zqtest::ProgramRun program(scratch_, "columns" + std::to_string(++runs_));
        if (backend_ == zqtest::Backend::SQLite) {
            std::string all;
            // On SQLite a schema is looked for as a file of its name, ADM.db for ADM, anywhere
            // below the database's folder.
            for (const auto& file : fs::recursive_directory_iterator(install_.layout().databaseFolder(0, 1)))
                if (file.path().filename() == schema + ".db")
                    all += program
                               .run({"/usr/bin/sqlite3", file.path().string(),
                                     "SELECT name FROM pragma_table_info('" + table + "') ORDER BY cid"},
                                    {}, "")
                               .out;
            return all;
        }
        const zqtest::PostgresServer server = zqtest::postgresServer();
        // The store keeps these names in lower case, so database, schema and table are folded
        // before the query and upper() folds the answer back. Both back ends then give the same
        // text, such as "V\nW\nN1\n". The cast is needed because tolower() is undefined for
        // negative char values.
        std::string name = "kvt_" + install_.layout().name() + "_sample", s = schema, t = table;
        for (std::string* x : {&name, &s, &t})
            for (char& c : *x) c = char(std::tolower(static_cast<unsigned char>(c)));
        // -At leaves out headers and alignment, so the output is the bare names; the password goes
        // through the environment, so psql does not prompt.
        return program
            .run({"/usr/bin/psql", "-h", server.host, "-p", server.port, "-U", server.user, "-d", name, "-At", "-c",
                  "SELECT upper(column_name) FROM information_schema.columns WHERE table_schema = '" + s +
                      "' AND table_name = '" + t + "' ORDER BY ordinal_position"},
                 {{"PGPASSWORD", server.password}}, "")
            .out;
    }
};

TEST_F(ColumnClass, AColumnReadsWithItsLengthInUnitsItsBitDataAndItsOptions) {
    // The expected text of each property, "<null>" where the instance must hold a null. An
    // INTEGER's length is its 4 bytes; a VARCHAR's is the declared one.
    struct Case {
        const char16_t* name;
        std::u16string type, length, unit, bit, nullable, defaultValue;
    } cases[] = {
        {u"B", u"BLOB", u"2", u"M", u"<null>", u"Y", u"<null>"},
        {u"K", u"CLOB", u"1536", u"<null>", u"<null>", u"Y", u"<null>"},
        {u"G", u"CLOB", u"1", u"G", u"<null>", u"Y", u"<null>"},
        {u"F", u"CHAR", u"8", u"<null>", u"1", u"Y", u"<null>"},
        {u"V", u"VARCHAR", u"20", u"<null>", u"0", u"Y", u"<null>"},
        {u"C1", u"INTEGER", u"4", u"<null>", u"<null>", u"N", u"<null>"},
        {u"D", u"INTEGER", u"4", u"<null>", u"<null>", u"Y", u"7"},
    };
    for (const Case& c : cases) {
        const Call got = get(provider_.get(), columnPath(c.name, u"T1"));
        ASSERT_EQ(got.status, S_OK) << narrow(c.name) << narrow(statusOf(got, u"Description"));
        // T1 exists in one schema only in this test, so the path without a schema finds exactly
        // one column.
        ASSERT_EQ(got.objects.size(), 1u) << narrow(c.name);
        IWbemClassObject* o = got.objects[0].get();
        EXPECT_EQ(property(o, u"Name"), c.name);
        EXPECT_EQ(property(o, u"TableName"), u"T1");
        EXPECT_EQ(property(o, u"TableSchema"), u"ADM");
        EXPECT_EQ(property(o, u"TypeName"), c.type) << narrow(c.name);
        EXPECT_EQ(property(o, u"Length"), c.length) << narrow(c.name);
        EXPECT_EQ(property(o, u"LOBUnit"), c.unit) << narrow(c.name);
        EXPECT_EQ(bitData(o), c.bit) << narrow(c.name);
        ComRef<IWbemClassObject> opts = options(o);
        ASSERT_TRUE(opts) << narrow(c.name);
        EXPECT_EQ(property(opts.get(), u"Nullable"), c.nullable) << narrow(c.name);
        EXPECT_EQ(property(opts.get(), u"DefaultValue"), c.defaultValue) << narrow(c.name);
        // None of these columns is generated, so the expression has to be null and not an empty
        // text.
        EXPECT_EQ(property(opts.get(), u"Expression"), u"<null>") << narrow(c.name);
    }
    const Call decimal = get(provider_.get(), columnPath(u"N", u"T1"));
    ASSERT_EQ(decimal.objects.size(), 1u);
    EXPECT_EQ(property(decimal.objects[0].get(), u"Scale"), u"2");
    // The key names in other letters; the values compared as written.
    const Call keys = get(provider_.get(), u"JQZKVT_Column.tablename=\"T1\",NAME=\"V\"");
    EXPECT_EQ(keys.objects.size(), 1u);
    // In turn: a column name in the wrong case, an unknown column, a path without the TableName
    // key, and names holding a quote. All answer S_OK with no object. A quote that was not doubled
    // would end its SQL literal early and come back as an error status instead.
    for (const std::u16string& missing : {columnPath(u"v", u"T1"), columnPath(u"NOSUCH", u"T1"),
                                          std::u16string(u"JQZKVT_Column.Name=\"V\""), columnPath(u"V'X", u"T'1")}) {
        const Call none = get(provider_.get(), missing);
        EXPECT_EQ(none.status, S_OK) << narrow(missing);
        EXPECT_TRUE(none.objects.empty()) << narrow(missing);
    }
}

TEST_F(ColumnClass, TheLobLocatorReadsTheExpressionAndIsFreedEachTime) {
    // The catalog keeps "AS (" and the expression as the user wrote it.
    std::string text = catalogRows("TEXT", "COLUMNS", "TABSCHEMA = 'ADM' AND TABNAME = 'T1' AND COLNAME = 'E'");
    while (!text.empty() && text.back() == '\n') text.pop_back();
    ASSERT_EQ(text, "AS (c1 + c2)");
    const std::string expression = "c1 + c2";
    // Recording starts after the catalog query above, so the first text below belongs to the first
    // read of the loop.
    StatementRecorder recorder;
    // The data source holds one locator at most: every read must free its own.
    for (int i = 0; i < 3; ++i) {
        const Call got = get(provider_.get(), columnPath(u"E", u"T1"));
        ASSERT_EQ(got.status, S_OK) << i << ": " << narrow(statusOf(got, u"Description"));
        ASSERT_EQ(got.objects.size(), 1u) << i;
        ComRef<IWbemClassObject> opts = options(got.objects[0].get());
        ASSERT_TRUE(opts);
        // Only the inner expression is expected: the catalog's "AS (c1 + c2)" loses its "AS (" and
        // the closing bracket.
        EXPECT_EQ(property(opts.get(), u"Expression"), wide(expression)) << i;
        EXPECT_EQ(property(opts.get(), u"Generated"), u"A");
    }
    std::vector<std::string> frees;
    for (const std::string& t : recorder.executed())
        if (t == "FREE LOCATOR ?") frees.push_back(t);
    // One free for each of the three reads. With a limit of one locator, a read that kept its own
    // would already make the next one fail.
    EXPECT_EQ(frees.size(), 3u);
    // The WHERE clause holds just the two keys of the path; the order by TABSCHEMA is what makes
    // the choice between tables of one name repeatable.
    EXPECT_EQ(recorder.texts().front(),
              "SQLPrepare: SELECT COLNAME,TABNAME,TABSCHEMA,TYPENAME,TYPESCHEMA,LENGTH,SCALE,\"DEFAULT\",NULLS,CODEPAGE,"
              "LOGGED,COMPACT,SCOPE_TABNAME,SCOPE_TABSCHEMA,SOURCE_TABNAME,SOURCE_TABSCHEMA,DL_FEATURES,INLINE_LENGTH,"
              "IDENTITY,GENERATED,TEXT,REMARKS FROM SYSCAT.COLUMNS WHERE COLNAME = 'E' AND TABNAME = 'T1' ORDER BY "
              "TABSCHEMA");
    // The reader's own record, on the thread: the same text and no locator left.
    wmiImpersonation impersonation;
    // Calls the lookup directly, this time with a schema. It comes after the frees were counted,
    // so what it sends cannot change the three.
    wmiColumnRow row{};
    EXPECT_EQ(wmiLookupColumn("E", "T1", "ADM", row, ca_, err_), 0);
    EXPECT_EQ(std::string(row.expression), expression);
    EXPECT_STREQ(row.generated, "A");
}

TEST_F(ColumnClass, PutAddsAndChangesAColumnAndTheFlagsDecide) {
    run("CREATE TABLE ADM.T3 (V VARCHAR(20), W INTEGER)");
    StatementRecorder recorder;
    // N1 does not exist yet, so flag 0 has to add it. Nullable N becomes NOT NULL, and the default
    // goes into the statement as given, with its own quotes.
    const Call added = putColumn(0, {T(u"Name", u"N1"), T(u"TableName", u"T3"), T(u"TableSchema", u"ADM"),
                                     T(u"TypeName", u"VARCHAR"), N(u"Length", 30)},
                                 {T(u"Nullable", u"N"), T(u"DefaultValue", u"'x'")});
    EXPECT_EQ(added.status, S_OK) << narrow(statusOf(added, u"Description"));
    // back() on an empty list is undefined, hence the fatal check first.
    ASSERT_FALSE(recorder.executed().empty());
    EXPECT_EQ(recorder.executed().back(), "ALTER TABLE ADM.T3 ADD COLUMN N1 VARCHAR(30) NOT NULL WITH DEFAULT 'x'");
    EXPECT_EQ(storeColumns("ADM", "T3"), "V\nW\nN1\n");
    EXPECT_EQ(catalogRows("COLNAME, LENGTH, NULLS", "COLUMNS", "TABSCHEMA = 'ADM' AND TABNAME = 'T3' AND COLNAME = 'N1'"),
              "N1|30|N\n");
    const Call listed = get(provider_.get(), u"JQZKVT_Table.Name=\"ADM.T3\"");
    ASSERT_EQ(listed.objects.size(), 1u);
    // The two columns the table was created with and N1.
    EXPECT_EQ(property(listed.objects[0].get(), u"ColumnCount"), u"3");

    recorder.clear();
    // The same length and a comment that differs only in case send nothing.
    run("COMMENT ON COLUMN ADM.T3.V IS 'Hello'");
    // run() uses the same connection, so its COMMENT statement was recorded and has to go before
    // the next check.
    recorder.clear();
    // Length 20 is what V already has, and HELLO equals the stored Hello when case is ignored, so
    // neither value counts as a change.
    const Props same{T(u"Name", u"V"), T(u"TableName", u"T3"), T(u"TableSchema", u"ADM"), N(u"Length", 20),
                     T(u"Comment", u"HELLO")};
    EXPECT_EQ(putColumn(0, same).status, S_OK);
    EXPECT_EQ(putColumn(1, same).status, S_OK);
    // The message is evaluated only when the check fails, so front() is never called on the empty
    // list.
    EXPECT_TRUE(recorder.executed().empty()) << recorder.executed().front();
    // Names in lower case still reach V of ADM.T3 here, unlike in a GetObject path. No type is
    // passed, so VARCHAR in the statement comes from the existing column.
    const Call changed = putColumn(1, {T(u"Name", u"v"), T(u"TableName", u"t3"), T(u"TableSchema", u"adm"),
                                       N(u"Length", 40), T(u"Comment", u"it's longer")});
    EXPECT_EQ(changed.status, S_OK) << narrow(statusOf(changed, u"Description"));
    // The length goes first, then the comment with its quote doubled. The catalog row below shows
    // that the quote is stored once.
    EXPECT_EQ(recorder.executed(),
              (std::vector<std::string>{"ALTER TABLE ADM.T3 ALTER COLUMN V SET DATA TYPE VARCHAR (40)",
                                        "COMMENT ON COLUMN ADM.T3.V IS 'it''s longer'"}));
    EXPECT_EQ(catalogRows("LENGTH, REMARKS", "COLUMNS", "TABSCHEMA = 'ADM' AND TABNAME = 'T3' AND COLNAME = 'V'"),
              "40|it's longer\n");

    recorder.clear();
    // An update must not fall back to adding: the type given here would be enough to create the
    // column.
    const Call absent = putColumn(1, {T(u"Name", u"NOSUCH"), T(u"TableName", u"T1"), T(u"TypeName", u"INTEGER")});
    EXPECT_EQ(absent.status, WBEM_E_NOT_FOUND);
    EXPECT_EQ(absent.returned, WBEM_E_NOT_FOUND);
    const Call flags = putColumn(0x80, {T(u"Name", u"N2"), T(u"TableName", u"T1"), T(u"TypeName", u"INTEGER")});
    EXPECT_EQ(flags.status, WBEM_E_UNSUPPORTED_PARAMETER);
    const Call unnamed = putColumn(0, {T(u"TableName", u"T1"), T(u"TypeName", u"INTEGER")});
    // This error comes back from the call itself, and the sink gets no status at all.
    EXPECT_EQ(unnamed.returned, WBEM_E_INVALID_PARAMETER);
    EXPECT_FALSE(unnamed.statusSet) << "no status without a name";
    const Call noLength = putColumn(2, {T(u"Name", u"N3"), T(u"TableName", u"T1"), T(u"TypeName", u"VARCHAR")});
    EXPECT_EQ(noLength.status, WBEM_E_FAILED);
    // The missing length is reported as 0, and the column is refused before any statement is
    // executed.
    EXPECT_EQ(statusOf(noLength, u"ParameterInfo"), u"TypeName=VARCHAR, Length=0");
    // Each entry puts SQL text into another name: the column, the table, the schema. Pasted into
    // an ALTER TABLE, the first would add two columns and the second a column X.
    const Props hostile[] = {
        {T(u"Name", u"N4 INTEGER, N5"), T(u"TableName", u"T1"), T(u"TypeName", u"INTEGER")},
        {T(u"Name", u"N4"), T(u"TableName", u"T1 ADD COLUMN X INTEGER"), T(u"TypeName", u"INTEGER")},
        {T(u"Name", u"N4"), T(u"TableName", u"T1"), T(u"TableSchema", u"ADM.T1 --"), T(u"TypeName", u"INTEGER")},
    };
    for (const Props& p : hostile) {
        const Call c = putColumn(2, p);
        EXPECT_EQ(c.status, WBEM_E_FAILED);
        EXPECT_EQ(statusOf(c, u"StatusCode"), u"87");
    }
    // Covers every put since the last clear(): the absent column, the bad flag, the missing name,
    // the missing length and the three hostile names.
    EXPECT_TRUE(recorder.executed().empty()) << recorder.executed().front();
    // Has to follow the check for an empty record, because this refusal comes from the store.
    EXPECT_EQ(putColumn(2, {T(u"Name", u"V"), T(u"TableName", u"T3"), T(u"TableSchema", u"ADM"), T(u"TypeName", u"INTEGER")})
                  .status,
              WBEM_E_INVALID_OPERATION)
        << "create only adds, and the store refuses a second V";
}

TEST_F(ColumnClass, TheSchemaChoosesBetweenTablesOfOneName) {
    // V has another length in each schema (20, 5 and 7), so the rows can be told apart. ADM2 is
    // created before ADM0, so order of creation and order by schema differ.
    run("CREATE TABLE ADM2.T1 (V VARCHAR(5))");
    run("CREATE TABLE ADM0.T1 (V VARCHAR(7))");
    const Call bare = get(provider_.get(), columnPath(u"V", u"T1"));
    // Three tables match the path, yet a single object is delivered.
    ASSERT_EQ(bare.objects.size(), 1u);
    EXPECT_EQ(property(bare.objects[0].get(), u"TableSchema"), u"ADM") << "the first by schema, every time";
    StatementRecorder recorder;
    // With the schema given, the put has to pass over ADM, which a bare lookup would take, and
    // change ADM2.
    const Call changed = putColumn(0, {T(u"Name", u"V"), T(u"TableName", u"T1"), T(u"TableSchema", u"ADM2"), N(u"Length", 9)});
    EXPECT_EQ(changed.status, S_OK) << narrow(statusOf(changed, u"Description"));
    EXPECT_EQ(recorder.executed(),
              std::vector<std::string>{"ALTER TABLE ADM2.T1 ALTER COLUMN V SET DATA TYPE VARCHAR (9)"});
    // The other two tables keep 20 and 7; only ADM2 went from 5 to 9.
    EXPECT_EQ(catalogRows("TABSCHEMA, LENGTH", "COLUMNS", "TABNAME = 'T1' AND COLNAME = 'V'"), "ADM|20\nADM0|7\nADM2|9\n");
}

}  // namespace
