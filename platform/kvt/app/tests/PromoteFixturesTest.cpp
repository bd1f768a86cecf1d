// The promotion's servers on SQLite and on PostgreSQL: each holds the rows
// its description gives, read with the back end's own program, the nine
// packages bound where the description wants them, and the statement of a
// server left unbound answers -805.
#include "PromoteTesting.h"
#include "StaticSqlTesting.h"

namespace {

using namespace kvtstoretest;

class PromoteFixtures : public PromoteServersTest {};

TEST_F(PromoteFixtures, EveryServerHoldsTheRowsOfItsDescription) {
    make({}, {"TGTSRV"});
    const struct {
        const char* alias;
        const char* schema;
        const char* name;
        const char* columns;
        const char* order;  // the query's ORDER BY, or ""
        const char* rows;
    } cases[] = {
        {"LOCALDB", "JVB", "JQZSNAP_SUBS_SET", "set_name || ':' || whos_on_first", "ORDER BY 1", "SET1:F\nSET1:S\nSET2:S\n"},
        {"CTLSRV", "JVB", "JQZSNAP_SUBS_MEMBR", "count(*)", "", "3\n"},
        {"CTLSRV", "SATADMIN", "SATELLITES", "id", "ORDER BY 1", "SAT001\nSAT002\n"},
        {"SRCSRV", "JVB", "JQZSNAP_REGISTER", "source_table || ':' || source_structure", "ORDER BY 1",
         "CUSTOMERS:1\nORDERS:1\nPRICES:3\n"},
        {"SRCSRV", "ADM", "CUSTOMERS", "name", "ORDER BY 1", "O'NEIL\nSMITH\n"},
        {"SRCSRV", "ADM", "PRICES", "currency", "", "EUR\n"},
        {"SRCSRV", "JVB", "JQZSNAP_PRUNCNTL", "count(*)", "", "2\n"},
        {"SRCSRV", "JVB", "JQZSNAP_UOW", "count(*)", "", "1\n"},
        {"TGTSRV", "TGT", "ORDERS", "count(*)", "", "0\n"},
        {"HOSTV4", "SYSJQZ", "SYSTABLES", "name", "ORDER BY 1", "CUSTOMERS\nEASTORD\nORDERS\n"},
        {"HOSTV3", "SYSJQZ", "SYSKEYS", "colname || ':' || colseq", "ORDER BY colseq", "CUSTOMER:1\nID:2\n"},
        {"HOSTV4", "SYSJQZ", "SYSVIEWDEP", "bname || ':' || dname", "", "ORDERS:EASTORD\n"},
        {"MIDR", "KOBRI", "SYSCOLUMNS", "name", "ORDER BY colno", "ID\nCUSTOMER\nAMOUNT\n"},
        {"MIDR", "KOBRI", "SYSTABLES", "trim(system_table_schema)", "", "ADMLIB\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.alias) + " " + c.name);
        const std::string rows =
            backendRows(c.alias, c.schema, std::string("SELECT ") + c.columns + " FROM " + c.schema + "." + c.name + " " + c.order);
        EXPECT_EQ(rows, c.rows);
    }
    // SYSCAT of the store servers holds their objects: the index, the view
    // on a view, the table spaces with their containers on disk.
    EXPECT_EQ(backendRows("SRCSRV", "SYSCAT", "SELECT indname FROM SYSCAT.INDEXES WHERE indname = 'XORD'"), "XORD\n");
    EXPECT_EQ(backendRows("SRCSRV", "SYSCAT", "SELECT viewname FROM SYSCAT.VIEWS ORDER BY 1"), "BIGEASTORDERS\nEASTORDERS\n");
    EXPECT_EQ(backendRows("SRCSRV", "SYSCAT", "SELECT tbspace FROM SYSCAT.TABLES WHERE tabname = 'ORDERS'"), "TS_DATA\n");
    EXPECT_TRUE(std::filesystem::exists(m_servers->folder("SRCSRV") + "/ts_data.dat"));
    // The nine packages where bound, none where not; a catalog's as rows.
    for (const char* alias : {"LOCALDB", "CTLSRV", "SRCSRV", "HOSTV4", "HOSTV3", "MIDR"})
        EXPECT_EQ(backendRows(alias, "SYSCAT", "SELECT count(*) FROM SYSCAT.PACKAGES"), "9\n") << alias;
    EXPECT_EQ(backendRows("TGTSRV", "SYSCAT", "SELECT count(*) FROM SYSCAT.PACKAGES"), "0\n");
}

// The runtime on the servers: a store's product identifier and a catalog
// server's, the packages found where bound, -805 where not.
TEST_F(PromoteFixtures, TheRuntimeFindsThePackagesOfEachServer) {
    make({"LOCALDB", "TGTSRV", "HOSTV4", "MIDR"}, {"TGTSRV"});
    const std::string token = fileText(m_store.install().install() + "/bnd/promote.bnd")
                                  .substr(std::string("KVTBND 1\nPACKAGE NULLID PROMOTE\nTOKEN ").size(), 8);
    const Module promote("PROMOTE", token);
    const struct {
        const char* alias;
        const char* product;
        const char* probe;  // PREPARE of section 2
        int32_t sqlcode;
    } cases[] = {
        {"LOCALDB", "SQL08015", "SELECT COUNT(*) FROM JVB.JQZSNAP_SUBS_SET ", 0},
        {"TGTSRV", "SQL08015", "SELECT COUNT(*) FROM TGT.ORDERS ", SQLA_PACKAGE_NOT_FOUND},
        {"HOSTV4", "HVQ04010", "SELECT COUNT(*) FROM SYSJQZ.SYSTABLES ", 0},
        {"MIDR", "WPJ05010", "SELECT COUNT(*) FROM KOBRI.SYSTABLES ", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.alias);
        StoreSession session;
        ASSERT_TRUE(session.connect(c.alias));
        char product[9] = {};
        SQLSMALLINT length = 0;
        ASSERT_TRUE(SQL_SUCCEEDED(SQLGetInfo(session.dbc(), KVTCLI_INFO_PRODUCT_ID, product, sizeof product, &length)));
        EXPECT_STREQ(product, c.product);
        EXPECT_EQ(runStatic(promote, SQLA_PREPARE, 2, {}, {}, c.probe).sqlcode, c.sqlcode);
    }
    // A host catalog answers its rows through a static cursor of the
    // promotion's table reader, prepared on its dynamic section.
    StoreSession host;
    ASSERT_TRUE(host.connect("HOSTV4"));
    const Module tables("PROMOTBL", fileText(m_store.install().install() + "/bnd/promotbl.bnd")
                                        .substr(std::string("KVTBND 1\nPACKAGE NULLID PROMOTBL\nTOKEN ").size(), 8));
    ASSERT_EQ(runStatic(tables, SQLA_PREPARE, 1, {}, {},
                        "SELECT     TSNAME, DBNAME,AUDITING,DATACAPTURE,TYPE     FROM SYSJQZ.SYSTABLES WHERE CREATOR = 'ADM' "
                        "AND NAME = 'ORDERS'")
                  .sqlcode,
              0);
    ASSERT_EQ(runStatic(tables, SQLA_OPEN, 1).sqlcode, 0);
    char tsname[9] = {};
    int16_t ind = 0;
    EXPECT_EQ(runStatic(tables, SQLA_FETCH, 1, {}, {{tsname, &ind, SQLA_TYPE_CSTRING + 1, sizeof tsname}}).sqlcode, 0);
    EXPECT_EQ(std::string(tsname).substr(0, 5), "TSORD");
    EXPECT_EQ(runStatic(tables, SQLA_CLOSE, 1).sqlcode, 0);
}

}  // namespace
