// The parameter reader: the checks of the parameter area, each request
// kind's own set of parameters with trimming and folding, the pattern and
// whos-on-first flags, the scripts sized from their declared lengths, and
// values that do not fit refused with the parameter's code.
#include <gtest/gtest.h>

#include <functional>

#include "PromoteSqlda.h"
#include "kvtfault.h"
#include "promotesteps.h"

namespace {

using namespace satpromote;
using satpromotetest::PromoteSqlda;

// What one reading gave.
struct Reading {
    int rc;
    std::string code;
    PromoteRequest request;
    TableList tables;
    MemberList members;
    PromoteScripts scripts;
};

std::unique_ptr<Reading> readAll(PromoteSqlda& da) {
    auto r = std::make_unique<Reading>();
    StepCode code;
    code.set("NO_ERR");
    r->rc = readPromoteParameters(*da.da(), r->request, r->tables, r->members, r->scripts, code);
    r->code = std::string(code.view());
    return r;
}

// Complete requests of each kind.
void kind48(PromoteSqlda& da) { da.integer(1, 48).text(2, "srcsrv").text(3, "SRCSRV").text(5, "ADM").text(6, "ORDERS"); }
void kind49(PromoteSqlda& da) {
    da.integer(1, 49);
    const char* values[] = {"CTLSRV", "CTLSRV", "CTLALIAS", nullptr, nullptr, "AQ1", "AQ1", "SET1", "SET1",
                            "SRCSRV", "SRCSRV", "TGTSRV", "TGTSRV", "S"};
    for (int n = 2; n <= 15; ++n)
        if (values[n - 2]) da.text(n, values[n - 2]);
    da.text(22, "CTLSRV ADMIN secret");
}
void kind50(PromoteSqlda& da) {
    da.integer(1, 50).text(2, "CTLSRV").text(7, "AQ1").integer(16, 3).text(17, "V1").text(22, "");
}

TEST(PromoteParameters, RefusesTheAreaOrTheKindWithItsCode) {
    PromoteSqlda short24(24);
    short24.withOutputs();
    kind50(short24);
    EXPECT_EQ(readAll(short24)->code, "GDA100");
    PromoteSqlda nullKind;
    nullKind.withOutputs();
    EXPECT_EQ(readAll(nullKind)->code, "GDA200");
    PromoteSqlda unknown;
    unknown.withOutputs().integer(1, 52);
    const auto r = readAll(unknown);
    EXPECT_EQ(r->rc, 400);
    EXPECT_EQ(r->code, "GDA500");
}

// A case: how the request is changed from a complete one of its kind, the
// step code and result it gives.
struct ParameterCase {
    const char* name;
    void (*kind)(PromoteSqlda&);
    std::function<void(PromoteSqlda&)> change;
    const char* code;
    int rc;
};

TEST(PromoteParameters, EachKindReadsItsOwnParameters) {
    const ParameterCase cases[] = {
        {"complete 48", kind48, [](PromoteSqlda&) {}, "NO_ERR", 0},
        {"complete 49", kind49, [](PromoteSqlda&) {}, "NO_ERR", 0},
        {"complete 50", kind50, [](PromoteSqlda&) {}, "NO_ERR", 0},
        {"49 without its set name", kind49, [](PromoteSqlda& d) { d.null(9); }, "GDA39", 400},
        {"48 does not read parameter 9", kind48, [](PromoteSqlda& d) { d.null(9); }, "NO_ERR", 0},
        {"48 without its server", kind48, [](PromoteSqlda& d) { d.null(3); }, "GDA23", 400},
        {"49 with whos-on-first X", kind49, [](PromoteSqlda& d) { d.text(15, "X"); }, "GDA315", 400},
        {"49 with whos-on-first ' f '", kind49, [](PromoteSqlda& d) { d.text(15, " f "); }, "NO_ERR", 0},
        {"50 without its apply qualifier", kind50, [](PromoteSqlda& d) { d.null(7); }, "GDA17", 400},
        {"50 without connection information", kind50, [](PromoteSqlda& d) { d.null(22); }, "GDA122", 400},
        {"51 reads as 50", kind50, [](PromoteSqlda& d) { d.integer(1, 51).null(22); }, "GDA122", 400},
        {"50 with a null group number", kind50, [](PromoteSqlda& d) { d.null(16); }, "GDA116", 400},
        {"50 with 3 to 6 and 8 to 15 null", kind50, [](PromoteSqlda&) {}, "NO_ERR", 0},
        // Values that do not fit their fields are refused, never cut.
        {"an alias of nine characters", kind50, [](PromoteSqlda& d) { d.text(2, "CTLSRV123"); }, "GDA12", 400},
        {"an alias of eight between blanks", kind50, [](PromoteSqlda& d) { d.text(2, "  CTLSRV12  "); }, "NO_ERR", 0},
        {"a schema of 31", kind48, [](PromoteSqlda& d) { d.text(5, std::string(31, 'S')); }, "GDA25", 400},
        {"a schema of 30", kind48, [](PromoteSqlda& d) { d.text(5, std::string(30, 'S')); }, "NO_ERR", 0},
        {"an application version of 20", kind50, [](PromoteSqlda& d) { d.text(17, std::string(20, 'v')); }, "GDA117", 400},
        {"connection information of 1001", kind50, [](PromoteSqlda& d) { d.text(22, std::string(1001, 'c')); },
         "GDA122", 400},
        {"connection information of 1000", kind50, [](PromoteSqlda& d) { d.text(22, std::string(1000, 'c')); },
         "NO_ERR", 0},
        {"a length past the declared room", kind50, [](PromoteSqlda& d) { d.overlong(7, 60, 10); }, "GDA17", 400},
    };
    for (const ParameterCase& c : cases) {
        SCOPED_TRACE(c.name);
        PromoteSqlda da;
        da.withOutputs();
        c.kind(da);
        c.change(da);
        const auto r = readAll(da);
        EXPECT_EQ(r->code, c.code);
        EXPECT_EQ(r->rc, c.rc);
    }
}

TEST(PromoteParameters, TrimsFoldsAndSetsTheFlags) {
    PromoteSqlda da;
    da.withOutputs();
    kind49(da);
    da.text(7, " Aq1Mixed\t").text(9, "set one\n").text(8, "   ").text(15, "%").text(22, " ctlsrv Admin Pw ");
    auto r = readAll(da);
    ASSERT_EQ(r->rc, 0) << r->code;
    EXPECT_EQ(r->request.applyQualifier.str(), "Aq1Mixed");
    EXPECT_EQ(r->request.setName.str(), "SET ONE");
    EXPECT_EQ(r->request.writtenApplyQualifier.str(), "");
    EXPECT_EQ(r->request.whosOnFirst.str(), "%");
    EXPECT_EQ(r->members.allSets, 1);
    EXPECT_EQ(r->request.connectionInfo.view(), "ctlsrv Admin Pw");
    EXPECT_EQ(r->scripts[2].capacity, 1000u) << "kind 49 returns script 3";
    EXPECT_EQ(r->scripts[0].data, nullptr) << "and no other";

    const struct {
        const char* schema;
        const char* table;
        int16_t schemaFlag, tableFlag;
    } patterns[] = {{"PAY%", "EMP", 1, 0}, {"PAY", "EMP", 0, 0}, {"ADM", "ORDER_LINES", 0, 1}, {"%", "%", 1, 1}};
    for (const auto& p : patterns) {
        SCOPED_TRACE(p.schema);
        PromoteSqlda d;
        d.withOutputs();
        kind48(d);
        d.text(5, p.schema).text(6, p.table);
        r = readAll(d);
        ASSERT_EQ(r->rc, 0);
        EXPECT_EQ(r->tables.schemaPattern, p.schemaFlag);
        EXPECT_EQ(r->tables.tablePattern, p.tableFlag);
        EXPECT_EQ(r->scripts[0].capacity, 100000u);
        EXPECT_EQ(r->scripts[2].data, nullptr);
    }
    PromoteSqlda d;
    d.withOutputs(100000, 2000);
    kind50(d);
    r = readAll(d);
    ASSERT_EQ(r->rc, 0);
    EXPECT_EQ(r->request.groupNumber, 3);
    EXPECT_EQ(r->request.appVersion.str(), "V1");
    for (int s = 0; s < kScriptCount; ++s) {
        EXPECT_EQ(r->scripts[s].capacity, s == 0 ? 100000u : 2000u);
        EXPECT_EQ(r->scripts[s].length, 0u);
        EXPECT_EQ(std::string(r->scripts[s].data, r->scripts[s].capacity), std::string(r->scripts[s].capacity, '\0'));
    }
}

// No memory for a script: the code of the script and the kind; the
// scripts after it are not sized.
TEST(PromoteParameters, ReportsTheScriptThatFoundNoMemory) {
    const struct {
        void (*kind)(PromoteSqlda&);
        uint32_t size;  // the capacity of the script to fail, alone of its size
        int script;
        const char* code;
    } cases[] = {{kind48, 123456, 18, "GDA404"}, {kind49, 123456, 20, "GDA405"}, {kind50, 123456, 18, "GDA400"},
                 {kind50, 123457, 19, "GDA401"}, {kind50, 123458, 20, "GDA402"}, {kind50, 123459, 21, "GDA403"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        PromoteSqlda da;
        da.withOutputs(1000, 1000);
        c.kind(da);
        da.lob(c.script, c.size);
        kvtFaultReset();
        kvtFaultFailAllocation(1, nullptr, c.size);
        const auto r = readAll(da);
        kvtFaultReset();
        EXPECT_EQ(r->rc, 600);
        EXPECT_EQ(r->code, c.code);
        for (int s = c.script - 17; s < kScriptCount; ++s) EXPECT_EQ(r->scripts[s].data, nullptr);
    }
}

}  // namespace
