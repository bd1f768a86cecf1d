// The table class's maintenance methods over SAMPLE on the provider's
// connection: SetIntegrity's statements as the store receives them, a
// violating row found by IMMEDIATE CHECKED (put there past the catalog
// with the back end's own client), the refusals that run nothing; and the
// request blocks that RunStatistics, Reorganize and QuiesceTableSpaces
// hand the connection thread, seen by a worker that stands in for the
// utility while a test runs.
#include <cstring>

#include "ObjectClassTesting.h"
#include "cliwork.h"
#include "maintenance.h"

namespace {

using namespace mgmtprovtest;

// The worker of one request code replaced for the test's time by one
// that keeps what the block held.
class BlockRecorder {
public:
    BlockRecorder(int32_t code, wmiRequestWorker worker) : code_(code), old_(wmiSetRequestWorker(code, worker)) {}
    ~BlockRecorder() { wmiSetRequestWorker(code_, old_); }

private:
    int32_t code_;
    wmiRequestWorker old_;
};

struct Seen {
    int calls = 0;
    std::string table, index, tableSpace;
    bool indexNull = true, spaceNull = true;
    uint16_t count = 0;
    std::vector<std::string> names;
    char option = 0, share = 0;
    int32_t mode = 0;
};
Seen seen;

int16_t statisticsSeen(void*, void* data, struct sqlca*, wmiErrorRecord*) {
    const auto& r = *static_cast<wmiRunStatisticsRequest*>(data);
    ++seen.calls;
    seen.table = r.table;
    seen.count = r.indexCount;
    for (uint16_t i = 0; i < r.indexCount; ++i) seen.names.emplace_back(r.indexes[i]);
    seen.option = char(r.statsOption);
    seen.share = char(r.shareLevel);
    return 0;
}

int16_t reorganizeSeen(void*, void* data, struct sqlca*, wmiErrorRecord*) {
    const auto& r = *static_cast<wmiReorganizeRequest*>(data);
    ++seen.calls;
    seen.table = r.table;
    seen.indexNull = !r.index;
    seen.spaceNull = !r.tableSpace;
    if (r.index) seen.index = r.index;
    if (r.tableSpace) seen.tableSpace = r.tableSpace;
    return 0;
}

int16_t quiesceSeen(void*, void* data, struct sqlca* ca, wmiErrorRecord*) {
    const auto& r = *static_cast<wmiQuiesceTableSpacesRequest*>(data);
    ++seen.calls;
    seen.table = r.table;
    seen.mode = r.mode;
    ca->sqlcode = 1;  // a warning comes back in ReturnValue
    return 0;
}

class TableMaintenance : public ObjectClassTest {
protected:
    void SetUp() override {
        ObjectClassTest::SetUp();
        seen = Seen{};
        ASSERT_EQ(sql("CREATE TABLE ADM.P (ID INTEGER NOT NULL PRIMARY KEY)"), 0);
        ASSERT_EQ(sql("CREATE TABLE ADM.T (ID INTEGER NOT NULL, AMOUNT INTEGER, CONSTRAINT POSITIVE CHECK (AMOUNT > 0))"),
                  0);
        ASSERT_EQ(sql("CREATE TABLE ADM.E (ID INTEGER NOT NULL, AMOUNT INTEGER)"), 0);
        ASSERT_EQ(sql("INSERT INTO ADM.T VALUES (1, 5)"), 0);
    }
    Call run(const char16_t* name, const Props& in, const std::u16string& table = u"ADM.T") {
        return method(u"JQZKVT_Table.Name=\"" + table + u"\"", name, u"JQZKVT_Table", in);
    }
    Call integrity(const Props& setting) {
        return run(u"SetIntegrity", {O(u"IntegritySetting", object(u"JQZKVT_IntegritySetting", setting))});
    }
};

TEST_F(TableMaintenance, SetIntegrityRunsTheStatementOfEachMode) {
    struct Case {
        const char* what;
        Props setting;
        std::string statement;
    } const cases[] = {
        {"unchecked, no flag", {S16(u"IntegrityMode", 0)}, "SET INTEGRITY FOR ADM.T  IMMEDIATE UNCHECKED"},
        {"unchecked, two flags",
         {S16(u"IntegrityMode", 0), F(u"ForeignKeyCheck", true), F(u"ConstraintCheck", false), F(u"SummaryCheck", true)},
         "SET INTEGRITY FOR ADM.T FOREIGN KEY,SUMMARY IMMEDIATE UNCHECKED"},
        {"unchecked, every flag",
         {S16(u"IntegrityMode", 0), F(u"ForeignKeyCheck", true), F(u"ConstraintCheck", true), F(u"DataLinkCheck", true),
          F(u"SummaryCheck", true), F(u"GeneratedColumn", true)},
         "SET INTEGRITY FOR ADM.T FOREIGN KEY,CHECK,DATALINK RECONCILE PENDING,SUMMARY,GENERATED COLUMN IMMEDIATE "
         "UNCHECKED"},
        {"off", {S16(u"IntegrityMode", 2)}, "SET INTEGRITY FOR ADM.T OFF"},
        {"checked with exception table",
         {S16(u"IntegrityMode", 1), F(u"ForceGenerated", true), T(u"ExceptionTableName", u"ADM.E")},
         "SET INTEGRITY FOR ADM.T IMMEDIATE CHECKED FORCE GENERATED FOR EXCEPTION IN ADM.T USE ADM.E"},
        {"checked", {S16(u"IntegrityMode", 1)}, "SET INTEGRITY FOR ADM.T IMMEDIATE CHECKED"},
        {"datalink pending", {S16(u"IntegrityMode", 3)}, "SET INTEGRITY FOR ADM.T TO DATALINK RECONCILE PENDING"},
    };
    for (const Case& c : cases) {
        StatementRecorder recorder;
        const Call done = integrity(c.setting);
        EXPECT_EQ(done.status, S_OK) << c.what;
        EXPECT_EQ(recorder.executed(), std::vector<std::string>{c.statement}) << c.what;
        EXPECT_NE(done.returned_(u"StatusCode"), u"87") << c.what << ": " << narrow(done.returned_(u"ParameterInfo"));
    }
    // OFF then UNCHECKED: the catalog shows the state each left.
    EXPECT_EQ(integrity({S16(u"IntegrityMode", 2)}).returned_(u"StatusCode"), u"0");
    EXPECT_EQ(catalogRows("STATUS", "TABLES", "TABSCHEMA = 'ADM' AND TABNAME = 'T'"), "C\n");
    const Call unchecked = integrity({S16(u"IntegrityMode", 0), F(u"ConstraintCheck", true)});
    EXPECT_EQ(unchecked.returned_(u"StatusCode"), u"0") << narrow(unchecked.returned_(u"Description"));
    EXPECT_EQ(catalogRows("STATUS", "TABLES", "TABSCHEMA = 'ADM' AND TABNAME = 'T'"), "N\n");
}

TEST_F(TableMaintenance, ImmediateCheckedFindsTheViolatingRowAndGivesTheStoresCode) {
    ASSERT_EQ(integrity({S16(u"IntegrityMode", 2)}).returned_(u"StatusCode"), u"0");
    // A row the back end would refuse, put in past the catalog.
    if (backend_ == zqtest::Backend::SQLite) {
        sqlite("ADM.db", "PRAGMA ignore_check_constraints = ON; INSERT INTO T VALUES (2, -5)");
    } else {
        psql("DO $$ DECLARE c record; BEGIN SELECT conname, pg_get_constraintdef(oid) AS d INTO c FROM pg_constraint "
             "WHERE conrelid = 'adm.t'::regclass AND contype = 'c'; EXECUTE format('ALTER TABLE adm.t DROP CONSTRAINT "
             "%I', c.conname); INSERT INTO adm.t VALUES (2, -5); EXECUTE format('ALTER TABLE adm.t ADD CONSTRAINT %I "
             "%s NOT VALID', c.conname, c.d); END $$");
    }
    const Call checked = integrity({S16(u"IntegrityMode", 1)});
    EXPECT_EQ(checked.status, S_OK);
    EXPECT_EQ(checked.returned_(u"StatusCode"), u"-545") << narrow(checked.returned_(u"Description"));
    EXPECT_EQ(catalogRows("STATUS", "TABLES", "TABSCHEMA = 'ADM' AND TABNAME = 'T'"), "C\n");
    // With the exception table the row moves out and the table is checked.
    const Call moved = integrity({S16(u"IntegrityMode", 1), T(u"ExceptionTableName", u"ADM.E")});
    EXPECT_EQ(moved.returned_(u"StatusCode"), u"0") << narrow(moved.returned_(u"Description"));
    EXPECT_EQ(catalogRows("STATUS", "TABLES", "TABSCHEMA = 'ADM' AND TABNAME = 'T'"), "N\n");
}

TEST_F(TableMaintenance, SetIntegrityRefusalsRunNothing) {
    struct Case {
        const char* what;
        Props in;
        std::u16string parameter;
        std::u16string table = u"ADM.T";
    };
    auto setting = [&](const Props& p) { return Props{O(u"IntegritySetting", object(u"JQZKVT_IntegritySetting", p))}; };
    const Case cases[] = {
        {"mode 4", setting({S16(u"IntegrityMode", 4)}), u"IntegritySetting.IntegrityMode=4"},
        {"mode -1", setting({S16(u"IntegrityMode", -1)}), u"IntegritySetting.IntegrityMode=-1"},
        {"no mode", setting({F(u"ForeignKeyCheck", true)}), u"IntegritySetting.IntegrityMode=(null)"},
        {"no setting", {}, u"IntegritySetting=(null)"},
        {"exception table that is no name",
         setting({S16(u"IntegrityMode", 1), T(u"ExceptionTableName", u"ADM.E; DROP TABLE ADM.T")}),
         u"ExceptionTableName"},
        {"exception table too long", setting({S16(u"IntegrityMode", 1), T(u"ExceptionTableName", std::u16string(200, u'E'))}),
         u"ExceptionTableName"},
        {"table key that is no name", setting({S16(u"IntegrityMode", 2)}), u"Name", u"ADM.T OFF; DROP TABLE ADM.T"},
    };
    for (const Case& c : cases) {
        StatementRecorder recorder;
        const Call refused = run(u"SetIntegrity", c.in, c.table);
        EXPECT_EQ(refused.status, S_OK) << c.what;
        EXPECT_EQ(refused.returned_(u"StatusCode"), u"87") << c.what;
        EXPECT_EQ(refused.returned_(u"ParameterInfo"), c.parameter) << c.what;
        EXPECT_EQ(refused.returned_(u"Operation"), u"SetIntegrity") << c.what;
        EXPECT_TRUE(recorder.executed().empty()) << c.what;
    }
    EXPECT_EQ(catalogRows("STATUS", "TABLES", "TABSCHEMA = 'ADM' AND TABNAME = 'T'"), "N\n");
}

TEST_F(TableMaintenance, RunStatisticsPassesItsDefaultsAndEveryIndexNameOrRefusesMoreThan32) {
    BlockRecorder recorder(kRunStatisticsRequest, statisticsSeen);
    const Call plain = run(u"RunStatistics", {});
    EXPECT_EQ(plain.returned_(u"StatusCode"), u"0") << narrow(plain.returned_(u"Description"));
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.table, "ADM.T");
    EXPECT_EQ(seen.option, 'T');
    EXPECT_EQ(seen.share, 'R');
    EXPECT_EQ(seen.count, 0);

