#include "schedtesting.h"

#include "BusinessView.h"

namespace schedtest {

std::string text(const ZQSTRING& s) { return s.toAscii(); }

void ScheduleDatabase::SetUp() {
    ASSERT_TRUE(DIRBase::registerKind<BusinessView>(DIRBase::BusinessViewType));
}

void ScheduleDatabase::writeStep(const char* id, const char* status) {
    ASSERT_EQ(db.exec("INSERT INTO " + db.table("businessview") +
                      " (rztid, updated_by, update_ts, name, status, max_editions, bvType, sqlwarning,"
                      " populationType) VALUES ('" + id + "', 'test', CURRENT_TIMESTAMP, 'step " + id +
                      "', '" + status + "', 0, 0, 0, 0)"),
              0);
}

void ScheduleDatabase::relate(const char* relation, const std::string& source,
                              const std::string& target) {
    ASSERT_EQ(db.exec("INSERT INTO " + db.table("relationship") +
                      " (relation_name, source_rztid, target_rztid) VALUES ('" + relation + "', '" +
                      ZQSTRING(source) + "', '" + ZQSTRING(target) + "')"),
              0);
}

long long ScheduleDatabase::count(const char* table, const std::string& rest) {
    return db.number("SELECT count(*) FROM " + db.table(table) + " " + ZQSTRING(rest));
}

void ScheduleDatabase::refuseLinks(const char* event, const char* side, const char* table,
                                   const char* name) {
    const std::string row = std::string(event) == "DELETE" ? "OLD" : "NEW";
    // A trigger of an attached SQLite file names the tables of its own file.
    const bool sqlite = db.database().backend() == zqtest::Backend::SQLite;
    const ZQSTRING named = sqlite ? ZQSTRING(table) : db.table(table);
    const ZQSTRING test = "EXISTS (SELECT 1 FROM " + named + " WHERE rztid = " + ZQSTRING(row) + "." + side +
                          " AND name = '" + name + "')";
    if (sqlite) {
        ASSERT_EQ(db.exec("CREATE TRIGGER " + db.prefix() + ".refuse_link BEFORE " + event +
                          " ON relationship WHEN " + test +
                          " BEGIN SELECT RAISE(ABORT, 'refused by the test'); END"),
                  0);
    } else {
        ASSERT_EQ(db.exec("CREATE FUNCTION " + db.prefix() +
                          ".refuse_link() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN IF " + test +
                          " THEN RAISE EXCEPTION 'refused by the test'; END IF; RETURN " + ZQSTRING(row) +
                          "; END $$"),
                  0);
        ASSERT_EQ(db.exec("CREATE TRIGGER refuse_link BEFORE " + ZQSTRING(event) + " ON " +
                          db.table("relationship") + " FOR EACH ROW EXECUTE FUNCTION " + db.prefix() +
                          ".refuse_link()"),
                  0);
    }
    ASSERT_EQ(db.connection().commit(), 0);
}

}  // namespace schedtest
