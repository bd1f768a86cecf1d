#include "sectesting.h"

namespace sectest {

std::string text(const ZQSTRING& s) { return s.toAscii(); }

std::string idOf(const DIRBase& object) { return text(object.getDIRId().toString()); }

void SecurityDatabase::SetUp() {
    ASSERT_TRUE(DIRBase::registerKind<BusinessView>(DIRBase::BusinessViewType));
}

void SecurityDatabase::TearDown() { EXPECT_EQ(ZQUser::setLoggedOnUser(nullptr), 0); }

std::unique_ptr<ZQUser> SecurityDatabase::user(const char* userid) {
    auto u = std::make_unique<ZQUser>();
    EXPECT_EQ(u->setName(ZQSTRING("user ") + userid), 0);
    EXPECT_EQ(u->setUserid(userid), 0);
    EXPECT_EQ(u->create(1), 0) << userid;
    return u;
}

std::unique_ptr<SecurityGroup> SecurityDatabase::group(const char* name) {
    auto g = std::make_unique<SecurityGroup>();
    EXPECT_EQ(g->setName(name), 0);
    EXPECT_EQ(g->create(1), 0) << name;
    return g;
}

std::unique_ptr<UserFunction> SecurityDatabase::function(const char* name) {
    auto f = std::make_unique<UserFunction>();
    EXPECT_EQ(f->setName(name), 0);
    EXPECT_EQ(f->create(1), 0) << name;
    return f;
}

std::unique_ptr<InformationResource> SecurityDatabase::resource(const char* name, int isWarehouse) {
    auto ir = std::make_unique<InformationResource>();
    EXPECT_EQ(ir->setName(name), 0);
    EXPECT_EQ(ir->setDbType(IR_DBTYPE_KVT_FAMILY), 0);
    EXPECT_EQ(ir->setisWarehouse(isWarehouse), 0);
    EXPECT_EQ(ir->create(1), 0) << name;
    return ir;
}

std::unique_ptr<BusinessView> SecurityDatabase::step(const char* id) {
    EXPECT_EQ(
        db.exec(ZQSTRING("INSERT INTO ") + db.table("businessview") +
                " (rztid, updated_by, update_ts, name, status, max_editions, bvType, sqlwarning,"
                " populationType) VALUES ('" +
                id + "', 'test', CURRENT_TIMESTAMP, 'step " + id + "', 'Development', 0, 0, 0, 0)"),
        0);
    auto bv = std::make_unique<BusinessView>();
    DIRId wanted{ZQSTRING(id)};
    EXPECT_EQ(bv->retrieveId(wanted), 0) << id;
    return bv;
}

void SecurityDatabase::logOn(ZQUser& u) { ASSERT_EQ(ZQUser::setLoggedOnUser(&u), 0); }

void SecurityDatabase::relate(const char* relation, const std::string& source,
                              const std::string& target) {
    ASSERT_EQ(db.exec(ZQSTRING("INSERT INTO ") + db.table("relationship") +
                      " (relation_name, source_rztid, target_rztid) VALUES ('" + relation + "', '" +
                      ZQSTRING(source) + "', '" + ZQSTRING(target) + "')"),
              0);
}

long long SecurityDatabase::rows(const char* relation, const std::string& source,
                                 const std::string& target) {
    ZQSTRING sql = ZQSTRING("SELECT COUNT(*) FROM ") + db.table("relationship") +
                   " WHERE relation_name = '" + relation + "'";
    if (!source.empty()) sql += ZQSTRING(" AND source_rztid = '") + ZQSTRING(source) + "'";
    if (!target.empty()) sql += ZQSTRING(" AND target_rztid = '") + ZQSTRING(target) + "'";
    return db.number(sql);
}

long long SecurityDatabase::rowsWithId(const char* table, const std::string& id) {
    return db.number(ZQSTRING("SELECT COUNT(*) FROM ") + db.table(table) + " WHERE rztid = '" +
                     ZQSTRING(id) + "'");
}

std::vector<std::string> walk(SecurityGroup& g, ZQRC first, ZQRC* end) {
    std::vector<std::string> names;
    ZQRC rc = first;
    for (; rc == 0; rc = g.listNext()) {
        EXPECT_EQ(g.isValid(), 1);
        names.push_back(text(g.getName()));
    }
    if (end) *end = rc;
    return names;
}

}  // namespace sectest