    seen = Seen{};
    const Call three = run(u"RunStatistics", {T(u"RunStatOption", u"I"), T(u"ShareOption", u"C"),
                                              TA(u"IndexName", {u"ADM.I1", u"I2", u"\"i 3\""})});
    EXPECT_EQ(three.returned_(u"StatusCode"), u"0");
    EXPECT_EQ(seen.count, 3);
    EXPECT_EQ(seen.names, (std::vector<std::string>{"ADM.I1", "I2", "\"i 3\""}));
    EXPECT_EQ(seen.option, 'I');
    EXPECT_EQ(seen.share, 'C');

    seen = Seen{};
    std::vector<std::u16string> many;
    for (int i = 0; i < 33; ++i) many.push_back(u"I" + wide(std::to_string(i)));
    for (const auto& in : {Props{TA(u"IndexName", many)}, Props{TA(u"IndexName", {std::u16string(129, u'I')})},
                           Props{TA(u"IndexName", {u"I1; DROP TABLE ADM.T"})}}) {
        const Call refused = run(u"RunStatistics", in);
        EXPECT_EQ(refused.returned_(u"StatusCode"), u"87");
        EXPECT_EQ(refused.returned_(u"ParameterInfo"), u"IndexName");
    }
    EXPECT_EQ(seen.calls, 0);
    many.pop_back();
    EXPECT_EQ(run(u"RunStatistics", {TA(u"IndexName", many)}).returned_(u"StatusCode"), u"0");
    EXPECT_EQ(seen.count, 32);
}

