// The catalog definition tables: their counts and names in order, the
// records whose texts are fixed byte for byte, the field widths and
// placeholder rules, the piece lists' lengths, and the statements that the
// phases build from them (the library suffix, the joined formatting).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "catprocphases.h"
#include "catproctables.h"

namespace {

using namespace catalogproc;

template <int Slots>
std::string assembled(const sqlescat_piece_view<Slots>& v) {
    std::string out;
    for (int i = 0; i < v.count; ++i) out += v.pieces[i];
    return out;
}

size_t holes(const char* text) {
    size_t n = 0;
    for (const char* p = text; (p = std::strstr(p, "%s")); p += 2) ++n;
    return n;
}

TEST(CatprocTables, NamesAndCountsStandInTheirOrder) {
    EXPECT_STREQ(vlt_view_table[0].name, "CHECK_CONSTRAINTS");
    EXPECT_STREQ(vlt_view_table[13].name, "ROUTINES");
    EXPECT_STREQ(vlt_view_table[14].base, "SYSROUTINES");
    EXPECT_STREQ(catalog_view_table[0].name, "ATTRIBUTES");
    EXPECT_STREQ(catalog_view_table[99].name, "XMLQUERIES");
    EXPECT_STREQ(stat_view_table[9].name, "XMLSTATS");
    EXPECT_STREQ(schema_view_table[1].name, "SYSJQZ.SQLCOLUMNS");
    EXPECT_STREQ(schema_view_table[9].base, "no base table");
    EXPECT_STREQ(sysfun_proc_table[3].specific, "PUT_SAR1PARM");
    EXPECT_STREQ(sysproc_func_table[33].specific, "DB_PARTITIONS");
    EXPECT_STREQ(sysproc_proc_table[9].specific, "REBIND_ROUTINE");
    EXPECT_STREQ(sysjqz_proc_table[12].specific, "SQLCAMESSAGE");
    // Piece counts: nine single pieces, TABLES and ROUTINES_S in two,
    // ROUTINES in 27; SQLCOLUMNS uses all 35 slots.
    int single = 0;
    for (const auto& v : vlt_view_table) single += v.count == 1;
    EXPECT_EQ(single, 9);
    EXPECT_EQ(vlt_view_table[6].count, 2);
    EXPECT_EQ(vlt_view_table[13].count, 27);
    EXPECT_EQ(schema_view_table[1].count, 35);
    // Two parts for COLUMNS, FUNCTIONS and ROUTINES of SYSCAT only.
    std::string twoParts;
    for (const auto& v : catalog_view_table)
        if (v.parts == 2) twoParts += std::string(v.name) + " ";
    EXPECT_EQ(twoParts, "COLUMNS FUNCTIONS ROUTINES ");
    std::string joinedFuncs;
    for (const auto& r : sysproc_func_table)
        if (r.parts == 2) joinedFuncs += std::string(r.specific) + " ";
    EXPECT_EQ(joinedFuncs, "SNAPSHOT_DBM SNAPSHOT_APPL_INFO SNAPSHOT_APPL SNAPSHOT_DATABASE ");
}

TEST(CatprocTables, TheQuotedRecordsHoldTheirTextsByteForByte) {
    EXPECT_STREQ(catalog_view_table[7].base, "SYSCOLCHECKS");
    EXPECT_STREQ(catalog_view_table[7].name, "COLCHECKS");
    EXPECT_EQ(catalog_view_table[7].parts, 1);
    EXPECT_STREQ(catalog_view_table[7].part1,
                 "create view syscat.colchecks     (constname, tabschema, tabname, colname, usage)  as select      "
                 "constname,tbcreator, tbname, colname, usage  from sysjqz.syscolchecks");
    EXPECT_STREQ(catalog_view_table[7].part2, " ");
    EXPECT_STREQ(stat_view_table[2].text,
                 "create view sysstat.colgroups     (colgroupschema, colgroupname, colgroupid, colgroupcard,      "
                 "numfreq_values, numquantile)  as select      colgroupschema, colgroupname, colgroupid, colgroupcard,"
                 "      numfreq_values, numquantiles  from sysjqz.syscolgroups");
    EXPECT_STREQ(sysfun_func_table[0].part1,
                 "create function SYSFUN.ABS (float) returns float specific abs1 language c not null call no sql "
                 "parameter style kvtsql not variant no external action not fenced external name "
                 "'kvtclifn%s!CLI_udfABS1'");
    EXPECT_STREQ(sysfun_proc_table[0].part1,
                 "CREATE %s %s.get_routine_sar (out sar blob(3M),    in type char(2), in name varchar(257))    "
                 "EXTERNAL NAME 'kvtudp!get_routine_sar'    DYNAMIC RESULT SETS 0 SPECIFIC SYSFUN.%s FENCED "
                 "LANGUAGE C    PARAMETER STYLE KVTSQL");
    EXPECT_STREQ(sysfun_proc_table[0].kind, "PROCEDURE");
    EXPECT_EQ(sysfun_proc_table[0].grant, 1);
    EXPECT_EQ(vlt_view_table[0].count, 1);
    EXPECT_EQ(std::string(vlt_view_table[0].pieces[0]).substr(0, 52),
              "CREATE VIEW SYSJQZ.CHECK_CONSTRAINTS (CONSTRAINT_CAT");
    EXPECT_TRUE(std::string(vlt_view_table[0].pieces[0]).ends_with("AND TYPE IN ('U', 'T') AND NULLS ='N'"));
}

TEST(CatprocTables, PiecesAndPlaceholdersKeepTheirRules) {
    for (const auto& v : vlt_view_table) {
        EXPECT_LT(assembled(v).size(), kStatementBuffer) << v.name;
        for (int i = v.count; i < 27; ++i) EXPECT_EQ(v.pieces[i], nullptr) << v.name;
    }
    for (const auto& v : schema_view_table) EXPECT_LT(assembled(v).size(), kStatementBuffer) << v.name;
    // A piece list is its pieces without separators: the cut falls in
    // front of a blank.
    for (int i = 1; i < vlt_view_table[13].count; ++i) EXPECT_EQ(vlt_view_table[13].pieces[i][0], ' ');
    size_t suffixed = 0;
    for (const auto& f : sysfun_func_table) {
        EXPECT_LE(holes(f.part1), 1u);
        suffixed += holes(f.part1);
        // Every formatted text fits the format buffer.
        EXPECT_LT(functionStatement(f, ".a").size(), kFormatBuffer);
    }
    EXPECT_EQ(suffixed, 131u);
    for (const auto& r : sysproc_proc_table) EXPECT_EQ(holes(r.part1), 3u) << r.specific;
    for (const auto& r : sysjqz_proc_table) EXPECT_EQ(holes(r.part1), 3u) << r.specific;
    for (const auto& r : sysproc_func_table)
        EXPECT_EQ(holes(r.part1) + (r.parts == 2 ? holes(r.part2) : 0), 3u) << r.specific;
}

TEST(CatprocTables, StatementsAreBuiltAsThePhasesBuildThem) {
    EXPECT_STREQ(librarySuffix(kBuildSignature), "");
    EXPECT_STREQ(librarySuffix("QKVT/TRUX"), ".a");
    EXPECT_STREQ(librarySuffix("QKVT/LINUXAMD64"), ".a");
    EXPECT_STREQ(librarySuffix("qkvt/trux"), "");
    EXPECT_NE(functionStatement(sysfun_func_table[0], librarySuffix(kBuildSignature)).find("'kvtclifn!CLI_udfABS1'"),
              std::string::npos);
    EXPECT_NE(functionStatement(sysfun_func_table[0], librarySuffix("QKVT/TRUX")).find("'kvtclifn.a!CLI_udfABS1'"),
              std::string::npos);
    // A text without a placeholder is the same whatever the suffix.
    for (const auto& f : sysfun_func_table)
        if (!holes(f.part1)) {
            EXPECT_EQ(functionStatement(f, ".a"), functionStatement(f, ""));
        }
    // The first routine, kind, schema and specific name in place.
    EXPECT_EQ(routineStatement(sysfun_proc_table[0], false).substr(0, 38), "CREATE PROCEDURE SYSFUN.get_routine_sa");
    EXPECT_NE(routineStatement(sysfun_proc_table[0], false).find("SPECIFIC SYSFUN.GET_SAR FENCED"), std::string::npos);
    // SNAPSHOT_DBM: its two parts formatted as one text, so the specific
    // name of its second part is filled.
    const std::string dbm = routineStatement(sysproc_func_table[0], true);
    EXPECT_EQ(dbm.substr(0, 36), "CREATE FUNCTION SYSPROC.SNAPSHOT_DBM");
    EXPECT_NE(dbm.find(" SPECIFIC SNAPSHOT_DBM EXTERNAL NAME 'kvtdbappext!snapshot_dbm'"), std::string::npos) << dbm;
    EXPECT_EQ(dbm.find('%'), std::string::npos);
    // Names are delimited with their inner quotes doubled.
    EXPECT_EQ(delimited("My\"View"), "\"My\"\"View\"");
}

}  // namespace

