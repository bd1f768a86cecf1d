/*
 * Prepares a control database for the driver's program families, runs them and turns the result
 * into text that tests can compare. SetUp stores the types, keywords, site and groups first and
 * puts the site and groups into run, which write() hands on for the chosen family. Tests can store
 * older definitions with earlier(), give them instances and changed data, then run a family and
 * read the outcome back through definitions() or dataOf().
 */
#include "drivertesting.h"

#include "cataloguetesting.h"
#include "queries.h"
#include "systemkeywords.h"

namespace drivertest {
namespace {

using progtest::text;

// Starts at field from, so that a leading id can be dropped: the fields "7", "a", "b" from 1 give
// "a|b".
std::string joined(const std::vector<std::string>& fields, std::size_t from = 0) {
    std::string out;
    for (std::size_t i = from; i < fields.size(); ++i) out += (i > from ? "|" : "") + fields[i];
    return out;
}

}  // namespace

void DriverCatalogue::SetUp() {
    for (int number : {2, 4, 6, 7, 8, 9, 10, 11})
        types.push_back(type(("type " + std::to_string(number)).c_str(), number));
    ASSERT_EQ(createZQKeyProgParmsZQPs(), 0);
    defaultSite = cattest::defaultSite();
    ASSERT_EQ(groups.make(), 0);
    // run holds plain pointers to members of the fixture, so defaultSite must be set before this
    // line and must not be replaced while run is in use.
    run = {.site = defaultSite.get(), .groups = &groups, .prefix = "RZT"};
}

ZQRC DriverCatalogue::write(qmd::DriverFamily family) {
    return qmd::createDriverPrograms(family, run);
}

ZQRC DriverCatalogue::writeAll() {
    using F = qmd::DriverFamily;
    // The first family that fails ends the loop with its code, and the ones after it are not
    // written.
    for (F family : {F::SapExtract, F::WebTraffic, F::HostUtilities, F::MidrangeLoads,
                     F::DatabaseScripts, F::Notification, F::Transformers})
        if (ZQRC rc = write(family); rc != 0) return rc;
    return ZQRC();
}

// n counts from 1, so row(1) is element 0; n must lie within the table.
const qmd::DriverProgram& DriverCatalogue::row(int n) { return qmd::driverPrograms()[n - 1]; }

ZQSTRING DriverCatalogue::nameOf(int n) { return qmd::textOf(row(n).program.name); }

std::vector<std::string> DriverCatalogue::definitions() {
    // The rows of table related to id by the relation, in either direction.
    const auto partners = [this](const std::string& rowId, const char* relation, const char* table,
                                 const char* columns, const char* order) {
        const ZQSTRING id(rowId);
        // The definition may be the source or the target of the relation; either arm joins x to
        // the opposite end.
        return zqtest::queryRows(
            db.connection(),
            "SELECT " + ZQSTRING(columns) + " FROM " + db.table(table) + " x, " +
                db.table("relationship") + " r WHERE r.relation_name = '" + relation +
                "' AND ((r.source_rztid = '" + id + "' AND r.target_rztid = x.rztid) OR" +
                " (r.target_rztid = '" + id + "' AND r.source_rztid = x.rztid)) ORDER BY " + order);
    };
    std::vector<std::string> out;
    for (const auto& d : zqtest::queryRows(
             db.connection(), "SELECT rztid, name, short_description, programName, funcName, "
                              "contact, VBForm, JQZDefined, beanClassName FROM " +
                                  db.table("progfunc2") +
                                  " WHERE uniqueKey = 'ProgFunc' ORDER BY rztid")) {
        // Field 0 is the rztid, needed for the lookups below but left out of the dump, so that
        // definitions stored under different ids can compare equal.
        out.push_back("definition|" + joined(d, 1));
        for (const auto& p : partners(d[0], "ProgParm_TO_ProgFunc", "progparm",
                                      "x.orderNo, x.name, x.short_description, x.parmDataLong, "
                                      "x.parmDataType, x.ZQProgKey, x.notifyCondition",
                                      "x.orderNo"))
            out.push_back("  parameter|" + joined(p));
        for (const auto& g : partners(d[0], "UDP_TO_Grouping", "udpgroup", "x.name", "x.name"))
            out.push_back("  group|" + g[0]);
        for (const auto& t : partners(d[0], "UDP_TO_ProgType", "progtype", "x.progNum", "x.progNum"))
            out.push_back("  type|" + t[0]);
        for (const auto& s : partners(d[0], "UDP_TO_AgentSite", "agentsite", "x.name", "x.name"))
            out.push_back("  agent site|" + s[0]);
    }
    return out;
}

std::unique_ptr<ProgFunc> DriverCatalogue::earlier(const Earlier& e) {
    auto made = std::make_unique<ProgFunc>();
    EXPECT_EQ(made->setName(ZQSTRING(e.name)), 0);
    EXPECT_EQ(made->setShortDescription(ZQSTRING(e.description)), 0);
    EXPECT_EQ(made->setProgramName(ZQSTRING(e.programName)), 0);
    EXPECT_EQ(made->setBeanClassName(ZQSTRING(e.beanClass)), 0);
    EXPECT_EQ(made->setJQZDefined(e.makerDefined), 0);
    EXPECT_EQ(made->create(true), 0);
    // The parameters are attached to the stored definition, so they come after create; an empty
    // orders list leaves it with none.
    if (!e.orders.empty()) {
        EXPECT_EQ(ProgParm().createProgParms(parmList(e.orders), made.get()), 0);
    }
    return made;
}

std::unique_ptr<ProgFunc> DriverCatalogue::definitionOf(int n) {
    auto stored = std::make_unique<ProgFunc>();
    EXPECT_EQ(stored->retrieve(nameOf(n)), 0) << "row " << n;
    return stored;
}

AggreFunc& DriverCatalogue::instanceOf(ProgFunc& definition, const char* stepId) {
    steps.push_back(step(stepId));
    auto made = std::make_unique<AggreFunc>();
    DIRId id = steps.back()->getDIRId();
    EXPECT_EQ(made->create(&definition, id, 0), 0);
    relate("BV_TO_AggregFunc", id, made->getDIRId());
    instances.push_back(std::move(made));
    // made is null after the move, so the reference comes from the vector. It stays valid as more
    // instances are added, because the vector holds pointers.
    return *instances.back();
}

void DriverCatalogue::setData(UDPBaseFunc& owner, int order, const char* data) {
    ProgParm parm;
    ZQRC rc = parm.listFirstByRef(&owner);
    while (rc == 0 && parm.getOrderNo() != order) rc = parm.listNext();
    // The loop stops either on the wanted order, with parm holding that row for the update, or
    // with a non-zero code when the list has no such order. A failed assertion leaves only this
    // helper, and the calling test goes on.
    ASSERT_EQ(rc, 0) << "no parameter " << order;
    ASSERT_EQ(parm.setParmData(ZQSTRING(data)), 0);
    ASSERT_EQ(parm.update(), 0);
}

std::vector<std::string> DriverCatalogue::dataOf(UDPBaseFunc& owner) {
    std::vector<std::string> out;
    ProgParm parm;
    for (ZQRC rc = parm.listFirstByRef(&owner); rc == 0; rc = parm.listNext())
        out.push_back(std::to_string(parm.getOrderNo()) + "=" + text(parm.getParmData()));
    return out;
}

void DriverCatalogue::sourceWithTable(const char* source, const char* table) {
    InformationResource ir;
    ASSERT_EQ(ir.setName(source), 0);
    ASSERT_EQ(ir.setDbType(IR_DBTYPE_KVT_FAMILY), 0);
    // The source is stored before the table is created under it.
    ASSERT_EQ(ir.create(1), 0);
    DataResource dr;
    ASSERT_EQ(dr.setName(table), 0);
    ASSERT_EQ(ir.createDataResource(&dr), 0);
}

}  // namespace drivertest
