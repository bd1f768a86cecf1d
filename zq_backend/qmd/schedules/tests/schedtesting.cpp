/*
 * Sets up the database rows that the schedule tests work on. SetUp() registers the step class
 * before each test; the helpers then insert step and relationship rows directly with SQL, so a
 * test can link an owner to a schedule by their ids without going through the classes under test.
 * Counting rows and refusing links are passed on to the database object of the fixture.
 */
#include "schedtesting.h"

#include "BusinessView.h"

namespace schedtest {

std::string text(const ZQSTRING& s) { return s.toAscii(); }

void ScheduleDatabase::SetUp() {
    // A fatal failure in SetUp() keeps the test body from running, so no test works with an
    // unregistered step class.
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
    // rest follows the table name after a space, so it can carry a WHERE clause.
    return db.number("SELECT count(*) FROM " + db.table(table) + " " + ZQSTRING(rest));
}

void ScheduleDatabase::refuseLinks(const char* event, const char* side, const char* table,
                                   const char* name) {
    ASSERT_EQ(db.refuseLinks(event, side, table, name), 0);
}

}  // namespace schedtest
