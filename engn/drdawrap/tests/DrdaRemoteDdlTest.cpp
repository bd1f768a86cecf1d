// Remote tables created, altered and dropped through the nickname on a
// throwaway PostgreSQL database: psql shows what CREATE TABLE made, the
// statements' texts (the CLI recorder's) carry the clauses of their
// columns, the unique-index servers' order, table options, the suffix and
// delimited names with double quotes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DrdaCatalogTesting.h"
#include "TestDataSources.h"
#include "sqlqgengine.h"
#include "targetpaths.h"

namespace drdatest {
namespace {

// One column of a request in the order the brace lists use: name, type, length, scale, nullable,
// bit data. Trailing members can be left out. To reach a later one, the earlier ones are filled
// with their "not given" values, as in {"C", "CHAR", 4, -1, 0, 'Y'}.
struct RequestColumn {
    std::string name, type;
    // -1 means not given. Zero would count as given, because request() sets every length that is
    // not negative; the scale follows the same rule.
    int32_t length = -1;
    int16_t scale = -1;
    // Zero means not given, and the attribute then stays unset. 'N' asks for NOT NULL.
    char nullable = 0;
    char bitData = 0;
};

// The requests of remote DDL through a nickname of the harness's server
// SRV, and what they leave; released before the harness finishes.
class DdlSteps {
public:
    explicit DdlSteps(Harness& harness) : m_harness(harness) {}
    // Frees what the steps collected. The nicknames were created by the harness's server, so this
    // has to run while the harness still exists. Columns and indexes are not listed here because
    // they were inserted into their requests.
    ~DdlSteps() {
        for (Nickname_Info* d : m_deltas) delete d;
        for (Nickname_Info* r : m_requests) delete r;
        for (FencedRelational_Nickname* n : m_nicknames) delete n;
    }
    // A copy would hold the same raw pointers and delete them a second time.
    DdlSteps(const DdlSteps&) = delete;
    DdlSteps& operator=(const DdlSteps&) = delete;