namespace {

sqlca tokens(const std::string& text, int16_t length) {
    sqlca ca{};
    std::memcpy(ca.sqlerrmc, text.data(), std::min(text.size(), sizeof ca.sqlerrmc));
    ca.sqlerrml = length;
    return ca;
}

TEST(CatprocEntry, TheAliasIsCutWithinTheTokensAndItsBuffer) {
    const std::string good = "1\xFF" "1208\xFF" "ROOT\xFF" "CATDB\xFF" "QKV08015";
    struct Case {
        std::string text;
        int16_t length;
        bool cut;
        const char* alias;
    } cases[] = {
        {good, static_cast<int16_t>(good.size()), true, "CATDB"},
        {"1\xFF" "2\xFF" "3\xFF" "ELEVENCHARS\xFF", 20, true, "ELEVENCHARS"},
        {"1\xFF" "2\xFF" "3\xFF" "TWELVECHARSX\xFF", 21, false, ""},  // longer than the buffer
        {"1\xFF" "2\xFF" "3\xFF" "CATDB", 11, false, ""},             // no fourth separator
        {good, 12, false, ""},                                         // the length ends before the alias's end
        {"1\xFF" "2\xFF", 4, false, ""},
        {good, -5, false, ""},
        {good, 200, true, "CATDB"},  // a length past the field is taken as the field
    };
    for (const Case& c : cases) {
        char alias[12];
        std::memset(alias, 'x', sizeof alias);
        EXPECT_EQ(cutAlias(tokens(c.text, c.length), alias), c.cut) << c.text;
        if (c.cut) EXPECT_STREQ(alias, c.alias);
    }
}

}  // namespace
