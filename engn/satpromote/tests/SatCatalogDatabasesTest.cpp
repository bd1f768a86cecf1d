// kvtSatCatalogDatabases on a test instance: the lists of the examples
// catalogued and read back with the directory scans, the edge cases of the
// counted fields, the tolerated duplicates, a database call's warning that
// keeps its DCS call from being made, and the procedure run by the host.
#include <dlfcn.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <cstring>
#include <string>
#include <vector>

#include "KvtTestInstall.h"
#include "ScratchFolder.h"
#include "programrun.h"
#include "sqlca.h"
#include "sqlda.h"
#include "sqle.h"
#include "targetpaths.h"

// The tests hand the procedure two counted lists, in an SQLDA or through the host program, then
// read the node, database and DCS directories back with the scan calls and compare the entries.
// Those directories are the state shared by the runs within a test: a second run meets the entries
// of the first, and the table of malformed lists calls clear() before each case. A replacement of
// the database catalog call forwards to the real one and can turn a success into a warning for one
// alias, named through a global that TearDown resets.
extern "C" int kvtSatCatalogDatabases(void*, void*, sqlda*, sqlca*);

namespace {

// The alias whose database call the seam below answers with a warning.
std::atomic<const char*> g_warnAlias{nullptr};

}  // namespace

// The test's seam in front of the directory's database call: the call runs,
// and for the alias named it answers a warning, as a directory that took the
// entry with a remark would.
extern "C" int sqlecadb_api(const char* name, const char* alias, char type, const char* node, const char* path,
                            const char* comment, uint16_t authentication, const char* principal, sqlca* ca) {
    using Real = int (*)(const char*, const char*, char, const char*, const char*, const char*, uint16_t,
                         const char*, sqlca*);
    // RTLD_NEXT searches after the object this function is in, so it finds the library's own
    // function; an ordinary lookup could find this one again and recurse without end. The static
    // keeps the address, so the lookup is made once.
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "sqlecadb_api"));
    const int rc = real(name, alias, type, node, path, comment, authentication, principal, ca);
    const char* warn = g_warnAlias.load();
    // Only a success with sqlcode 0 is changed, so a real error or warning is passed on as it is.
    // By then the entry already stands in the directory.
    if (rc == 0 && ca->sqlcode == 0 && warn && alias && std::strcmp(alias, warn) == 0) ca->sqlcode = 1;
    return rc;
}

namespace {

// The procedure's parameter area: two varying-length texts, each null when
// not given.
class Lists {
public:
    // The area, the texts and the indicators belong to this object, and the SQLDA holds bare
    // addresses into them. A copy would still point into the first object, so it is built once and
    // stays in place until the call has returned.
    Lists(const std::optional<std::string>& nodes, const std::optional<std::string>& databases)
        : m_area(SQLDA_SIZE(2)) {
        m_da = reinterpret_cast<sqlda*>(m_area.data());
        std::memcpy(m_da->sqldaid, SQLDA_EYECATCHER, 8);
        // sqln is the number of slots there is room for and sqld the number in use; both have to
        // agree with SQLDA_SIZE(2) and with the two set() calls.
        m_da->sqln = m_da->sqld = 2;
        set(0, nodes);
        set(1, databases);
    }
    sqlda* da() { return m_da; }

private:
    void set(int k, const std::optional<std::string>& text) {
        std::vector<char>& data = m_values[k];
        const std::string value = text.value_or("");
        // A varying-length text is a two-byte length in the machine's byte order, then the
        // characters without a terminator: the 28 characters of kNode1 take 30 bytes.
        data.assign(2 + value.size(), '\0');
        const auto length = static_cast<uint16_t>(value.size());
        std::memcpy(data.data(), &length, 2);
        std::memcpy(data.data() + 2, value.data(), value.size());
        // Null and empty differ only here: both have length 0, but a missing text gets -1 and an
        // empty one 0.
        m_indicators[k] = text ? 0 : -1;
        sqlvar& v = m_da->sqlvar[k].var;
        v.sqltype = 449;
        // The longest text declared for the slot, not the length of this one, which stands in
        // front of the characters.
        v.sqllen = 254;
        v.sqldata = data.data();
        v.sqlind = &m_indicators[k];
    }
    std::vector<char> m_area;
    sqlda* m_da = nullptr;
    std::vector<char> m_values[2];
    int16_t m_indicators[2] = {};
};

sqlca run(const std::optional<std::string>& nodes, const std::optional<std::string>& databases, int* returned = nullptr) {
    Lists lists(nodes, databases);
    sqlca ca;
    std::memset(&ca, 0x5A, sizeof ca);  // the procedure overwrites it whole
    const int rc = kvtSatCatalogDatabases(nullptr, nullptr, lists.da(), &ca);
    if (returned) *returned = rc;
    return ca;
}

std::string trimmed(const char* text, size_t width) {
    std::string out(text, width);
    // The set is built with its length, 2, because its zero byte would otherwise end it. A field
    // of nothing but padding gives npos, and npos + 1 is 0, so the whole text is erased.
    out.erase(out.find_last_not_of(std::string(" \0", 2)) + 1);
    return out;
}

class SatCatalogDatabases : public testing::Test {
protected:
    void TearDown() override { g_warnAlias = nullptr; }
    zqtest::KvtTestInstall m_install{1, {}, {}};

