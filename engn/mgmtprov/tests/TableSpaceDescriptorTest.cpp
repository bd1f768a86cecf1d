// Table-space descriptors: the objects a client passes read into the
// provider's lists, the MANAGED BY clause written from them with every
// field's bounds, and the engine's "SQLTS001" record of their containers.
#include <clocale>
#include <cstring>

#include "TableSpaceTesting.h"
#include "descriptors.h"
#include "kvtfault.h"

namespace {

using namespace mgmtprovtest;

class TableSpaceDescriptor : public testing::Test {
protected:
    // The clause of a descriptor: the builder's code; clause and ca filled.
    int32_t clauseOf(const TestTableSpace& t, std::string& clause, sqlca& ca) {
        ComRef<IWbemClassObject> o = tableSpaceObject(ns_.get(), t);
        wmiTableSpaceDescriptor d;
        wmiErrorRecord err{};
        EXPECT_EQ(wmiProcessTableSpaceDescriptorObject(o.get(), &d, ca, err), S_OK);
        const int32_t rc = wmiPrepareTableSpaceClause(d, "TS1", clause, ca);
        wmiFreeContainerDescriptors(d);
        wmiResetErrorRecord(err);
        return rc;
    }
    ComRef<kvt::wbem::Namespace> ns_ = providerNamespace();
};

TEST_F(TableSpaceDescriptor, TheClauseNamesTheContainersSizesNodesAndSettings) {
    const std::u16string quoted = u"O'NEIL";
    struct Case {
        const char* what;
        TestTableSpace t;
        std::string clause;
    } cases[] = {
        {"a path", {.type = 'S', .descriptors = {{{'P', u"C:\\TS1"}}}}, " MANAGED BY SYSTEM USING ( 'C:\\TS1' )"},
        {"two files", {.type = 'D', .descriptors = {{{'F', u"a", 100}, {'F', u"b", 200}}}},
         " MANAGED BY DATABASE USING ( FILE 'a' 100, FILE 'b' 200 )"},
        {"two descriptors with nodes",
         {.type = 'D', .descriptors = {{{'F', u"a", 10}}, {{'D', u"d", 5}}}, .nodes = {{1, 2}, {3}}},
         " MANAGED BY DATABASE USING ( FILE 'a' 10 ) ON NODES (1,2) USING ( DEVICE 'd' 5 ) ON NODES (3)"},
        {"a quote and an empty name", {.type = 'S', .descriptors = {{{'P', quoted}, {'P', u""}}}},
         " MANAGED BY SYSTEM USING ( 'O''NEIL', '' )"},
        {"every setting at its bounds",
         {.type = 'S', .descriptors = {{{'P', u"p"}}}, .extent = 2, .prefetch = 0, .overhead = 7.5, .transfer = 0.25},
         " MANAGED BY SYSTEM USING ( 'p' ) EXTENTSIZE 2 PREFETCHSIZE 0 OVERHEAD 7.500000 TRANSFERRATE 0.250000"},
        {"the upper bounds", {.type = 'S', .extent = 256, .prefetch = 32767}, " MANAGED BY SYSTEM EXTENTSIZE 256 PREFETCHSIZE 32767"},
    };
    for (const Case& c : cases) {
        std::string clause;
        sqlca ca{};
        EXPECT_EQ(clauseOf(c.t, clause, ca), 0) << c.what;
        EXPECT_EQ(clause, c.clause) << c.what;
    }
}

TEST_F(TableSpaceDescriptor, AnInvalidFieldIsNamedWithTheTableSpace) {
    const std::u16string longName(255, u'n');
    struct Case {
        TestTableSpace t;
        std::string field;
    } cases[] = {
        {{.type = 0, .descriptors = {{{'P', u"p"}}}}, "sqltstyp"},
        {{.type = 'X'}, "sqltstyp"},
        {{.type = 'S', .descriptors = {{{'F', u"f", 10}}}}, "containr[0].sqlctype"},
        {{.type = 'D', .descriptors = {{{'F', u"f", 10}}, {{'F', u"g", 1}, {'P', u"p"}}}}, "containr[1].sqlctype"},
        {{.type = 'S', .descriptors = {{{'P', u"p"}, {'P', longName}}}}, "containr[1].sqlclen"},
        {{.type = 'S', .extent = 1}, "sqlextnt"},
        {{.type = 'S', .extent = 257}, "sqlextnt"},
        {{.type = 'S', .prefetch = 32768}, "sqlprftc"},
        {{.type = 'S', .overhead = 0.0}, "sqlpovhd"},
        {{.type = 'S', .transfer = 0.0}, "sqltrfrt"},
    };
    for (const Case& c : cases) {
        std::string clause;
        sqlca ca{};
        EXPECT_EQ(clauseOf(c.t, clause, ca), -1241) << c.field;
        EXPECT_EQ(ca.sqlcode, -1241) << c.field;
        EXPECT_EQ(std::string(ca.sqlerrp, 8), "PREP_TBS") << c.field;
        EXPECT_EQ(std::string(ca.sqlerrmc, size_t(ca.sqlerrml)), "TS1\xFF" + c.field);
    }
}

TEST_F(TableSpaceDescriptor, RealsAreWrittenInTheCLocaleWhateverTheProcesssLocale) {
    const char* german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    std::string clause;
    sqlca ca{};
    EXPECT_EQ(clauseOf({.type = 'S', .overhead = 12.5}, clause, ca), 0);
    std::setlocale(LC_NUMERIC, "C");
    EXPECT_EQ(clause, " MANAGED BY SYSTEM OVERHEAD 12.500000") << (german ? "de_DE" : "no de_DE locale here");
}

TEST_F(TableSpaceDescriptor, TheEngineRecordHoldsEveryContainerInOrderAndNoNodes) {
    const TestTableSpace t{.type = 'D',
                           .descriptors = {{{'F', u"f1", 10}, {'F', u"f2", 20}},
                                           {{'D', u"d1", 30}, {'F', u"f3", 40}, {'F', u"f4", 50}}},
                           .nodes = {{7}},
                           .extent = 8,
                           .overhead = 1.5};
    ComRef<IWbemClassObject> o = tableSpaceObject(ns_.get(), t);
    sqlca ca{};
    wmiErrorRecord err{};
    sqletsdesc* record = nullptr;
    ASSERT_EQ(wmiProcessTableSpaceDescriptor(o.get(), &record, ca, err), S_OK);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(std::string(record->sqltsdid, 8), "SQLTS001");
    EXPECT_EQ(record->sqlextnt, 8);
    EXPECT_EQ(record->sqlprftc, -1);
    EXPECT_EQ(record->sqlpovhd, 1.5);
    EXPECT_EQ(record->sqltrfrt, -1.0);
    EXPECT_EQ(record->sqltstyp, 'D');
    ASSERT_EQ(record->sqltsccnt, 5);
    const char* names[] = {"f1", "f2", "d1", "f3", "f4"};
    for (int i = 0; i < 5; ++i) {
        const sqletscdesc& c = record->containr[i];
        EXPECT_STREQ(c.sqlcontr, names[i]);
        EXPECT_EQ(c.sqlclen, 3) << "the name's bytes with its terminator";
        EXPECT_EQ(c.sqlcsize, 10 * (i + 1));
        EXPECT_EQ(c.sqlctype, i == 2 ? 'D' : 'F');
    }
    CoTaskMemFree(record);
}

TEST_F(TableSpaceDescriptor, ADescriptorWithoutTypeOrContainersStillReads) {
    ComRef<IWbemClassObject> o = tableSpaceObject(ns_.get(), {.type = 0});
    wmiTableSpaceDescriptor d;
    sqlca ca{};
    wmiErrorRecord err{};
    ASSERT_EQ(wmiProcessTableSpaceDescriptorObject(o.get(), &d, ca, err), S_OK);
    EXPECT_EQ(d.type, 0);
    EXPECT_EQ(d.descriptorCount, 0);
    EXPECT_EQ(d.descriptors, nullptr);
    EXPECT_EQ(d.extentSize, -1);
    EXPECT_EQ(d.overhead, -1.0);
    sqletsdesc* record = nullptr;
    ASSERT_EQ(wmiMakeEngineTableSpaceDescriptor(d, &record), S_OK);
    EXPECT_EQ(record->sqltsccnt, 0);
    EXPECT_EQ(record->sqltstyp, 0) << "only the clause builder checks the type";
    CoTaskMemFree(record);
}

TEST_F(TableSpaceDescriptor, AFailedAllocationAnywhereFreesWhatWasReadAndIsRecorded) {
    ComRef<IWbemClassObject> o = tableSpaceObject(
        ns_.get(), {.type = 'D', .descriptors = {{{'F', u"a", 1}, {'F', u"b", 2}}, {{'F', u"c", 3}}}, .nodes = {{1}, {2}}});
    int failures = 0;
    for (unsigned n = 1; n < 400; ++n) {
        sqlca ca{};
        wmiErrorRecord err{};
        sqletsdesc* record = nullptr;
        kvtFaultFailAllocation(n, nullptr, 1);
        const HRESULT hr = wmiProcessTableSpaceDescriptor(o.get(), &record, ca, err);
        kvtFaultReset();
        if (hr == S_OK) {
            ASSERT_NE(record, nullptr);
            EXPECT_EQ(record->sqltsccnt, 3);
            CoTaskMemFree(record);
            wmiResetErrorRecord(err);
            if (failures) break;
            continue;
        }
        ++failures;
        EXPECT_EQ(record, nullptr) << n;
        wmiResetErrorRecord(err);
    }
    EXPECT_GT(failures, 3) << "the allocations of the reading were reached";
}

}  // namespace
