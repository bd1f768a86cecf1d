#include "progtesting.h"

namespace progtest {

std::string text(const ZQSTRING& s) { return s.toAscii(); }

std::string everything(const ZQRC& rc) {
    std::string all = text(rc.GetSystemMessage()) + "|" + text(rc.GetComment()) + "|" +
                      text(rc.GetMethodName()) + "|";
    for (int i = 0; i < 10; ++i) all += text(rc.token(i)) + "|";
    return all;
}

ProgramDatabase::ProgramDatabase() {
    EXPECT_TRUE(DIRBase::registerKind<BusinessView>(DIRBase::BusinessViewType));
    EXPECT_TRUE(DIRBase::registerKind<AgentSite>(DIRBase::AgentSiteType));
}

long long ProgramDatabase::count(const char* table, const std::string& rest) {
    return db.number("SELECT count(*) FROM " + db.table(table) + " " + ZQSTRING(rest));
}

void ProgramDatabase::relate(const char* relation, const DIRId& source, const DIRId& target) {
    ASSERT_EQ(db.exec("INSERT INTO " + db.table("relationship") +
                      " (relation_name, source_rztid, target_rztid) VALUES ('" + relation + "', '" +
                      source.toString() + "', '" + target.toString() + "')"),
              0);
}

void ProgramDatabase::makeDefinition(ProgFunc& program, const char* programName) {
    ASSERT_EQ(program.setName(programName), 0);
    ASSERT_EQ(program.create(1), 0);
}

ProgParm& ProgramDatabase::addParm(const char* parmName, int orderNo, parmType kind,
                                   const ZQSTRING& value) {
    auto parm = std::make_unique<ProgParm>();
    EXPECT_EQ(parm->setName(parmName), 0);
    EXPECT_EQ(parm->setOrderNo(orderNo), 0);
    EXPECT_EQ(parm->setParmDataType(kind), 0);
    EXPECT_EQ(parm->setParmData(value), 0);
    list.append(parm.get());
    parms.push_back(std::move(parm));
    return *parms.back();
}

long long ProgramDatabase::linksOf(const ProgFunc& program) {
    return count("relationship",
                 "WHERE relation_name = 'ProgParm_TO_ProgFunc' AND source_rztid = '" +
                     text(program.getDIRId().toString()) + "'");
}

long long ProgramDatabase::links(const char* relation, const std::string& source,
                                 const std::string& target) {
    std::string where = "WHERE relation_name = '" + std::string(relation) + "'";
    if (!source.empty()) where += " AND source_rztid = '" + source + "'";
    if (!target.empty()) where += " AND target_rztid = '" + target + "'";
    return count("relationship", where);
}

std::unique_ptr<ProgType> ProgramDatabase::type(const char* typeName, int kind,
                                                const char* delimiter) {
    auto t = std::make_unique<ProgType>();
    EXPECT_EQ(t->setName(typeName), 0);
    EXPECT_EQ(t->setProgNum(kind), 0);
    EXPECT_EQ(t->setDelimiter(delimiter), 0);
    EXPECT_EQ(t->create(1), 0);
    return t;
}

std::unique_ptr<UDPGrouping> ProgramDatabase::group(const char* groupName) {
    auto g = std::make_unique<UDPGrouping>();
    EXPECT_EQ(g->setName(groupName), 0);
    EXPECT_EQ(g->create(true), 0);
    return g;
}

std::unique_ptr<AgentSite> ProgramDatabase::site(const char* siteName, ostype os) {
    auto s = std::make_unique<AgentSite>();
    EXPECT_EQ(s->setName(siteName), 0);
    EXPECT_EQ(s->setSiteOS(os), 0);
    EXPECT_EQ(s->create(1), 0);
    return s;
}

std::unique_ptr<BusinessView> ProgramDatabase::step(const char* stepId, const char* status) {
    EXPECT_EQ(db.exec("INSERT INTO " + db.table("businessview") +
                      " (rztid, updated_by, update_ts, name, status, max_editions, bvType,"
                      " sqlwarning, populationType) VALUES ('" + stepId +
                      "', 'test', CURRENT_TIMESTAMP, 'step " + stepId + "', '" + status +
                      "', 0, 0, 0, 0)"),
              0);
    auto bv = std::make_unique<BusinessView>();
    DIRId id;
    id.setValue(stepId);
    EXPECT_EQ(bv->retrieveId(id), 0);
    return bv;
}

ZQLIST<ProgParm*>* ProgramDatabase::parmList(std::initializer_list<int> orderNos) {
    return parmList(std::vector<int>(orderNos));
}

ZQLIST<ProgParm*>* ProgramDatabase::parmList(const std::vector<int>& orderNos) {
    auto made = std::make_unique<ZQLIST<ProgParm*>>();
    for (int orderNo : orderNos) {
        auto parm = std::make_unique<ProgParm>();
        EXPECT_EQ(parm->setName(ZQSTRING("p" + std::to_string(orderNo))), 0);
        EXPECT_EQ(parm->setOrderNo(orderNo), 0);
        EXPECT_EQ(parm->setParmData(ZQSTRING("v" + std::to_string(orderNo))), 0);
        made->append(parm.get());
        parms.push_back(std::move(parm));
    }
    lists.push_back(std::move(made));
    return lists.back().get();
}

std::string idOf(const DIRBase& object) { return object.getDIRId().getValue(); }

}  // namespace progtest
