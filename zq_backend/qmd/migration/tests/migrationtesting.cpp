#include "migrationtesting.h"

#include "nlscatalogue.h"
#include "queries.h"

namespace migtest {

std::string shipped(int message) { return zqtest::shippedText(message); }

std::map<std::string, long long> MigrationDatabase::rowCounts() {
    std::map<std::string, long long> counts;
    for (const char* table :
         {"rztstrings", "relationship", "businessview", "bvalias", "bvschedule", "inforesource",
          "dataresource", "attribute", "conversionattr", "map", "agentsite", "attributelink",
          "securitygroup", "zquser", "userfunction", "progfunc2", "progparm", "udpgroup",
          "progtype", "key", "keymap", "custcal", "caldate", "subject", "findattrkvt", "process",
          "binarydata", "starschema", "olapcube", "correlation", "bvsecurity"})
        counts[table] = count(table);
    return counts;
}

std::string MigrationDatabase::value(const std::string& sql) {
    const auto rows = zqtest::queryRows(db.connection(), ZQSTRING(sql));
    return rows.empty() ? "<none>" : rows[0][0];
}

}  // namespace migtest
