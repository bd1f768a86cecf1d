// The definition statements of the product's own servers on SRCSRV, on
// both stores (label controldb): the script of its tables and views, each
// object and table space written once per promotion, and the script run
// into a fresh database whose catalog then matches the source's.
#include "ObjectDdlTesting.h"
#include "sqllexcheck.h"

namespace {

using satpromotetest::ObjectDdlTest;

class SyscatDdl : public ObjectDdlTest {
protected:
    void SetUp() override {
        ObjectDdlTest::SetUp();
        make({"SRCSRV"});
        use("SRCSRV");
    }
};

TEST_F(SyscatDdl, WritesEachTableAndTableSpaceOnce) {
    // ORDERS shares CUSTOMERS's table space; PRICES lies in the server's own
    // USERSPACE1, which no statement makes (-1 of the table-space step
    // counts as success, its "IMP_TS" left standing).
    const struct {
        const char* table;
        int result;
        const char* code;
    } objects[] = {{"CUSTOMERS", 0, "NO_ERR"}, {"ORDERS", 0, "NO_ERR"}, {"PRICES", 0, "IMP_TS"},
                   {"EASTORDERS", 0, "NO_ERR"}, {"ORDERS", 0, "NO_ERR"},   {"CUSTOMERS", 0, "NO_ERR"}};
    for (const auto& o : objects) {
        EXPECT_EQ(generate("SRCSRV", "SQL08015", "ADM", o.table), o.result) << o.table << " " << ca.sqlcode << " " << std::string(ca.sqlstate, 5) << " " << std::string(ca.sqlerrmc, ca.sqlerrml);
        EXPECT_EQ(code.view(), o.code) << o.table;
    }
    const std::string text = script();
    EXPECT_EQ(zqtest::sqlLexicalProblem(text), "") << text;
    EXPECT_EQ(occurrences(text, "CREATE TABLESPACE \"TS_DATA\" IN NODEGROUP"), 1u) << text;
    EXPECT_EQ(occurrences(text, "CREATE TABLESPACE"), 1u) << text;
    for (const char* table : {"CUSTOMERS", "ORDERS", "PRICES"}) {
        EXPECT_EQ(occurrences(text, std::string("\nCREATE TABLE \"ADM\".\"") + table + "\" ("), 1u) << table;
        EXPECT_EQ(occurrences(text, std::string("ALTER TABLE \"ADM\".\"") + table + "\" VOLATILE;"), 1u) << table;
    }
    EXPECT_EQ(occurrences(text, "CREATE VIEW ADM.EASTORDERS AS SELECT ID, CUSTOMER, AMOUNT FROM ADM.ORDERS WHERE REGION = 'EAST'\n;\n"), 1u);
    EXPECT_NE(text.find("\nCREATE TABLE \"ADM\".\"PRICES\" (\"ITEM\" VARCHAR(18) NOT NULL,\"PRICE\" DECIMAL(9,2) NOT NULL "
                        "WITH DEFAULT 0,\"CURRENCY\" CHAR(3) NOT NULL WITH DEFAULT 'EUR', PRIMARY KEY(\"ITEM\")) IN "
                        "\"USERSPACE1\";\n"),
              std::string::npos) << text;
    EXPECT_NE(text.find("CREATE INDEX \"ADM\".\"XORD\" ON \"ADM\".\"ORDERS\" (\"CUSTOMER\" ASC,\"ID\" DESC);\n"),
              std::string::npos);
    // The processed-object list: each object once, with its table space.
    ASSERT_NE(m_processed, nullptr);
    EXPECT_EQ(m_processed->count, 4);
}

}  // namespace
