// The catalog procedure run by the procedure host on a fresh store
// database, as the engine runs it, on SQLite and on PostgreSQL: the views,
// routines and grants it makes, and a second run that passes over them.
#include "CatprocTesting.h"
#include "catproctables.h"

namespace {

using namespace catproctest;

class CatprocEntry : public CatprocDatabase {
protected:
    // The names of the SYSCAT view table that SYSCAT.TABLES holds: as a
    // recorded view, or as a table of the store's own.
    static size_t syscatViews(Catalog& c) {
        size_t n = 0;
        for (const auto& v : catalogproc::catalog_view_table)
            n += c.rows("SELECT COUNT(*) FROM SYSCAT.TABLES WHERE TABSCHEMA = 'SYSCAT' AND TABNAME = '" +
                        std::string(v.name) + "'") == "1\n";
        return n;
    }
    // What the catalog holds of the procedure's objects, by kind.
    std::string made(Catalog& c) {
        return c.rows("SELECT TABSCHEMA, COUNT(*) FROM SYSCAT.TABLES WHERE TYPE = 'V' AND DEFINER <> 'SYSJQZ' "
                      "AND TABSCHEMA <> 'SYSCAT' GROUP BY TABSCHEMA ORDER BY 1") +
               "SYSCAT|" + std::to_string(syscatViews(c)) + "\n" +
               c.rows("SELECT ROUTINESCHEMA, ROUTINETYPE, COUNT(*) FROM SYSCAT.ROUTINES GROUP BY ROUTINESCHEMA, "
                      "ROUTINETYPE ORDER BY 1, 2") +
               c.rows("SELECT SCHEMA, ROUTINETYPE, EXECUTEAUTH, COUNT(*) FROM SYSCAT.ROUTINEAUTH WHERE GRANTEE = "
                      "'PUBLIC' GROUP BY SCHEMA, ROUTINETYPE, EXECUTEAUTH ORDER BY 1, 2, 3") +
               c.rows("SELECT TABSCHEMA, SELECTAUTH, UPDATEAUTH, COUNT(*) FROM SYSCAT.TABAUTH WHERE GRANTEE = "
                      "'PUBLIC' GROUP BY TABSCHEMA, SELECTAUTH, UPDATEAUTH ORDER BY 1");
    }
};

// Views: the 100 SYSCAT names (those the store's own SYSCAT tables have
// already are -601, passed over), 34 in SYSJQZ (15 standard, 5 compatibility, 14 schema
// views), 10 in SYSSTAT. Routines in the tables' counts; the functions got
// EXECUTE without the grant option from the privilege phase, the routines
// of the routine phases with it.
constexpr const char* kMade =
    "SYSJQZ|34\nSYSSTAT|10\nSYSCAT|100\n"
    "SYSFUN|F|146\nSYSFUN|P|4\nSYSJQZ|P|13\nSYSPROC|F|34\nSYSPROC|P|21\n"
    "SYSFUN|F|Y|146\nSYSFUN|P|G|4\nSYSJQZ|P|G|13\nSYSPROC|F|G|34\nSYSPROC|P|G|21\n"
    "SYSCAT|Y|N|100\nSYSJQZ|Y|N|33\nSYSSTAT|Y|Y|10\n";

TEST_F(CatprocEntry, AFreshDatabaseGetsItsCatalogAndASecondRunPassesOverIt) {
    const zqtest::ProgramEnd first = runCatproc();
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_NE(first.out.find("return 1\n"), std::string::npos) << first.out;
    // The caller's sqlca as the CLI packages' bind left it.
    EXPECT_NE(first.out.find("sqlca: sqlcode 0 sqlstate 00000"), std::string::npos) << first.out;
    {
        Catalog catalog(kAlias);
        ASSERT_TRUE(catalog.connected());
        EXPECT_EQ(made(catalog), kMade);
        // The packages: the procedure's, the administration interface's and the CLI's.
        EXPECT_EQ(catalog.rows("SELECT PKGNAME FROM SYSCAT.PACKAGES WHERE PKGNAME IN ('SQLE2E08', 'KVTAJGRT') ORDER BY 1"),
                  "KVTAJGRT\nSQLE2E08\n");
        // A recorded catalog view has no object of the back end.
        EXPECT_EQ(catalog.run("SELECT * FROM SYSCAT.ATTRIBUTES"), -204);
        EXPECT_EQ(catalog.rows("SELECT TEXT FROM SYSCAT.VIEWS WHERE VIEWSCHEMA = 'SYSSTAT' AND VIEWNAME = 'COLGROUPS'"),
                  "create view sysstat.colgroups     (colgroupschema, colgroupname, colgroupid, colgroupcard,      "
                  "numfreq_values, numquantile)  as select      colgroupschema, colgroupname, colgroupid, "
                  "colgroupcard,      numfreq_values, numquantiles  from sysjqz.syscolgroups\n");
        EXPECT_EQ(catalog.rows("SELECT IMPLEMENTATION, FUNCTIONTYPE, RTRIM(LANGUAGE) FROM SYSCAT.ROUTINES WHERE "
                               "SPECIFICNAME = 'ABS1'"),
                  "kvtclifn!CLI_udfABS1|S|C\n");
    }
    const zqtest::ProgramEnd second = runCatproc();
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_NE(second.out.find("return 1\nsqlca: sqlcode 0 sqlstate 00000"), std::string::npos) << second.out;
    Catalog catalog(kAlias);
    EXPECT_EQ(made(catalog), kMade);
}

}  // namespace