    // A request of columns, a key ("A+B", empty: none) and table options.
    Nickname_Info* request(const std::vector<RequestColumn>& columns, const std::string& key = "",
                           const Options& options = {}) {
        int rc = 0;
        // The &rc in parentheses is an argument for operator new and the second one goes to the
        // constructor. The object is not built inside rc: it is later freed with delete.
        auto* info = new (&rc) Nickname_Info(&rc);
        // From here the steps own the request. The pointer handed back stays valid until the
        // DdlSteps is destroyed, and a test must not delete it.
        m_requests.push_back(info);
        for (const RequestColumn& c : columns) {
            auto* column = new (&rc) Column_Info(&rc);
            column->copy_set_valid_and_terminate(c.name.data(), static_cast<int>(c.name.size()), column->column_name);
            column->copy_set_valid_and_terminate(c.type.data(), static_cast<int>(c.type.size()), column->type_name);
            // An attribute is set only if the column gave it. The unset state matters in itself:
            // it is how a request says "INTEGER" with no length or scale at all.
            if (c.length >= 0) column->length.set(c.length);
            if (c.scale >= 0) column->scale.set(c.scale);
            if (c.nullable) column->nullable.set(c.nullable);
            if (c.bitData) column->for_bit_data.set(c.bitData);
            info->insert_column(column);
        }
        // The key is stored as one string, such as "A+B", in the column names of a single index.
        // Taking it apart is left to the code under test, which writes it as ( "A" , "B" ). An
        // empty key adds no index, so the request then has no key.
        if (!key.empty()) {
            auto* index = new (&rc) Index_Info(&rc);
            index->copy_set_valid_and_terminate(key.data(), static_cast<int>(key.size()), index->column_names);
            info->insert_index(index);
        }
        for (const auto& [name, value] : options)
            info->add_option(name.c_str(), static_cast<int>(name.size()), value.c_str(), static_cast<int>(value.size()),
                             0, "");
        return info;
    }
    // Runs CREATE TABLE through a nickname made for this call. The delta, if one was handed back,
    // is kept for deletion whether the call succeeded or not. The request is filled in by the call
    // too, so a test can read options from it afterwards.
    Step create(const std::string& schema, const std::string& table, Nickname_Info* info) {
        Nickname_Info* delta = nullptr;
        const int rc = nickname(schema, table)->create_remote_table(info, &delta);
        if (delta) m_deltas.push_back(delta);
        return result(rc);
    }
    // Takes a request that names just the additions: new columns, a key or both. Columns the table
    // already has are not repeated.
    Step alter(const std::string& schema, const std::string& table, Nickname_Info* info) {
        Nickname_Info* delta = nullptr;
        const int rc = nickname(schema, table)->alter_remote_table(info, &delta);
        if (delta) m_deltas.push_back(delta);
        return result(rc);
    }
    Step drop(const std::string& schema, const std::string& table) {
        int rc = 0;
        // Dropping needs no columns, so an empty request on the stack is enough. It ends with this
        // function and must not go into m_requests, whose entries are deleted.
        Nickname_Info empty(&rc);
        Nickname_Info* delta = nullptr;
        rc = nickname(schema, table)->drop_remote_table(&empty, &delta);
        if (delta) m_deltas.push_back(delta);
        return result(rc);
    }
    // The texts the remote server was asked to prepare since the last call.
    static std::vector<std::string> prepared() {
        std::vector<std::string> texts = recorded("SQLPrepare");
        // Reading also clears the record. A second call in a row returns an empty list, so a test
        // that needs the texts twice has to keep the first result.
        kvtcliResetRecordedStatements();
        return texts;
    }

private:
    // Makes a new nickname for each operation, even for the same table, so nothing an earlier
    // create left in a nickname object can help a later alter or drop.
    FencedRelational_Nickname* nickname(const std::string& schema, const std::string& table) {
        int rc = 0;
        FencedRelational_Nickname* n = m_harness.server("SRV")->create_nickname(schema.c_str(), table.c_str(), &rc);
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot be
        // used in a function that returns a pointer.
        EXPECT_EQ(rc, 0);
        m_nicknames.push_back(n);
        return n;
    }
    static Step result(int rc) {
        Step step;
        step.rc = rc;
        // The error is copied into the step first and the global one is reset after it. In the
        // other order the tokens would be lost, and without the reset the error would still be
        // standing at the next step.
        sqlqgGetError(&step.error);
        sqlqgErrorreset();
        return step;
    }

    // A reference, so the harness must outlive the steps. Both fixtures reset their steps before
    // the harness is finished.
    Harness& m_harness;
    std::vector<FencedRelational_Nickname*> m_nicknames;
    std::vector<Nickname_Info*> m_requests;
    std::vector<Nickname_Info*> m_deltas;
};

// The database is made once for the whole suite and what a test commits stays in it. Each test
// therefore uses table names of its own.
class DrdaRemoteDdl : public DrdaCatalogTest {
protected:
    static void SetUpTestSuite() { makeDatabase({"usertables.sql"}); }
    static void TearDownTestSuite() { dropDatabase(); }
    void SetUp() override {
        DrdaCatalogTest::SetUp();
        // The steps hold a reference to the harness, so they are made only if the base set-up left
        // one.
        if (harness) steps = std::make_unique<DdlSteps>(*harness);
    }
    void TearDown() override {
        // Must come before the base tear-down: the destructor deletes nicknames that belong to the
        // harness's server.
        steps.reset();
        DrdaCatalogTest::TearDown();
    }
    Nickname_Info* request(const std::vector<RequestColumn>& columns, const std::string& key = "",
                           const Options& options = {}) {
        return steps->request(columns, key, options);
    }
    // These forwarders dereference steps, so they can be used only in a test whose set-up made a
    // harness.
    Step create(const std::string& s, const std::string& t, Nickname_Info* i) { return steps->create(s, t, i); }
    Step alter(const std::string& s, const std::string& t, Nickname_Info* i) { return steps->alter(s, t, i); }
    Step drop(const std::string& s, const std::string& t) { return steps->drop(s, t); }
    static std::vector<std::string> prepared() { return DdlSteps::prepared(); }

