/*
 * Stores control-database objects for step tests and reads the resulting rows back. The builders
 * fill an object through its setters, create it in the database and hand the caller sole
 * ownership; the checks inside them are non-fatal, so a failed create still returns an object.
 * Ties between objects are made through the owning class (holds, createDataResource) or written as
 * plain relationship rows by relate, which works on ids as text. The counting and column helpers
 * query the same schema through the shared db member. SetUp must have run before any of this,
 * since it registers the kinds and creates the common tables.
 */
#include "steptesting.h"

#include "AggreFunc.h"
#include "ProgType.h"
#include "commoncontroltables.h"
#include "queries.h"

namespace steptest {

std::string text(const ZQSTRING& s) { return s.toAscii(); }

std::string idOf(const DIRBase& object) { return object.getDIRId().getValue(); }

// The reverse of idOf, for ids that a test holds as text.
DIRId idFrom(const std::string& text) {
    DIRId id;
    id.setValue(text.c_str());
    return id;
}

// A failed ASSERT here is fatal, so gtest skips the test body. The registrations run again before
// each test in a process and so have to succeed on repetition too.
void StepDatabase::SetUp() {
    ASSERT_TRUE(DIRBase::registerKind<BusinessView>(DIRBase::BusinessViewType));
    ASSERT_TRUE(DIRBase::registerKind<AgentSite>(DIRBase::AgentSiteType));
    ASSERT_EQ(qmdtest::createCommonControlTables(db), 0);
}

// EXPECT is used because gtest's fatal ASSERT macros need a function returning void.
std::unique_ptr<BusinessView> StepDatabase::step(const char* name, BusinessView::statusEnum status) {
    auto bv = std::make_unique<BusinessView>();
    EXPECT_EQ(bv->setName(name), 0);
    EXPECT_EQ(bv->setStatus(status), 0);
    bv->setBVType(2);
    EXPECT_EQ(bv->create(1), 0) << name;
    return bv;
}

std::unique_ptr<InformationResource> StepDatabase::warehouse(const char* name, const char* dbName,
                                                             const char* host) {
    auto ir = std::make_unique<InformationResource>();
    EXPECT_EQ(ir->setName(name), 0);
    EXPECT_EQ(ir->setDbType(IR_DBTYPE_KVT_FAMILY), 0);
    EXPECT_EQ(ir->setSubdbType(IR_SDBTYPE_NQW), 0);
    EXPECT_EQ(ir->setDbName(dbName), 0);
    EXPECT_EQ(ir->setHostName(host), 0);
    EXPECT_EQ(ir->setisWarehouse(1), 0);
    EXPECT_EQ(ir->create(1), 0) << name;
    return ir;
}

// The source stores the table from a raw pointer; ownership of the object stays with dr and passes
// to the caller.
std::unique_ptr<DataResource> StepDatabase::table(InformationResource& ir, const char* qualified) {
    auto dr = std::make_unique<DataResource>();
    EXPECT_EQ(dr->setName(qualified), 0);
    EXPECT_EQ(ir.createDataResource(dr.get()), 0) << qualified;
    return dr;
}

void StepDatabase::target(const BusinessView& bv, const DataResource& dr) {
    relate("BV_TO_Output_DR", idOf(bv), idOf(dr));
}

// In both table relations the step is the source side and the table the target side, although the
// step reads from this one.
void StepDatabase::source(const BusinessView& bv, const DataResource& dr) {
    relate("BV_TO_Input_DR", idOf(bv), idOf(dr));
}

std::unique_ptr<Process> StepDatabase::process(const char* name) {
    auto p = std::make_unique<Process>();
    EXPECT_EQ(p->setName(name), 0);
    EXPECT_EQ(p->create(1), 0) << name;
    return p;
}

void StepDatabase::holds(Process& process, BusinessView& bv) { EXPECT_EQ(process.addBusinessView(&bv), 0); }

void StepDatabase::holds(Process& process, DataResource& dr) { EXPECT_EQ(process.addDataResource(&dr), 0); }

std::unique_ptr<AgentSite> StepDatabase::agentSite(const char* name, ostype os) {
    auto site = std::make_unique<AgentSite>();
    EXPECT_EQ(site->setName(name), 0);
    EXPECT_EQ(site->setSiteOS(os), 0);
    EXPECT_EQ(site->create(1), 0) << name;
    return site;
}

// The row runs from site to source, the reverse of the parameter order.
void StepDatabase::knows(const InformationResource& ir, const AgentSite& site) {
    relate("IR_TO_AgentSite", idOf(site), idOf(ir));
}

std::unique_ptr<SecurityGroup> StepDatabase::securityGroup(const char* name) {
    auto g = std::make_unique<SecurityGroup>();
    EXPECT_EQ(g->setName(name), 0);
    EXPECT_EQ(g->create(1), 0) << name;
    return g;
}

// The definition is made once per fixture and cached in mailer, so several notification steps
// share it. The ProgType object is local: after the return its stored row and the UDP_TO_ProgType
// row carry the link.
ProgFunc& StepDatabase::notificationProgram() {
    if (mailer) return *mailer;
    ProgType notification;
    EXPECT_EQ(notification.setName("notification"), 0);
    EXPECT_EQ(notification.setProgNum(6), 0);
    EXPECT_EQ(notification.create(1), 0);
    mailer = std::make_unique<ProgFunc>();
    EXPECT_EQ(mailer->setName("mail"), 0);
    EXPECT_EQ(mailer->create(1), 0);
    relate("UDP_TO_ProgType", idOf(*mailer), idOf(notification));
    return *mailer;
}

// The instance is named after its step: a step "S1" gives "runs S1".
std::string StepDatabase::notifying(const BusinessView& bv) {
    AggreFunc program;
    EXPECT_EQ(program.setName(("runs " + text(bv.getName())).c_str()), 0);
    DIRId step = bv.getDIRId();
    EXPECT_EQ(program.create(&notificationProgram(), step, 1), 0);
    relate("BV_TO_AggregFunc", idOf(bv), idOf(program));
    return idOf(program);
}

void StepDatabase::relate(const char* relation, const std::string& source, const std::string& target) {
    exec("INSERT INTO " + text(db.table("relationship")) + " (relation_name, source_rztid, target_rztid) VALUES ('" +
         relation + "', '" + source + "', '" + target + "')");
}

// With an empty source, rows("R", "", "7") counts WHERE relation_name = 'R' AND target_rztid =
// '7'.
long long StepDatabase::rows(const char* relation, const std::string& source, const std::string& target) {
    std::string rest = "WHERE relation_name = '" + std::string(relation) + "'";
    if (!source.empty()) rest += " AND source_rztid = '" + source + "'";
    if (!target.empty()) rest += " AND target_rztid = '" + target + "'";
    return count("relationship", rest);
}

// A row with the id on both sides counts once.
long long StepDatabase::rowsNaming(const std::string& id) {
    return count("relationship", "WHERE source_rztid = '" + id + "' OR target_rztid = '" + id + "'");
}

long long StepDatabase::count(const char* table, const std::string& rest) {
    return db.number("SELECT count(*) FROM " + db.table(table) + " " + ZQSTRING(rest));
}

std::string StepDatabase::column(const char* table, const char* name, const std::string& id) {
    ZQSTRING checked;
    EXPECT_EQ(db.connection().dialect().identifier(name, checked), 0) << name;
    const auto found = zqtest::queryRows(db.connection(), "SELECT " + checked + " FROM " + db.table(table) +
                                                              " WHERE rztid = '" + ZQSTRING(id) + "'");
    // Anything but exactly one match yields "<no row>", so duplicates of an id are reported the
    // same way as an absent row.
    return found.size() == 1 ? found[0][0] : "<no row>";
}

// The ASSERT leaves just this function: the failure is recorded, but the calling helper goes on.
void StepDatabase::exec(const std::string& sql) { ASSERT_EQ(db.exec(ZQSTRING(sql)), 0) << sql; }

}  // namespace steptest
