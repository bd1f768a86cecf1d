#include "proctesting.h"

#include "commoncontroltables.h"

namespace proctest {

std::string text(const ZQSTRING& s) { return s.toAscii(); }

std::string idOf(const DIRBase& object) { return object.getDIRId().getValue(); }

void ProcessDatabase::SetUp() {
    ASSERT_TRUE(DIRBase::registerKind<BusinessView>(DIRBase::BusinessViewType));
    ASSERT_EQ(qmdtest::createCommonControlTables(db), 0);
}

void ProcessDatabase::TearDown() { (void)ZQUser::setLoggedOnUser(nullptr); }

std::unique_ptr<Process> ProcessDatabase::process(const char* name, int scheduleActivated) {
    auto p = std::make_unique<Process>();
    EXPECT_EQ(p->setName(name), 0);
    EXPECT_EQ(p->setScheduleActivated(scheduleActivated), 0);
    EXPECT_EQ(p->create(1), 0);
    return p;
}

std::unique_ptr<Subject> ProcessDatabase::subject(const char* name) {
    auto s = std::make_unique<Subject>();
    EXPECT_EQ(s->setName(name), 0);
    EXPECT_EQ(s->create(1), 0);
    return s;
}

std::unique_ptr<BusinessView> ProcessDatabase::step(const char* id, const char* status,
                                                    const char* named) {
    std::string quotedName;
    for (char c : std::string(named ? named : std::string("step ") + id))
        quotedName += c == '\'' ? std::string("''") : std::string(1, c);
    exec("INSERT INTO " + text(db.table("businessview")) +
         " (rztid, updated_by, update_ts, name, status, max_editions, bvType, sqlwarning,"
         " populationType) VALUES ('" + id + "', 'test', CURRENT_TIMESTAMP, '" + quotedName +
         "', '" + status + "', 0, 0, 0, 0)");
    auto bv = std::make_unique<BusinessView>();
    DIRId bvId;
    bvId.setValue(id);
    EXPECT_EQ(bv->retrieveId(bvId), 0);
    return bv;
}

std::unique_ptr<SecurityGroup> ProcessDatabase::group(const char* name) {
    auto g = std::make_unique<SecurityGroup>();
    EXPECT_EQ(g->setName(name), 0);
    EXPECT_EQ(g->create(1), 0);
    return g;
}

std::unique_ptr<ZQUser> ProcessDatabase::user(const char* userid) {
    auto u = std::make_unique<ZQUser>();
    EXPECT_EQ(u->setName(userid), 0);
    EXPECT_EQ(u->setUserid(userid), 0);
    EXPECT_EQ(u->create(1), 0);
    return u;
}

void ProcessDatabase::relate(const char* relation, const std::string& source,
                             const std::string& target) {
    exec("INSERT INTO " + text(db.table("relationship")) +
         " (relation_name, source_rztid, target_rztid) VALUES ('" + relation + "', '" + source +
         "', '" + target + "')");
}

long long ProcessDatabase::rows(const char* relation, const std::string& source,
                                const std::string& target) {
    std::string rest = "WHERE relation_name = '" + std::string(relation) + "'";
    if (!source.empty()) rest += " AND source_rztid = '" + source + "'";
    if (!target.empty()) rest += " AND target_rztid = '" + target + "'";
    return count("relationship", rest);
}

long long ProcessDatabase::count(const char* table, const std::string& rest) {
    return db.number("SELECT count(*) FROM " + db.table(table) + " " + ZQSTRING(rest));
}

void ProcessDatabase::exec(const std::string& sql) {
    const ZQRC rc = db.exec(ZQSTRING(sql));
    ASSERT_EQ(rc, 0) << sql << ": " << text(rc.GetSystemMessage());
}

}  // namespace proctest