    struct Node {
        std::string name, host, service;
        int protocol;
    };
    std::vector<Node> nodes() {
        std::vector<Node> out;
        uint16_t handle = 0, count = 0;
        sqlca ca{};
        // A scan that does not open, or opens with a sqlcode other than 0, reads as an empty list.
        if (sqlenops_dx(&handle, SQLE_SCAN_INSTANCE_NODES, &count, &ca) != 0 || ca.sqlcode != 0) return out;
        for (uint16_t i = 0; i < count; ++i) {
            sqleninfo_dx* e = nullptr;
            // Each call moves the scan on by one entry and points e at it. The texts are copied
            // out before the scan is closed, since the entry belongs to the scan.
            sqlengne_dx(handle, &e, &ca);
            out.push_back({trimmed(e->nodename, 8), trimmed(e->hostname, 255), trimmed(e->service_name, 14), e->protocol});
        }
        sqlencls_dx(handle, &ca);
        return out;
    }
    std::vector<std::string> databases() {
        std::vector<std::string> out;
        uint16_t handle = 0, count = 0;
        sqlca ca{};
        if (sqledosd_dx(nullptr, &handle, 8, &count, &ca) != 0 || ca.sqlcode != 0) return out;
        for (uint16_t i = 0; i < count; ++i) {
            sqledinfo_dx* e = nullptr;
            sqledgne_dx(handle, &e, &ca);
            // One text per entry, as alias=name@node/authentication. clear() cuts the alias off at
            // the '=', so the two have to change together.
            out.push_back(trimmed(e->entry.alias, 8) + "=" + trimmed(e->entry.dbname, 8) + "@" +
                          trimmed(e->entry.nodename, 8) + "/" + std::to_string(e->entry.authentication));
        }
        sqledcls_dx(handle, &ca);
        // Sorted, so that the expected lists do not depend on the order of the scan.
        std::sort(out.begin(), out.end());
        return out;
    }
    // Removes every node, alias and DCS entry, for the next case of a table.
    void clear() {
        sqlca ca{};
        // Each list is read whole and its scan closed before the first removal, so no entry is
        // taken away under an open scan.
        for (const Node& n : nodes()) sqleuncn_api(n.name.c_str(), &ca);
        for (const std::string& d : databases()) sqleuncd_api(d.substr(0, d.find('=')).c_str(), &ca);
        for (const std::string& e : dcsEntries()) sqlegdel_api(e.substr(0, e.find(':')).c_str(), &ca);
    }
    std::vector<std::string> dcsEntries() {
        std::vector<std::string> out;
        int16_t count = 0;
        sqlca ca{};
        if (sqlegdsc_api(&count, &ca) != 0 || ca.sqlcode != 0) return out;
        for (int16_t i = 0; i < count; ++i) {
            sql_dir_entry e{};
            // The structure's identifier has to be set before the call, and the count is passed by
            // address, so both are set afresh for each entry.
            e.struct_id = SQLE_DCS_STRUCT_ID;
            int16_t one = 1;
            sqlegdgt_api(&one, &e, &ca);
            // An entry with its last three fields empty reads as SALES:::. The order is that of
            // the scan, so the tests compare whole only lists of at most one entry.
            out.push_back(trimmed(e.ldb, 9) + ":" + trimmed(e.tdb, 19) + ":" + trimmed(e.ar, 9) + ":" + trimmed(e.parm, 513));
        }
        sqlegdcl_api(&ca);
        return out;
    }
};

// A field is its character count, a comma and that many characters, and the next field follows
// with nothing between: 5,NODE1 then 1,3 for the protocol, 9,SRVHOST01 for the host and 5,50000
// for the service.
const std::string kNode1 = "5,NODE11,39,SRVHOST015,50000";
// Read the same way: 5,SALES twice, 5,NODE1, then 1,2 for authentication 2 and three empty fields,
// each written as 0 and a comma.
const std::string kSales = "5,SALES5,SALES5,NODE11,20,0,0,";

TEST_F(SatCatalogDatabases, CatalogsTheNodeTheDatabaseAndItsDcsEntry) {
    int returned = 0;
    const sqlca ca = run(kNode1, kSales, &returned);
    EXPECT_EQ(returned, 2);
    EXPECT_EQ(ca.sqlcode, 0);
    const std::vector<Node> n = nodes();
    ASSERT_EQ(n.size(), 1u);
    EXPECT_EQ(n[0].name, "NODE1");
    EXPECT_EQ(n[0].host, "SRVHOST01");
    EXPECT_EQ(n[0].service, "50000");
    EXPECT_EQ(n[0].protocol, SQLE_PROTOCOL_TCPIP);
    EXPECT_EQ(databases(), std::vector<std::string>{"SALES=SALES@NODE1/2"});
    EXPECT_EQ(dcsEntries(), std::vector<std::string>{"SALES:::"});
}

// Authentication 0 stands as 1,0 in the first database list. The second run passes no node list
// and relies on NODE1 from the first; its 6,TARGET 3,AR1 6,PARM=1 fill the three fields that are
// empty in kSales.
TEST_F(SatCatalogDatabases, AuthenticationZeroMakesNoDcsEntryAndTheDcsFieldsArriveInPlace) {
    EXPECT_EQ(run(kNode1, "5,SALES5,SALES5,NODE11,00,0,0,").sqlcode, 0);
    EXPECT_EQ(dcsEntries(), std::vector<std::string>{});
    EXPECT_EQ(run(std::nullopt, "4,HQDB4,HQDB5,NODE11,56,TARGET3,AR16,PARM=1").sqlcode, 0);
    EXPECT_EQ(databases(), (std::vector<std::string>{"HQDB=HQDB@NODE1/5", "SALES=SALES@NODE1/0"}));
    EXPECT_EQ(dcsEntries(), std::vector<std::string>{"HQDB:TARGET:AR1:PARM=1"});
}

// The node list is worked through first, so a fault in it leaves no database, while a fault in the
// database list leaves the node. In the last case kSales with 200 commas has 230 characters,
// within the declared 254, yet it is refused before its well-formed first entry is catalogued.
TEST_F(SatCatalogDatabases, MalformedListsStopWithMinus2032AndKeepWhatCameBefore) {
    struct Case {
        const char* what;
        std::string nodes, databases;
        size_t nodesLeft, databasesLeft;
    } cases[] = {
        {"protocol 6", "5,NODE11,6", kSales, 0, 0},
        {"protocol 9 after a good node", kNode1 + "5,NODE21,9", kSales, 1, 0},
        {"a node name of 9 characters", "9,NODE12345" + kNode1.substr(7), "", 0, 0},
        {"a port of 15 characters", "5,NODE11,39,SRVHOST0115,500001234567890", "", 0, 0},
        {"a node with its name only", kNode1 + "5,NODE2", "", 1, 0},
        {"no closing empty fields", kNode1, "5,SALES5,SALES5,NODE11,2", 1, 0},
        {"an application requester of 9 characters", kNode1, "5,SALES5,SALES5,NODE11,20,9,ABCDEFGHI0,", 1, 0},
        {"a length without a number", kNode1, "x,SALES", 1, 0},
        {"a value past the end", kNode1, "9,SALES", 1, 0},
        {"a numeric value without a number", "5,NODE11,x", "", 0, 0},
        {"a list longer than its working text", kNode1, kSales + std::string(200, ','), 1, 0},
    };
    for (const Case& c : cases) {
        // Entries left by the case before would be counted with this one's.
        clear();
        // An empty text in the table is passed as a null parameter, not as an empty list.
        const sqlca ca = run(c.nodes.empty() ? std::nullopt : std::optional(c.nodes),
                             c.databases.empty() ? std::nullopt : std::optional(c.databases));
        EXPECT_EQ(ca.sqlcode, -2032) << c.what;
        EXPECT_EQ(nodes().size(), c.nodesLeft) << c.what;
        EXPECT_EQ(databases().size(), c.databasesLeft) << c.what;
    }
}

// The protocol field here is 3,259, and 259 less 256 is 3, the code that kNode1 gives directly.
TEST_F(SatCatalogDatabases, ProtocolCodesTakeTheirLowEightBits) {
    EXPECT_EQ(run("5,NODE13,2599,SRVHOST015,50000", std::nullopt).sqlcode, 0);
    const std::vector<Node> n = nodes();
    ASSERT_EQ(n.size(), 1u);
    EXPECT_EQ(n[0].protocol, SQLE_PROTOCOL_TCPIP);
}

TEST_F(SatCatalogDatabases, DuplicatesAreTakenAsSuccessAndTheRunGoesOn) {
    ASSERT_EQ(run(kNode1, kSales).sqlcode, 0);
    // The node, the alias and the DCS entry are all there already; the
    // second database of the list still gets catalogued.
    EXPECT_EQ(run(kNode1 + "5,NODE21,35,HOST25,50001", kSales + "4,HQDB4,HQDB5,NODE11,00,0,0,").sqlcode, 0);
    EXPECT_EQ(nodes().size(), 2u);
    EXPECT_EQ(databases().size(), 2u);
    // HQDB comes with authentication 0, so only the entry of the first run is there.
    EXPECT_EQ(dcsEntries().size(), 1u);
}

TEST_F(SatCatalogDatabases, AWarningOfTheDatabaseCallKeepsItsDcsCallFromBeingMade) {
    g_warnAlias = "SALES";
    const sqlca ca = run(kNode1, kSales + "4,HQDB4,HQDB5,NODE11,20,0,0,");
    EXPECT_EQ(ca.sqlcode, 0);  // the last call's outcome: HQDB's DCS entry
    EXPECT_EQ(databases().size(), 2u);
    // Both databases have authentication 2, so without the warning SALES would have its entry too.
    EXPECT_EQ(dcsEntries(), std::vector<std::string>{"HQDB:::"});
}

TEST_F(SatCatalogDatabases, AbsentAndEmptyListsGiveAZeroFilledSqlca) {
    for (const auto& [nodes, dbs] : std::vector<std::pair<std::optional<std::string>, std::optional<std::string>>>{
             {std::nullopt, std::nullopt}, {"", ""}, {std::nullopt, ""}}) {
        const sqlca ca = run(nodes, dbs);
        // Every byte is compared. run() fills the structure with 0x5A beforehand, so the zeros can
        // only come from the procedure.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&ca), sizeof ca), std::string(sizeof ca, '\0'));
    }
}

// The host runs the built library's procedure as the server does; the
// directory files it writes are read back by the scans of this process.
TEST_F(SatCatalogDatabases, TheHostRunsTheProcedureOfTheBuiltLibrary) {
    zqtest::KvtTestInstall install{1, {KVTPROC}, {SATPROMOTE_LIBRARY}};
    zqtest::ScratchFolder scratch;
    zqtest::ProgramRun host(scratch, "kvtproc");
    // The host numbers the parameters from 1, where Lists counts its slots from 0.
    const zqtest::ProgramEnd end = host.run({install.program("kvtproc"), "satpromote", "kvtSatCatalogDatabases",
                                             "--count", "2", "--param", "1=" + kNode1, "--param", "2=" + kSales},
                                            {});
    ASSERT_EQ(end.status, 0) << end.err;
    EXPECT_NE(end.out.find("return 2\n"), std::string::npos) << end.out;
    EXPECT_NE(end.out.find("sqlca: sqlcode 0 "), std::string::npos) << end.out;
    EXPECT_EQ(databases(), std::vector<std::string>{"SALES=SALES@NODE1/2"});
    EXPECT_EQ(dcsEntries(), std::vector<std::string>{"SALES:::"});
}

}  // namespace
