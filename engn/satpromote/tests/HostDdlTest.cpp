// The definition statements of host and midrange servers on their seeded
// catalogs (HOSTV4, HOSTV3, MIDR) on both stores (label controldb): the
// table space, the table and its index statements, each once per
// promotion; host V3's table-space statement as the object's warning; the
// view a midrange catalog cannot give.
#include "ObjectDdlTesting.h"
#include "sqllexcheck.h"

namespace {

using satpromotetest::ObjectDdlTest;

class HostDdl : public ObjectDdlTest {
protected:
    void SetUp() override {
        ObjectDdlTest::SetUp();
        make({"SRCSRV", "HOSTV4", "HOSTV3"});  // SRCSRV: see MidrangeDdl
    }
};

TEST_F(HostDdl, WritesTheTableSpaceTableAndIndexOfVersionFour) {
    use("HOSTV4");
    ASSERT_EQ(generate("HOSTV4", "HVQ04010", "ADM", "ORDERS"), 0) << code.view() << " " << ca.sqlcode;
    // The table-space statement's -1 counts as success; its code stays.
    EXPECT_EQ(code.view(), "IMP_TS");
    const std::string text = script();
    EXPECT_EQ(text,
              "CREATE TABLESPACE \"TSORD\" IN \"DBORD\" NUMPARTS 2 (PARTS 1 USING STOGROUP \"SGORD\" PRIQTY 720 SECQTY 72 "
              "ERASE NO FREEPAGE 0 PCTFREE 5 GBPCACHE CHANGED,PARTS 2 USING STOGROUP \"SGORD\" PRIQTY 720 SECQTY 72 "
              "ERASE NO FREEPAGE 0 PCTFREE 5 GBPCACHE CHANGED) BUFFERPOOL \"BP0\" LOCKRULE PAGE LOCKMAX 1000 CLOSE YES "
              "COMPRESS NO;\n"
              "\nCREATE TABLE \"ADM\".\"ORDERS\"(\"ID\" INTEGER NOT NULL,\"CUSTOMER\" INTEGER NOT NULL,\"NOTE\" "
              "VARCHAR(40),\"AMOUNT\" DECIMAL(9,2)) DATA CAPTURE CHANGES IN \"TSORD\";\n\n"
              "CREATE TYPE 2 UNIQUE INDEX \"ADM\".\"XORD\" ON \"ADM\".\"ORDERS\"\n(\"CUSTOMER\" ASC,\"ID\" DESC);\n\n");
    EXPECT_EQ(zqtest::sqlLexicalProblem(text), "");
    // Named again, and its view: the table once, the view's text written.
    ASSERT_EQ(generate("HOSTV4", "HVQ04010", "ADM", "ORDERS"), 0);
    EXPECT_EQ(script(), text);
    ASSERT_EQ(generate("HOSTV4", "HVQ04010", "ADM", "EASTORD"), 0) << code.view();
    EXPECT_EQ(script(), text + "CREATE VIEW ADM.EASTORD AS SELECT ID, CUSTOMER, AMOUNT \nFROM ADM.ORDERS WHERE NOTE = 'EAST'\n;\n");
}

TEST_F(HostDdl, MakesTheObjectAWarningOnVersionThree) {
    use("HOSTV3");
    EXPECT_EQ(generate("HOSTV3", "HVQ03010", "ADM", "CUSTOMERS"), -1) << code.view() << " " << ca.sqlcode;
    EXPECT_EQ(code.view(), "IMP_TS");
    const std::string text = script();
    EXPECT_EQ(text,
              "CREATE TABLESPACE \"TSCUST\" IN \"DBORD\" USING STOGROUP \"SGCUST\" PRIQTY 48 SECQTY 24 ERASE NO FREEPAGE 0 "
              "PCTFREE 10 SEGSIZE 4 BUFFERPOOL \"BP1\" LOCKRULE ANY CLOSE NO COMPRESS NO;\n"
              "\nCREATE TABLE \"ADM\".\"CUSTOMERS\"(\"ID\" INTEGER NOT NULL,\"NAME\" CHAR(40) NOT NULL) DATA CAPTURE NONE "
              "IN \"TSCUST\" AUDIT ALL;\n\n");
    EXPECT_EQ(zqtest::sqlLexicalProblem(text), "");
    // A second table in a written table space: no second CREATE TABLESPACE.
    EXPECT_EQ(generate("HOSTV3", "HVQ03010", "ADM", "ORDERS"), -1) << code.view();
    EXPECT_EQ(occurrences(script(), "CREATE TABLESPACE"), 2u);  // TSORD, then TSCUST
    EXPECT_EQ(generate("HOSTV3", "HVQ03010", "ADM", "CUSTOMERS"), 0);
    EXPECT_EQ(occurrences(script(), "CREATE TABLE \"ADM\".\"CUSTOMERS\""), 1u);
}

TEST_F(HostDdl, DispatchesTheTableSpaceStatementByTag) {
    runOn("HOSTV4", {"INSERT INTO SYSJQZ.SYSTABLESPACE VALUES ('TSBARE', 'ADM', 'DBORD', 'BP0', 0, 'A', 'N', ' ', 'N', 0, 0, 'N', 0)"});
    use("HOSTV4");
    const struct {
        const char* tag;
        int result;
        const char* code;
    } cases[] = {
        {"HVQ0401", -1, "IMP_TS"}, {"HVQ0501", -1, "IMP_TS"}, {"HVQ0301", -1, "IMP_TS"}, {"HVQ0203", -1, "IMP_TS"},
        // Version 6: the V4 writer answers -1, so the auxiliary tables are not read.
        {"HVQ0601", -1, "IMP_TS"}, {"HVQ0701", 700, "PTS001"}, {"SQL0502", 700, "PTS001"}, {"ABC0101", 700, "PTS001"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        satpromote::PromoteScript out;
        ASSERT_TRUE(out.create(8192));
        satpromote::StepCode step;
        sqlca sca = satpromote::cleanSqlca();
        EXPECT_EQ(satpromote::ddl::generateTableSpaceDdl("HOSTV4", c.tag, "ADM", "ORDERS", "TSORD", "DBORD", out, step, sca),
                  c.result);
        EXPECT_EQ(step.view(), c.code);
        EXPECT_EQ(out.length == 0, c.result == 700);
    }
    // The auxiliary tables of version 6, read on their own: -1 after the rows.
    satpromote::PromoteScript out;
    satpromote::StepCode step;
    sqlca sca = satpromote::cleanSqlca();
    EXPECT_EQ(satpromote::ddl::readAuxiliaryTables("ADM", "ORDERS", out, sca, step), -1);
    // A table space without partition rows fails at the first fetch.
    satpromote::PromoteScript more;
    ASSERT_TRUE(more.create(8192));
    EXPECT_EQ(satpromote::ddl::generateTableSpaceDdl("HOSTV4", "HVQ0401", "ADM", "T", "TSBARE", "DBORD", more, step, sca), 100);
    EXPECT_EQ(step.view(), "PTS008");
    EXPECT_EQ(more.length, 0u);
}

class MidrangeDdl : public ObjectDdlTest {
protected:
    void SetUp() override {
        ObjectDdlTest::SetUp();
        // SRCSRV too: a seeded catalog made again in a later test of the
        // process cannot be connected unless a store's creation comes first.
        make({"SRCSRV", "MIDR"});
    }
};

TEST_F(MidrangeDdl, WritesTheTableAndItsIndexWithItsKeys) {
    use("MIDR");
    ASSERT_EQ(generate("MIDR", "WPJ05010", "ADMLIB", "ORDERS"), 0) << code.view() << " " << ca.sqlcode;
    const std::string text = script();
    EXPECT_EQ(text,
              "CREATE TABLE \"ADMLIB\".\"ORDERS\"(\"ID\" INTEGER NOT NULL,\"CUSTOMER\" CHAR(40) CCSID 37,\"AMOUNT\" "
              "DECIMAL(9,2) FOR BIT DATA);\n\n"
              "CREATE UNIQUE INDEX \"ADMLIB\".\"XORD\" ON \"ADMLIB\".\"ORDERS\"\n(\"ID\" ASC);\n\n");
    EXPECT_EQ(zqtest::sqlLexicalProblem(text), "");
    ASSERT_EQ(generate("MIDR", "WPJ05010", "ADMLIB", "ORDERS"), 0);
    EXPECT_EQ(script(), text);
}

TEST_F(MidrangeDdl, RefusesAView) {
    runOn("MIDR", {"INSERT INTO KOBRI.SYSTABLES VALUES ('V1', 'ADMLIB', 'V1', 'ADMLIB', 'V1', 'ADMLIB', 'V', 1)"});
    use("MIDR");
    EXPECT_EQ(generate("MIDR", "WPJ05010", "ADMLIB", "V1"), 700);
    EXPECT_EQ(code.view(), "QSVUNS");
    EXPECT_EQ(script(), "");
}

}  // namespace