TEST_F(TableMaintenance, ReorganizeAndQuiesceHandTheirBlocksOver) {
    {
        BlockRecorder recorder(kReorganizeRequest, reorganizeSeen);
        EXPECT_EQ(run(u"Reorganize", {}).returned_(u"StatusCode"), u"0");
        EXPECT_TRUE(seen.indexNull);
        EXPECT_TRUE(seen.spaceNull);
        EXPECT_EQ(run(u"Reorganize", {T(u"TableSpaceName", u"USERSPACE1"), T(u"IndexName", u"ADM.I1")})
                      .returned_(u"StatusCode"),
                  u"0");
        EXPECT_EQ(seen.calls, 2);
        EXPECT_EQ(seen.index, "ADM.I1");
        EXPECT_EQ(seen.tableSpace, "USERSPACE1");
        EXPECT_EQ(run(u"Reorganize", {T(u"IndexName", u"I1 USING x")}).returned_(u"ParameterInfo"), u"IndexName");
        EXPECT_EQ(seen.calls, 2);
    }
    seen = Seen{};
    {
        BlockRecorder recorder(kQuiesceTableSpacesRequest, quiesceSeen);
        const Call missing = run(u"QuiesceTableSpaces", {});
        EXPECT_EQ(missing.returned_(u"ParameterInfo"), u"QuiesceMode=(null)");
        EXPECT_EQ(missing.returned_(u"Operation"), u"QuiesceTableSpaces");
        EXPECT_EQ(seen.calls, 0);
        const Call warned = run(u"QuiesceTableSpaces", {S16(u"QuiesceMode", -2)});
        EXPECT_EQ(seen.calls, 1);
        EXPECT_EQ(seen.mode, -2);
        EXPECT_EQ(seen.table, "ADM.T");
        EXPECT_EQ(warned.returned_(u"StatusCode"), u"1");
        EXPECT_EQ(warned.returned_(u"Operation"), u"sqluvqdp");
    }
}

}  // namespace

