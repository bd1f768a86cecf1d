// Loads into tables with an identity column and generated columns through a
// running node, as processes (`ctest -R GenColLoadNode`): kvtinstd of a test
// instance with the real libdatautil.so, one load request per IDENTITY… and
// GENERATED… file type modifier (MODIFIED BY of the request), each into a
// table of its own; the rows read back by kvteng from the stopped node's
// files against what PostgreSQL gives the same good rows (the PostgreSQL leg
// of scripts/test: GENERATED ALWAYS AS IDENTITY and stored generated columns
// of the same expressions), else against the expressions computed here.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "LoadNodeRig.h"
#include "loadref.h"
#include "targetpaths.h"

namespace {

// The table's columns; every load's table has them (with its own name).
// The sequence keeps no cache, so that the many formatters of a node's load
// hand out exactly the values 1 .. N between them, as PostgreSQL does.
constexpr const char* kColumns =
    "(C1 SMALLINT NOT NULL, C2 SMALLINT, "
    "ID BIGINT NOT NULL GENERATED ALWAYS AS IDENTITY (START WITH 1, INCREMENT BY 1, NO CACHE), "
    "C3 INTEGER GENERATED ALWAYS AS (C1 * 2 + C2), C4 VARCHAR(20), U VARCHAR(20) GENERATED ALWAYS AS (UPPER(C4)))";
constexpr int kRows = 3000;

// How a case's file carries the identity (ID) and the generated columns (C3, U).
enum class Field { Absent, Empty, Given };

struct Case {
    const char* name;       // the table's name
    const char* modifiers;  // MODIFIED BY
    Field id, generated;
    bool idOverride, generatedOverride;  // the file's values are loaded
    // Rows the load rejects: a value for a GENERATED ALWAYS column without
    // a modifier (+3550), an empty identity under IDENTITYOVERRIDE (+3116).
    int badEvery, badAt;
};

const Case kCases[] = {
    {"GNONE", "", Field::Empty, Field::Empty, false, false, 50, 7},
    {"GIDMISS", "IDENTITYMISSING", Field::Absent, Field::Empty, false, false, 0, 0},
    {"GIDIGN", "IDENTITYIGNORE", Field::Given, Field::Empty, false, false, 0, 0},
    {"GIDOVR", "IDENTITYOVERRIDE", Field::Given, Field::Empty, true, false, 40, 9},
    {"GGENMISS", "GENERATEDMISSING", Field::Empty, Field::Absent, false, false, 0, 0},
    {"GGENIGN", "GENERATEDIGNORE", Field::Empty, Field::Given, false, false, 0, 0},
    {"GGENOVR", "GENERATEDOVERRIDE", Field::Empty, Field::Given, false, true, 0, 0},
    {"GBOTHOVR", "IDENTITYOVERRIDE GENERATEDOVERRIDE", Field::Given, Field::Given, true, true, 0, 0},
    {"GMISSIGN", "IDENTITYMISSING GENERATEDIGNORE", Field::Absent, Field::Given, false, false, 0, 0},
    {"GIGNMISS", "IDENTITYIGNORE GENERATEDMISSING", Field::Given, Field::Absent, false, false, 0, 0},
};

// Row i's input values (an empty text: null).
struct Row {
    std::string c1, c2, c4, id, c3, u;
};
Row rowOf(int i) {
    Row r;
    r.c1 = std::to_string(i * 7 % 500);
    r.c2 = i % 13 == 5 ? "" : std::to_string(i % 97);
    r.c4 = i % 17 == 3 ? "" : "g" + std::to_string(i) + "x";
    r.id = std::to_string(10000 + 3 * i);
    r.c3 = std::to_string(-i);
    r.u = "v" + std::to_string(i);
    return r;
}
std::string charField(const std::string& text) { return text.empty() ? "" : "\"" + text + "\""; }
std::string upper(std::string text) {
    for (char& ch : text) ch = char(std::toupper(static_cast<unsigned char>(ch)));
    return text;
}

bool bad(const Case& k, int i) { return k.badEvery && i % k.badEvery == k.badAt; }

// The DEL line the load reads for row i, in the table's column order.
std::string loadLine(const Case& k, int i) {
    const Row r = rowOf(i);
    const bool rejected = bad(k, i);
    std::string line = r.c1 + "," + r.c2;
    auto add = [&](Field how, const std::string& given, const std::string& empty) {
        if (how != Field::Absent) line += "," + (how == Field::Given ? given : empty);
    };
    // A value the load ignores need not fit its column: every 11th row's is no number.
    const bool junk = i % 11 == 4;
    add(k.id, rejected ? "" : junk && !k.idOverride ? "x" + r.id : r.id, "");
    add(k.generated, junk && !k.generatedOverride ? "y" : r.c3, rejected ? "1" : "");
    line += "," + charField(r.c4);
    add(k.generated, charField(r.u), "");
    return line;
}

// The columns PostgreSQL's COPY fills (the ones whose values the load keeps)
// and the clauses of the columns it generates.
std::string pgInputSchema(const Case& k) {
    std::string s = "CREATE TABLE W (C1 SMALLINT NOT NULL, C2 SMALLINT";
    if (k.idOverride) s += ", ID BIGINT";
    if (k.generatedOverride) s += ", C3 INTEGER";
    s += ", C4 VARCHAR(20)";
    if (k.generatedOverride) s += ", U VARCHAR(20)";
    return s + ")";
}
constexpr const char* kPgTable =
    "CREATE TABLE W (C1 SMALLINT NOT NULL, C2 SMALLINT, ID BIGINT, C3 INTEGER, C4 VARCHAR(20), U VARCHAR(20))";
std::vector<std::pair<std::string, std::string>> pgClauses(const Case& k) {
    std::vector<std::pair<std::string, std::string>> c = {{"ID", "GENERATED ALWAYS AS IDENTITY"}};
    if (!k.generatedOverride) {
        c.push_back({"C3", "GENERATED ALWAYS AS (\"C1\" * 2 + \"C2\") STORED"});
        c.push_back({"U", "GENERATED ALWAYS AS (UPPER(\"C4\")) STORED"});
    }
    return c;
}
std::string pgLine(const Case& k, int i) {
    const Row r = rowOf(i);
    std::string line = r.c1 + "," + r.c2;
    if (k.idOverride) line += "," + r.id;
    if (k.generatedOverride) line += "," + r.c3;
    line += "," + charField(r.c4);
    if (k.generatedOverride) line += "," + charField(r.u);
    return line;
}

// The row the table should hold for good row i with identity value `id`
// (canonical CSV: character data quoted, a null empty).
std::string expectedRow(const Case& k, int i, const std::string& id) {
    const Row r = rowOf(i);
    std::string c3 = r.c3, u = r.u;
    if (!k.generatedOverride) {
        c3 = r.c2.empty() ? "" : std::to_string(std::stoi(r.c1) * 2 + std::stoi(r.c2));
        u = upper(r.c4);
    }
    return r.c1 + "," + r.c2 + "," + id + "," + c3 + "," + charField(r.c4) + "," + charField(u);
}

std::vector<std::string> fieldsOf(const std::string& row) {
    std::vector<std::string> out(1);
    bool inQuotes = false;
    for (char ch : row) {
        if (ch == '"') inQuotes = !inQuotes;
        if (ch == ',' && !inQuotes) {
            out.emplace_back();
        } else {
            out.back() += ch;
        }
    }
    return out;
}
// A row with its identity field replaced by "#", and that field.
std::string withoutId(const std::string& row, std::string* id = nullptr) {
    std::vector<std::string> f = fieldsOf(row);
    if (f.size() < 3) return row;
    if (id) *id = f[2];
    f[2] = "#";
    std::string out;
    for (size_t n = 0; n < f.size(); ++n) out += (n ? "," : "") + f[n];
    return out;
}

class GenColLoadNode : public ::testing::Test {
protected:
    zqtest::LoadNodeRig rig_{"gencolnode", {KVT_INSTD, KVT_START, KVT_STOP, ZQ_SERVICE_TOOL, KVTENG_PROGRAM,
                                            KVT_SYS_LIBRARY, DATAUTIL_LIBRARY}};
};

// Each modifier's load through the node keeps the good rows in input order
// with the values PostgreSQL gives them: the identity values generated are
// exactly PostgreSQL's set (the node's formatters draw ranges at once), or
// the file's under IDENTITYOVERRIDE, row for row; the expressions computed,
// or the file's values under GENERATEDOVERRIDE; the rows breaking a rule
// rejected and the load going on.
TEST_F(GenColLoadNode, EachModifierGivesWhatPostgresGives) {
    std::string ddl = "CREATE TABLESPACE SMS1 MANAGED BY SYSTEM USING ('sms1');\n";
    for (const Case& k : kCases) ddl += std::string("CREATE TABLE APP.") + k.name + " " + kColumns + " IN SMS1;\n";
    std::string why;
    ASSERT_TRUE(rig_.create(ddl, &why)) << why;
    ASSERT_TRUE(rig_.start());
    for (const Case& k : kCases) {
        SCOPED_TRACE(k.name);
        std::string text;
        for (int i = 0; i < kRows; ++i) text += loadLine(k, i) + "\n";
        const zqtest::LoadAnswer a =
            rig_.load("APP", k.name, 'I', rig_.scratch().write(std::string(k.name) + ".del", text), k.modifiers);
        ASSERT_TRUE(a.answered) << "the node did not answer\n" << rig_.diagnostics();
        EXPECT_GE(a.ca.sqlcode, 0) << a.ca.sqlcode << " [" << std::string(a.ca.sqlerrmc, size_t(std::max<int16_t>(0, a.ca.sqlerrml))) << "]";
    }
    rig_.stop();
    for (const Case& k : kCases) {
        SCOPED_TRACE(k.name);
        std::vector<int> good;
        std::string pgText;
        for (int i = 0; i < kRows; ++i)
            if (!bad(k, i)) good.push_back(i), pgText += pgLine(k, i) + "\n";
        // The reference: PostgreSQL's rows, else the good rows computed here
        // with the identity values 1 .. N in input order.
        std::vector<std::string> want;
        if (loadref::postgresAvailable()) {
            const loadref::Result pg =
                loadref::postgresGenerated(pgInputSchema(k), kPgTable, pgClauses(k),
                                           rig_.scratch().write(std::string(k.name) + ".pg.del", pgText), {},
                                           rig_.scratch().folder(std::string("pg") + k.name));
            ASSERT_TRUE(pg.ok) << pg.why;
            std::istringstream in(pg.canonical);
            for (std::string l; std::getline(in, l);) want.push_back(l);
        } else {
            for (size_t n = 0; n < good.size(); ++n)
                want.push_back(expectedRow(k, good[n], k.idOverride ? rowOf(good[n]).id : std::to_string(n + 1)));
        }
        const std::vector<std::string> got = rig_.rowsOf("APP." + std::string(k.name));
        ASSERT_EQ(got.size(), good.size());
        ASSERT_EQ(want.size(), good.size());
        std::multiset<std::string> idsGot, idsWant;
        for (size_t n = 0; n < got.size(); ++n) {
            std::string idGot, idWant;
            ASSERT_EQ(withoutId(got[n], &idGot), withoutId(want[n], &idWant)) << "row " << n;
            if (k.idOverride) ASSERT_EQ(idGot, idWant) << "row " << n;
            idsGot.insert(idGot), idsWant.insert(idWant);
        }
        EXPECT_TRUE(idsGot == idsWant) << "the identity values are PostgreSQL's: " << *idsGot.begin() << " .. "
                                       << *idsGot.rbegin();
        EXPECT_EQ(std::set<std::string>(idsGot.begin(), idsGot.end()).size(), idsGot.size()) << "a value twice";
    }
}

// GENERATEDOVERRIDE over an expression on the identity column needs
// IDENTITYOVERRIDE: the load ends with -2032 naming the modifier and the
// table keeps no row; with both modifiers the file's values are loaded.
TEST_F(GenColLoadNode, GeneratedOverrideOverTheIdentityNeedsIdentityOverride) {
    std::string why;
    ASSERT_TRUE(rig_.create("CREATE TABLESPACE SMS1 MANAGED BY SYSTEM USING ('sms1');\n"
                            "CREATE TABLE APP.R (C1 INTEGER NOT NULL, "
                            "ID INTEGER NOT NULL GENERATED ALWAYS AS IDENTITY (START WITH 1, INCREMENT BY 1), "
                            "K INTEGER GENERATED ALWAYS AS (ID + C1)) IN SMS1;\n",
                            &why))
        << why;
    const std::string file = rig_.scratch().write("r.del", "1,,\n2,,\n3,,\n");
    const std::string both = rig_.scratch().write("rboth.del", "1,50,7\n2,60,8\n");
    ASSERT_TRUE(rig_.start());
    const zqtest::LoadAnswer refused = rig_.load("APP", "R", 'I', file, "GENERATEDOVERRIDE");
    ASSERT_TRUE(refused.answered);
    EXPECT_EQ(refused.ca.sqlcode, -2032);
    EXPECT_NE(std::string(refused.ca.sqlerrmc, size_t(std::max<int16_t>(0, refused.ca.sqlerrml))).find("GENERATEDOVERRIDE"),
              std::string::npos);
    const zqtest::LoadAnswer loaded = rig_.load("APP", "R", 'R', both, "GENERATEDOVERRIDE IDENTITYOVERRIDE");
    ASSERT_TRUE(loaded.answered);
    EXPECT_GE(loaded.ca.sqlcode, 0) << loaded.ca.sqlcode;
    rig_.stop();
    EXPECT_EQ(rig_.rowsOf("APP.R"), (std::vector<std::string>{"1,50,7", "2,60,8"}));
}

}  // namespace
