// Mistyped words of the front end's own commands through the parse-only
// entry: a first word that begins no SQL statement makes the statement a
// command at once, so a wrong second word is the front end's syntax error
// naming that word, and never goes to the database as SQL.
#include "ClpParseRig.h"

namespace {

using clptest::Parsed;
using clptest::tokensOf;

class ClpTypoCommands : public clptest::ClpParseTest {
protected:
    void SetUp() override {
        ClpParseTest::SetUp();
        clp_put_cmdcb_text(CLPF_cmdcb_server_prdid, "SQL08020");
    }
};

TEST_F(ClpTypoCommands, AWrongWordAfterACommandsFirstWordIsItsSyntaxError) {
    const struct {
        const char* statement;
        const char* word;  // the word the report names
    } cases[] = {
        {"list database directori", "directori"},
        {"LIST NODE DIRECTORI", "DIRECTORI"},
        {"list tabels", "tabels"},
        {"catalog tcpip nod n1 remote h1 server 50000", "nod"},
        {"catalog databse d1", "databse"},
        {"uncatalog databse d1", "databse"},
        {"reset databse configuration for d1", "databse"},
        {"prune histroy 2020", "histroy"},
        {"register ldpa", "ldpa"},
        {"deregister ldpa", "ldpa"},
        {"query clinet", "clinet"},
        {"start databse manager", "databse"},
        {"stop databse manager", "databse"},
        {"add contcat c1", "contcat"},
        {"initialize tpae", "tpae"},
        {"rewind tpae", "tpae"},
        {"archive lgo for database d1", "lgo"},
        {"change databse d1 comment 'x'", "databse"},
        {"history extra words", "extra"},
        {"refresh ldap databse directory", "databse"},
    };
    for (const auto& c : cases) {
        const Parsed p = parse(c.statement);
        EXPECT_EQ(p.ca.sqlcode, -104) << c.statement;
        EXPECT_EQ(std::string(p.ca.sqlstate, 5), "42601") << c.statement;
        const std::vector<std::string> tokens = tokensOf(p.ca);
        ASSERT_FALSE(tokens.empty()) << c.statement;
        EXPECT_EQ(tokens[0], c.word) << c.statement;
        EXPECT_NE(clp_cmd_id(), CLP_CMD_SQL) << c.statement;
    }
}

// First words that also begin SQL statements still pass a statement the
// grammar does not take on to the database.
TEST_F(ClpTypoCommands, FirstWordsOfSqlStatementsStillPassOnAsSql) {
    for (const char* sql : {"create table t1 (c1 int)", "drop table t1", "update t1 set c1 = 1",
                            "delete from t1", "set schema s1", "insert into t1 values (1)",
                            "refresh table t1", "alter table t1 add column c2 int"}) {
        const Parsed p = parse(sql);
        EXPECT_EQ(p.ca.sqlcode, 0) << sql;
        EXPECT_EQ(clp_cmd_id(), CLP_CMD_SQL) << sql;
    }
}

}  // namespace
