/*
 * Reads and seeds the control database for the tests: callers dump whole tables before and after a
 * run and compare them as strings, count the links between two objects, and store a default site
 * to link definitions to.
 */
#include "cataloguetesting.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "nlscatalogue.h"
#include "queries.h"

namespace cattest {

std::string shipped(int message) { return zqtest::shippedText(message); }

std::vector<std::string> storedRows(qmdtest::QmdDatabase& db,
                                    std::initializer_list<const char*> tables) {
    std::vector<std::string> out;
    for (const char* table : tables) {
        for (const auto& row :
             zqtest::queryRows(db.connection(), "SELECT * FROM " + db.table(table))) {
            std::string line = table;
            for (const std::string& value : row) line += "|" + value;
            out.push_back(line);
        }
    }
    // The queries set no order, so equal contents are sure to compare equal only after this sort.
    std::sort(out.begin(), out.end());
    return out;
}

long long linked(qmdtest::QmdDatabase& db, const char* relation, const DIRBase& a,
                 const DIRBase& b) {
    const ZQSTRING ida = a.getDIRId().toString(), idb = b.getDIRId().toString();
    // The two arms of the OR cover both directions, so callers may pass a and b either way round.
    return db.number("SELECT count(*) FROM " + db.table("relationship") +
                     " WHERE relation_name = '" + relation + "' AND ((source_rztid = '" + ida +
                     "' AND target_rztid = '" + idb + "') OR (source_rztid = '" + idb +
                     "' AND target_rztid = '" + ida + "'))");
}

std::unique_ptr<AgentSite> defaultSite() {
    auto s = std::make_unique<AgentSite>();
    EXPECT_EQ(s->setName("default site"), 0);
    EXPECT_EQ(s->setSiteOS(OS_LINUX), 0);
    EXPECT_EQ(s->setZQdefault(1), 0);
    EXPECT_EQ(s->create(1), 0);
    return s;
}

}  // namespace cattest
