#include "tokentesting.h"

#include "commoncontroltables.h"

namespace tokentest {

using progtest::idOf;

void TokenDatabase::SetUp() { ASSERT_EQ(qmdtest::createCommonControlTables(db), 0); }

std::unique_ptr<BusinessView> TokenDatabase::namedStep(const char* stepName, const char* select) {
    auto bv = std::make_unique<BusinessView>();
    EXPECT_EQ(bv->setName(stepName), 0);
    bv->setBVType(2);
    bv->setSelectStmt(select);
    EXPECT_EQ(bv->create(1), 0) << stepName;
    return bv;
}

std::unique_ptr<InformationResource> TokenDatabase::resource(const char* irName, const char* dbName,
                                                             const char* user, const char* password) {
    auto ir = std::make_unique<InformationResource>();
    EXPECT_EQ(ir->setName(irName), 0);
    EXPECT_EQ(ir->setDbType(IR_DBTYPE_KVT_FAMILY), 0);
    EXPECT_EQ(ir->setSubdbType(IR_SDBTYPE_NQW), 0);
    EXPECT_EQ(ir->setDbName(dbName), 0);
    EXPECT_EQ(ir->setUserId(user), 0);
    EXPECT_EQ(ir->setPassword(password), 0);
    EXPECT_EQ(ir->create(1), 0) << irName;
    return ir;
}

std::unique_ptr<DataResource> TokenDatabase::table(InformationResource& ir, const char* qualified) {
    auto dr = std::make_unique<DataResource>();
    EXPECT_EQ(dr->setName(qualified), 0);
    EXPECT_EQ(ir.createDataResource(dr.get()), 0) << qualified;
    return dr;
}

void TokenDatabase::link(const char* relation, const DIRBase& source, const DIRBase& target) {
    relate(relation, source.getDIRId(), target.getDIRId());
}

namespace {

std::string quotedOrNull(const std::string& text) { return text.empty() ? "NULL" : "'" + text + "'"; }

}  // namespace

std::string TokenDatabase::tableName(const char* name) { return progtest::text(db.table(name)); }

ZQRC TokenDatabase::run(const std::string& sql) { return db.exec(ZQSTRING(sql)); }

namespace {

}  // namespace

void TokenDatabase::edition(const BusinessView& step, const Edition& row) {
    ASSERT_EQ(run("INSERT INTO " + tableName("edition") +
                      " (businessview, businessViewId, editionNumber, status, schedulets, reschedule,"
                      " completedts, numberofretries, retries, agentsitename, bvtype, processName,"
                      " StepGroupType) VALUES ('" + progtest::text(step.getName()) + "', '" + idOf(step) +
                      "', " + std::to_string(row.number) + ", " + std::to_string(row.status) + ", " +
                      quotedOrNull(row.scheduleTs) + ", 0, " + quotedOrNull(row.completedTs) + ", " +
                      std::to_string(row.retries) +
                      ", 0, " + quotedOrNull(row.agentSite) + ", " + std::to_string(row.bvType) + ", " +
                      quotedOrNull(row.processName) + ", " + std::to_string(row.stepGroupType) + ")"),
              0);
}

void TokenDatabase::statistics(const char* stepName, long total, long last) {
    ASSERT_EQ(run("INSERT INTO " + tableName("statistics") + " (BVName, TotalRowCountB, LastExecRowsB) VALUES ('" +
                      stepName + "', " + std::to_string(total) + ", " + std::to_string(last) + ")"),
              0);
}

void TokenDatabase::logRow(const char* stepName, long edition, long rc2, const char* message, const char* ts) {
    static int record = 0;
    ASSERT_EQ(run("INSERT INTO " + tableName("logmsgs") +
                      " (MsgRecNum, MsgTimeStamp, MsgBVName, MsgBENumber, ErrorRC2, ErrorSystemMsg, StepGroupType)"
                      " VALUES (" + std::to_string(++record) + ", '" + ts + "', '" + stepName + "', " +
                      std::to_string(edition) + ", " + std::to_string(rc2) + ", '" + message + "', 0)"),
              0);
}

std::string TokenDatabase::substitute(UDPInstance& instance, const std::string& text, BusinessView& step,
                                      BusinessView* parent, ZQRC& rc) {
    ZQSTRING data(text);
    const DIRId parentId = parent ? parent->getDIRId() : DIRId();
    return progtest::text(instance.getTokenizedParm(data, &step, runTs, 17, parentId, parent ? 9 : 0, rc));
}

void RunWorld::SetUp() {
    TokenDatabase::SetUp();
    source = resource("source", "SRCDB", "suser", kSourcePassword);
    target = resource("target", "TGTDB", "tuser", kTargetPassword);
    t1 = table(*source, "SRC.T1");
    t2 = table(*source, "SRC.T2");
    out = table(*target, "TGT.OUT");
    child = namedStep("child", "SELECT A,\nB FROM SRC.T1 WHERE E = &cur_edtn");
    parent = namedStep("parent");
    feeder = namedStep("feeder");
    link("BV_TO_SourceIR", *child, *source);
    link("BV_TO_TargetIR", *child, *target);
    link("BV_TO_Output_DR", *child, *out);
    link("BV_TO_Input_DR", *child, *t1);
    link("BV_TO_Input_DR", *child, *t2);
    for (const char* correlation : {"C000000001", "C000000002"}) {
        DIRId id;
        id.setValue(correlation);
        relate("BV_TO_Correlation", child->getDIRId(), id);
        relate("DR_TO_Correlation", t2->getDIRId(), id);
    }
    link("BV_TO_Output_DR", *feeder, *t1);
    edition(*child, {.number = 17, .agentSite = "site A", .retries = 2});
    edition(*feeder, {.number = 5});
    statistics("child", 1234, 56);
    logRow("parent", 9, 8, "disk full", "2003-07-04 13:00:00");
}

}  // namespace tokentest