namespace {

// The utilities themselves on the SQL store: statistics and reorganisation
// run (the catalog's cardinality follows), the quiesce of table spaces is
// the store's refusal.
TEST_F(TableMaintenance, StatisticsAndReorganisationReachTheUtilitiesOfTheStore) {
    ASSERT_EQ(sql("INSERT INTO ADM.T VALUES (2, 6)"), 0);
    ASSERT_EQ(sql("CREATE INDEX ADM.TI ON ADM.T (ID)"), 0);
    const Call statistics = run(u"RunStatistics", {TA(u"IndexName", {u"ADM.TI"})});
    EXPECT_EQ(statistics.returned_(u"StatusCode"), u"0") << narrow(statistics.returned_(u"Description"));
    EXPECT_EQ(catalogRows("CARD", "TABLES", "TABSCHEMA = 'ADM' AND TABNAME = 'T'"), "2\n");
    const Call unknown = run(u"RunStatistics", {TA(u"IndexName", {u"ADM.NOSUCH"})});
    EXPECT_EQ(unknown.returned_(u"StatusCode"), u"-204") << narrow(unknown.returned_(u"Description"));
    EXPECT_EQ(unknown.returned_(u"Operation"), u"sqlustat_api");
    const Call reorganized = run(u"Reorganize", {});
    EXPECT_EQ(reorganized.returned_(u"StatusCode"), u"0") << narrow(reorganized.returned_(u"Description"));
    const Call quiesced = run(u"QuiesceTableSpaces", {S16(u"QuiesceMode", 0)});
    EXPECT_EQ(quiesced.returned_(u"StatusCode"), u"-270") << narrow(quiesced.returned_(u"Description"));
    EXPECT_EQ(quiesced.returned_(u"Operation"), u"sqluvqdp");
}

}  // namespace
