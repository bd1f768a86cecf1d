/*
 * Builds one replication step in layers: SetUp stores two warehouses, a table in each and the step
 * between them, and a test then adds a program, an agent site and maps as it needs. SetUp has to
 * run first, since program, runOn and flaggedMap work on bv. The fixture owns the definitions,
 * instances, parameters and sites, so they live as long as the test.
 */
#include "replicationtesting.h"

#include "AgentSite.h"

namespace steptest {

std::vector<std::string> stagingParms() {
    // The place in the list decides the order number: program gives the first value 1 and the last
    // 21, so inserting a value shifts those after it.
    return {"ctlsrv01x", "", "ctluser", "pw-Secret9", "SET1", "AQ1", "EV1", "30", "",
            "N", "Y", "N", "Y", "Y", "JVB", "0201", "0201",
            "CTL CREATE OTHER;", "SRC CREATE OTHER;", "delete from jvb.jqzsnap_subs_cols;", ""};
}

std::vector<std::string> otherParms() {
    // The first nine values match stagingParms, then the orders part: the 0201 pair stands at 11
    // and 12 here but at 16 and 17 there, which matters to a caller of setParm.
    return {"ctlsrv01x", "", "ctluser", "pw-Secret9", "SET1", "AQ1", "EV1", "30", "",
            "CAPSCHEMA", "0201", "0201", "CTL CREATE OTHER;", "SRC CREATE OTHER;",
            "delete from jvb.jqzsnap_subs_cols;", ""};
}

void ReplicationDatabase::SetUp() {
    StepSqlDatabase::SetUp();
    srcIR = std::make_unique<InformationResource>();
    tgtIR = std::make_unique<InformationResource>();
    struct Warehouse {
        InformationResource& ir;
        const char* name;
        const char* db;
        const char* user;
        const char* password;
    };
    // Each entry refers to the fixture's own object, so the loop fills srcIR and tgtIR themselves.
    for (const Warehouse& w : {Warehouse{*srcIR, "SRCWH", "sourcedb12", "srcuser", "srcpw"},
                               Warehouse{*tgtIR, "TGTWH", "tgtdb", "tgtuser", "tgtpw"}}) {
        EXPECT_EQ(w.ir.setName(w.name), 0);
        EXPECT_EQ(w.ir.setDbType(IR_DBTYPE_KVT_FAMILY), 0);
        EXPECT_EQ(w.ir.setSubdbType(IR_SDBTYPE_NQW), 0);
        EXPECT_EQ(w.ir.setDbName(w.db), 0);
        EXPECT_EQ(w.ir.setHostName("h1"), 0);
        EXPECT_EQ(w.ir.setUserId(w.user), 0);
        EXPECT_EQ(w.ir.setPassword(w.password), 0);
        EXPECT_EQ(w.ir.setisWarehouse(1), 0);
        EXPECT_EQ(w.ir.setDBMSServerName("  DSNA  "), 0);
        EXPECT_EQ(w.ir.setDBVersion("4.3.1"), 0);
        EXPECT_EQ(w.ir.create(1), 0) << w.name;
    }
    // Made by hand rather than with table(), so that the before-image prefix and the change-data
    // table are set before the row is created.
    src = std::make_unique<DataResource>();
    EXPECT_EQ(src->setName("S.SRC"), 0);
    EXPECT_EQ(src->setBeforeImgPrefix("BI_"), 0);
    EXPECT_EQ(src->setCDTableSchema("S"), 0);
    EXPECT_EQ(src->setCDTableName("CD_SRC"), 0);
    EXPECT_EQ(srcIR->createDataResource(src.get()), 0);
    tgt = table(*tgtIR, "T.TGT");
    columns(*src, {{"A"}, {"B"}});
    columns(*tgt, {{"X"}, {"Y"}, {"Z"}});
    bv = step("REPL");
    source(*bv, *src);
    target(*bv, *tgt);
}

void ReplicationDatabase::program(const char* programName, const std::vector<std::string>& values) {
    auto def = std::make_unique<ProgFunc>();
    EXPECT_EQ(def->setName(("replication " + std::to_string(definitions.size() + 1)).c_str()), 0);
    EXPECT_EQ(def->setProgramName(programName), 0);
    EXPECT_EQ(def->setJQZDefined(1), 0);
    EXPECT_EQ(def->create(true), 0) << programName;
    ZQLIST<ProgParm*> list;
    for (std::size_t i = 0; i < values.size(); ++i) {
        auto parm = std::make_unique<ProgParm>();
        EXPECT_EQ(parm->setName(("parm " + std::to_string(i + 1)).c_str()), 0);
        EXPECT_EQ(parm->setOrderNo(static_cast<std::int32_t>(i + 1)), 0);
        // i counts from 0, so i == 3 is parameter 4.
        EXPECT_EQ(parm->setParmDataType(i == 3 ? PASSWORD : CHARACTER), 0);
        EXPECT_EQ(parm->setParmData(values[i]), 0);
        // The plain pointer is taken before the move below, which leaves parm null; parms then
        // keeps the object alive for the list.
        list.append(parm.get());
        parms.push_back(std::move(parm));
    }
    if (!values.empty()) {
        EXPECT_EQ(def->setProgParmList(&list), 0);
    }
    auto instance = std::make_unique<AggreFunc>();
    EXPECT_EQ(bv->createBVAggreFunc(instance.get(), def.get()), 0);
    definitions.push_back(std::move(def));
    instances.push_back(std::move(instance));
}

void ReplicationDatabase::setParm(int orderNo, const std::string& value) {
    std::string quoted;
    // Doubles single quotes for the SQL literal, so it's becomes it''s.
    for (char c : value) quoted += c == '\'' ? std::string("''") : std::string(1, c);
    // The owner is not part of the condition: with two programs stored, order number 5 changes in
    // both.
    exec("UPDATE " + text(db.table("progparm")) + " SET parmDataLong = '" + quoted + "' WHERE orderno = " +
         std::to_string(orderNo));
}

AgentSite& ReplicationDatabase::runOn(ostype os) {
    sites.push_back(agentSite(("site " + std::to_string(sites.size() + 1)).c_str(), os));
    EXPECT_EQ(bv->setAgentSite(sites.back().get()), 0);
    return *sites.back();
}

std::string ReplicationDatabase::flaggedMap(Map::MAPTYPEN kind, int seqNo, const char* expression,
                                            const std::string& input, const std::string& output,
                                            unsigned long flags) {
    Map m;
    // The counter is shared with map(), so after m1 the next name here is rm2.
    EXPECT_EQ(m.setName("rm" + std::to_string(++maps)), 0);
    EXPECT_EQ(m.setTypeOfMap(kind), 0);
    EXPECT_EQ(m.setSeqNo(seqNo), 0);
    EXPECT_EQ(m.setExpression(expression), 0);
    EXPECT_EQ(m.setAttr1Flags(flags), 0);
    EXPECT_EQ(m.create(bv->getName(), 1), 0);
    const std::string id = idOf(m);
    relate("BV_TO_Map", id, idOf(*bv));
    if (!input.empty()) relate("Attr_TO_MapIn_Rel", id, input);
    if (!output.empty()) relate("Attr_TO_MapOut_Rel", id, output);
    return id;
}

}  // namespace steptest