    std::unique_ptr<DdlSteps> steps;
};

// Follows one table through its whole life. Each step is checked twice, by the exact statement
// text and by what PostgreSQL's catalog then shows.
TEST_F(DrdaRemoteDdl, CreateAlterAndDropRunOnPostgres) {
    define("KVT/LINUX", "9.7");
    // ID is the one column with 'N' and the one in the key. The others leave nullable unset, so
    // their clauses carry no NOT NULL and the catalog reports YES for them.
    Nickname_Info* info = request({{"ID", "INTEGER", -1, -1, 'N'},
                                   {"NAME", "VARCHAR", 20},
                                   {"PRICE", "DECIMAL", 9, 2},
                                   {"AT", "TIMESTAMP"}},
                                  "ID");
    const Step made = create("APP", "NEWT", info);
    ASSERT_TRUE(made.ok()) << made.rc << " " << made.tokens();
    // The comparison is exact down to the blanks, so a change in the spacing of the generated
    // clauses fails here although PostgreSQL would accept it.
    EXPECT_EQ(prepared(), std::vector<std::string>{"CREATE TABLE \"APP\".\"NEWT\" ( \"ID\" INTEGER NOT NULL , \"NAME\" "
                                                   "VARCHAR  ( 20 )  , \"PRICE\" DECIMAL  ( 9,2 )  , \"AT\" TIMESTAMP "
                                                   ", PRIMARY KEY ( \"ID\" )  ) "});
    // psql has a connection of its own and would not see the table before the commit.
    ASSERT_TRUE(harness->commit("SRV").ok());
    // PostgreSQL answers with its own type names: VARCHAR comes back as character varying and
    // DECIMAL as numeric, with the length 20 and the precision and scale 9 and 2 kept.
    EXPECT_EQ(informationSchema(*s_database, "NEWT"),
              "ID|integer|||NO|1\nNAME|character varying|20||YES|2\nPRICE|numeric|9|2|YES|3\n"
              "AT|timestamp without time zone|||YES|4\n");
    EXPECT_EQ(s_database->psql("SELECT k.column_name FROM information_schema.table_constraints c JOIN "
                               "information_schema.key_column_usage k USING (constraint_schema, constraint_name) "
                               "WHERE c.table_schema = 'APP' AND c.table_name = 'NEWT' AND c.constraint_type = "
                               "'PRIMARY KEY'"),
              "ID\n");
    // The remote type options on the request's own columns and key.
    const Column_Info* name = info->get_first_column()->get_next_column();
    // Columns are linked in the order they were inserted, so the one after the first is NAME and
    // the one after that is PRICE, whose scale of 2 is read below.
    EXPECT_EQ(option(name, "REMOTE_COLUMN_TYPE"), "VARCHAR");
    EXPECT_EQ(option(name, "REMOTE_COLUMN_LENGTH"), "20");
    EXPECT_EQ(option(name, "REMOTE_COLUMN_TYPE_ID"), "257");
    EXPECT_EQ(option(name, "REMOTE_COLUMN_NAME"), "NAME");
    EXPECT_EQ(option(name->get_next_column(), "REMOTE_COLUMN_SCALE"), "2");
    // The request gave the index no schema; the option holds the schema of the table.
    EXPECT_EQ(option(info->get_first_index(), "REMOTE_INDEX_SCHEMA"), "APP");

    const Step altered = alter("APP", "NEWT", request({{"QTY", "SMALLINT"}}));
    ASSERT_TRUE(altered.ok()) << altered.rc << " " << altered.tokens();
    EXPECT_EQ(prepared(), std::vector<std::string>{"ALTER TABLE \"APP\".\"NEWT\" ADD \"QTY\" SMALLINT "});
    ASSERT_TRUE(harness->commit("SRV").ok());
    // The table was created with four columns, so the added one has to stand at position 5.
    EXPECT_EQ(s_database->psql("SELECT column_name FROM information_schema.columns WHERE table_schema = 'APP' AND "
                               "table_name = 'NEWT' AND ordinal_position = 5"),
              "QTY\n");

    const Step dropped = drop("APP", "NEWT");
    ASSERT_TRUE(dropped.ok()) << dropped.rc << " " << dropped.tokens();
    ASSERT_TRUE(harness->commit("SRV").ok());
    EXPECT_EQ(s_database->psql("SELECT count(*) FROM information_schema.tables WHERE table_schema = 'APP' AND "
                               "table_name = 'NEWT'"),
              "0\n");
}

TEST_F(DrdaRemoteDdl, TableOptionsAndTheSuffix) {
    define("KVT/LINUX", "9.7");
    // The option name is not one the operation knows, so it is refused with the option, the kind
    // of object and the server as tokens. The same setting is accepted further down as part of the
    // suffix.
    const Step foreign = create("APP", "OPT1", request({{"ID", "INTEGER"}}, "", {{"FILLFACTOR", "70"}}));
    EXPECT_EQ(foreign.rc, -1881);
    EXPECT_EQ(foreign.tokens(), "FILLFACTOR|TABLE|SRV");
    EXPECT_TRUE(prepared().empty()) << "refused before any statement";
    // A reserved option passes; the suffix (any case) follows " ) " as written.
    const Step suffixed = create("APP", "OPT2", request({{"ID", "INTEGER"}}, "",
                                                        {{"REMOTE_SCHEMA", "APP"}, {"sql_suffix", "WITH (fillfactor=70)"}}));
    ASSERT_TRUE(suffixed.ok()) << suffixed.rc << " " << suffixed.tokens();
    // REMOTE_SCHEMA leaves no trace in the text. The suffix is appended as it stands, without the
    // blank that ends a statement that has none.
    EXPECT_EQ(prepared(), std::vector<std::string>{"CREATE TABLE \"APP\".\"OPT2\" ( \"ID\" INTEGER  ) WITH (fillfactor=70)"});
    ASSERT_TRUE(harness->commit("SRV").ok());
    // The text alone would not prove that the suffix took effect; the table's stored options do.
    EXPECT_EQ(s_database->psql("SELECT reloptions FROM pg_class WHERE relname = 'OPT2'"), "{fillfactor=70}\n");
}

TEST_F(DrdaRemoteDdl, ColumnClausesByRemoteType) {
    define("KVT/LINUX", "9.7");
    // Texts PostgreSQL refuses (its types have other names): the request's
    // clauses are compared, the statement's failure is the operation's.
    const Step step = create("APP", "KINDS", request({{"LB", "LONG VARCHAR", -1, -1, 0, 'Y'},
                                                      {"LC", "LONG VARCHAR"},
                                                      {"LG", "LONG VARGRAPHIC"},
                                                      {"G", "GRAPHIC", 20},
                                                      {"C", "CHAR", 4, -1, 0, 'Y'}}));
    EXPECT_NE(step.rc, 0);
    // Bit data decides the type of a LONG VARCHAR: BLOB with it, CLOB without it, both with length
    // 32700. A CHAR keeps its type and gets FOR BIT DATA instead. The requested GRAPHIC length is
    // halved, 20 becoming 10.
    EXPECT_EQ(prepared(), std::vector<std::string>{
                              "CREATE TABLE \"APP\".\"KINDS\" ( \"LB\" BLOB  ( 32700 )  , \"LC\" CLOB  ( 32700 )  , "
                              "\"LG\" DBCLOB  ( 8175 )  , \"G\" GRAPHIC  ( 10 )  , \"C\" CHAR  ( 4 )  FOR BIT DATA  ) "});
    // An unmapped local type names its column.
    const Step unknown = create("APP", "KINDS2", request({{"X", "DATALINK", 10}}));
    // The type is looked up before any text is sent, so the tokens name the column and its local
    // type, and the recorder stays empty.
    EXPECT_EQ(unknown.rc, -3324);
    EXPECT_EQ(unknown.tokens(), "X|DATALINK");
    EXPECT_TRUE(prepared().empty());
}

TEST_F(DrdaRemoteDdl, UniqueIndexServersRunTheIndexInTheirOrder) {
    // This server type gets a separate CREATE UNIQUE INDEX besides the primary key clause, unlike
    // the KVT/LINUX servers of the other tests.
    define("KVT/JWV", "5.1");
    // PostgreSQL refuses the schema-qualified index name: the table made
    // before stays, and the failure is returned.
    const Step made = create("APP", "KEYED", request({{"ID", "INTEGER", -1, -1, 'N'}}, "ID"));
    EXPECT_NE(made.rc, 0);
    // The table comes first, since an index needs its table. The index takes the table's schema,
    // and its name is the table's with an X added: KEYED gives KEYEDX.
    EXPECT_EQ(prepared(), (std::vector<std::string>{
                              "CREATE TABLE \"APP\".\"KEYED\" ( \"ID\" INTEGER NOT NULL, PRIMARY KEY ( \"ID\" )  ) ",
                              "CREATE UNIQUE INDEX \"APP\".\"KEYEDX\" ON \"APP\".\"KEYED\" ( \"ID\" ) "}));
    // Alter: the index first; its failure leaves the key statement unrun.
    const Step altered = alter("APP", "KEYED", request({}, "ID"));
    EXPECT_NE(altered.rc, 0);
    // One text in the list means that ALTER TABLE ... ADD PRIMARY KEY was not even prepared. When
    // the index succeeds, that statement follows it, as the fixture-based test shows.
    EXPECT_EQ(prepared(), std::vector<std::string>{"CREATE UNIQUE INDEX \"APP\".\"KEYEDX\" ON \"APP\".\"KEYED\" ( \"ID\" ) "});
}

TEST_F(DrdaRemoteDdl, DoubleQuotesInNamesMakeStatementsPostgresRuns) {
    define("KVT/LINUX", "9.7");
    // Inside a delimited name a double quote has to be doubled, or the name would end early. The
    // table, the column and the key each contain one, so all three places in the statement are
    // covered.
    const Step made = create("APP", "Q\"T", request({{"C\"1", "INTEGER"}}, "C\"1"));
    ASSERT_TRUE(made.ok()) << made.rc << " " << made.tokens();
    ASSERT_TRUE(harness->commit("SRV").ok());
    // The catalog holds the plain name with a single double quote. Finding it that way shows that
    // the doubling was part of the syntax and did not get into the name.
    EXPECT_EQ(s_database->psql("SELECT column_name FROM information_schema.columns WHERE table_schema = 'APP' AND "
                               "table_name = 'Q\"T'"),
              "C\"1\n");
    ASSERT_TRUE(drop("APP", "Q\"T").ok());
    ASSERT_TRUE(harness->commit("SRV").ok());
}

// The statements of a unique-index server compared as text on the CLI's
// fixture data source, which runs every DDL text (both legs).
class DrdaRemoteDdlFixture : public DrdaTest {
protected:
    void SetUp() override {
        DrdaTest::SetUp();
        // The test framework builds a new fixture object for each test, so the counter is static:
        // the tests get DDLFIXTURE1, DDLFIXTURE2 and so on, and share no data source.
        static int sources = 0;
        const std::string source = "DDLFIXTURE" + std::to_string(++sources);
        // Clears an entry of the same name that an earlier run may have left before the new one is
        // added.
        zqtest::removeDataSource(source);
        zqtest::addDataSource(source, {{"KvtFixture", std::string(REMOTE_CATALOGS_DIR) + "/ddl.fixture"}});
        harness = std::make_unique<Harness>(DRDAWRAP_DIR);
        // The order is fixed by what refers to what: the wrapper, then its server, then the user
        // mapping, which names both the server and the authorization id.
        ASSERT_TRUE(harness->loadWrapper("libdrdawrap.so").ok());
        ASSERT_TRUE(harness->createServer("SRV", "KVT/JWV", "5.1", {{"DBNAME", source}},
                                          std::make_pair(std::string("u"), std::string("p")))
                        .ok());
        kvt::qg::setAuthorizationId("AGENT1");
        ASSERT_TRUE(harness->createUserMapping("SRV", "AGENT1", {{"REMOTE_AUTHID", "u"}, {"REMOTE_PASSWORD", "p"}}).ok());
        steps = std::make_unique<DdlSteps>(*harness);
        // Comes last, so that nothing prepared while the server was being set up appears in the
        // first test's list.
        kvtcliResetRecordedStatements();
    }
    void TearDown() override {
        // The nicknames go before the harness that made their server.
        steps.reset();
        // Tear-down also runs after a set-up that failed, so the harness may not be there. The
        // unit of work is ended before finish(), which reports leaks by its text.
        if (harness) {
            harness->endUnitOfWork();
            std::string leak;
            EXPECT_TRUE(harness->finish(&leak).ok()) << leak;
            harness.reset();
        }
        // The authorization id is global and would otherwise carry over into the next test.
        kvt::qg::setAuthorizationId("");
        DrdaTest::TearDown();
    }
    std::unique_ptr<Harness> harness;
    // Declared after the harness and therefore destroyed before it, which keeps the order right
    // even if tear-down did not reset them.
    std::unique_ptr<DdlSteps> steps;
};

TEST_F(DrdaRemoteDdlFixture, CreateRunsTheIndexAfterTheTableAndAlterBeforeTheKey) {
    // The two-column key shows how "A+B" is split: both the primary key clause and the index list
    // "A" , "B" in that order.
    const Step made = steps->create("S", "T", steps->request({{"A", "INTEGER", -1, -1, 'N'}, {"B", "CHAR", 3}}, "A+B"));
    ASSERT_TRUE(made.ok()) << made.rc << " " << made.tokens();
    EXPECT_EQ(DdlSteps::prepared(),
              (std::vector<std::string>{
                  "CREATE TABLE \"S\".\"T\" ( \"A\" INTEGER NOT NULL , \"B\" CHAR  ( 3 ) , PRIMARY KEY ( \"A\" , \"B\" )  ) ",
                  "CREATE UNIQUE INDEX \"S\".\"TX\" ON \"S\".\"T\" ( \"A\" , \"B\" ) "}));
    const Step altered = steps->alter("S", "T", steps->request({{"C", "SMALLINT"}, {"D", "DATE"}}, "A"));
    ASSERT_TRUE(altered.ok()) << altered.rc << " " << altered.tokens();
    // The new columns share one ALTER TABLE. The index comes next and the primary key last, in a
    // statement of its own, so a change with columns and a key takes three statements.
    EXPECT_EQ(DdlSteps::prepared(),
              (std::vector<std::string>{"ALTER TABLE \"S\".\"T\" ADD \"C\" SMALLINT  ADD \"D\" DATE ",
                                        "CREATE UNIQUE INDEX \"S\".\"TX\" ON \"S\".\"T\" ( \"A\" ) ",
                                        "ALTER TABLE \"S\".\"T\" ADD PRIMARY KEY ( \"A\" ) "}));
    // No key: no index, whatever the server.
    ASSERT_TRUE(steps->create("S", "U", steps->request({{"A", "INTEGER"}})).ok());
    EXPECT_EQ(DdlSteps::prepared(), std::vector<std::string>{"CREATE TABLE \"S\".\"U\" ( \"A\" INTEGER  ) "});
    // A key but no columns: only the key statements.
    ASSERT_TRUE(steps->alter("S", "U", steps->request({}, "A")).ok());
    // The two are the index and the primary key. With no column to add, the ALTER TABLE for
    // columns is left out and not sent empty.
    EXPECT_EQ(DdlSteps::prepared().size(), 2u);
    ASSERT_TRUE(steps->drop("S", "U").ok());
    EXPECT_EQ(DdlSteps::prepared(), std::vector<std::string>{"DROP TABLE \"S\".\"U\""});
}

TEST_F(DrdaRemoteDdlFixture, AFailingIndexLeavesTheTableAndIsReturned) {
    const Step made = steps->create("S", "BAD", steps->request({{"A", "INTEGER"}}, "A"));
    EXPECT_NE(made.rc, 0) << "the fixture refuses the index of BAD";
    // Two texts are the CREATE TABLE and the refused index. A DROP TABLE to clean up would have
    // been a third.
    EXPECT_EQ(DdlSteps::prepared().size(), 2u) << "the table was made; nothing is undone";
    // A statement past its 65535-byte buffer is refused, never cut.
    std::vector<RequestColumn> wide;
    // Each name has 100 letters and one to three digits, so 700 names alone take 71,990 bytes.
    // That is past the limit even before types and punctuation are added.
    for (int i = 0; i < 700; ++i) wide.push_back({std::string(100, 'C') + std::to_string(i), "INTEGER"});
    const Step tooLong = steps->create("S", "WIDE", steps->request(wide));
    EXPECT_EQ(tooLong.rc, -1822);
    EXPECT_EQ(tooLong.tokens(), "Statement text does not fit|SRV|65535 bytes");
    EXPECT_TRUE(DdlSteps::prepared().empty());
}

// A mapped type is written into the statement without delimiters, as in MYTYPES.BIGINT. Its schema
// and name must therefore be plain identifiers, or the mapping could change the statement itself.
TEST_F(DrdaRemoteDdlFixture, MappedTypesAreWrittenOnlyAsIdentifiers) {
    struct Case {
        const char* local;
        const char* schema;
        const char* name;
        int rc;
        const char* tokens;
    };
    // The first case has an unfit name and the second an unfit schema, a period inside it; the
    // third is well formed and must go through. The refusals report the mapped name, not the
    // schema, so the second one reads A|SMALLINT.
    const Case cases[] = {
        {"INTEGER", "", "INTEGER); DROP TABLE X", -3324, "A|INTEGER); DROP TABLE X"},
        {"SMALLINT", "A.B", "SMALLINT", -3324, "A|SMALLINT"},
        {"BIGINT", "MYTYPES", "BIGINT", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Mappings are global and accumulate. Clearing them on each pass leaves the case with its
        // own mapping and no other.
        kvt::qg::clearTypeMappings();
        kvt::qg::TypeMapping m;
        // The mapping applies to the fixture's server because this is the type the server was
        // created with.
        m.serverType = "KVT/JWV";
        m.direction = SQLQG_TO_REMOTE;
        m.typeName = c.local;
        m.mappedSchema = c.schema;
        m.mappedName = c.name;
        kvt::qg::addTypeMapping(m);
        const Step step = steps->create("S", "M", steps->request({{"A", c.local}}));
        // The checks in this loop are all EXPECTs, so a failing case does not skip the clean-up of
        // the mappings after the loop.
        EXPECT_EQ(step.rc, c.rc) << step.tokens();
        if (c.rc != 0) {
            EXPECT_EQ(step.tokens(), c.tokens);
            EXPECT_TRUE(DdlSteps::prepared().empty()) << "nothing is sent";
        } else {
            EXPECT_EQ(DdlSteps::prepared(), std::vector<std::string>{"CREATE TABLE \"S\".\"M\" ( \"A\" MYTYPES.BIGINT  ) "});
        }
    }
    kvt::qg::clearTypeMappings();
}

}  // namespace
}  // namespace drdatest
