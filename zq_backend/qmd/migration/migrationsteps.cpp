#include "migrationsteps.h"

#include <string>

#include "controlsql.h"
#include "migrationstatement.h"

namespace qmd {

ZQRC MigrationSteps::sql(std::string_view text, ZQSTRING& out) const {
    std::string result;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t open = text.find('{', at);
        const std::size_t close = open == std::string_view::npos ? open : text.find('}', open);
        if (close == std::string_view::npos) {
            result.append(text.substr(at));
            break;
        }
        result.append(text.substr(at, open - at));
        ZQSTRING table;
        if (ZQRC rc = migrationTable(connection_, prefix_, std::string(text.substr(open + 1, close - open - 1)),
                                     table);
            rc != 0)
            return rc;
        result.append(table.toAscii().c_str());
        at = close + 1;
    }
    out = ZQSTRING(result);
    return ZQRC();
}

MigrationSteps& MigrationSteps::run(std::string_view text, std::initializer_list<int> tolerated) {
    ZQSTRING statement;
    if (rc_ == 0) rc_ = sql(text, statement);
    if (rc_ == 0) rc_ = runMigrationStatement(connection_, statement, tolerated);
    return *this;
}

MigrationSteps& MigrationSteps::run(std::string_view text, const Binder& bind,
                                    std::initializer_list<int> tolerated) {
    if (rc_ != 0) return *this;
    ZQSTRING statement;
    rc_ = sql(text, statement);
    Statement cursor(connection_);
    if (rc_ == 0) rc_ = cursor.prepare(statement);
    if (rc_ == 0) rc_ = bind(cursor);
    if (rc_ == 0) rc_ = cursor.execute();
    if (migrationTolerates(rc_, tolerated)) rc_ = ZQRC();
    return *this;
}

MigrationSteps& MigrationSteps::then(const std::function<ZQRC()>& step) {
    if (rc_ == 0) rc_ = step();
    return *this;
}

std::string missingLinks(std::string_view relation, std::string_view source, std::string_view target,
                         std::string_view fromWhere) {
    const std::string r(relation), s(source), t(target);
    return "INSERT INTO {relationship} (relation_name, source_rztid, target_rztid) SELECT DISTINCT '" + r +
           "', " + s + ", " + t + " FROM " + std::string(fromWhere) +
           " AND NOT EXISTS (SELECT 1 FROM {relationship} l WHERE l.relation_name = '" + r +
           "' AND l.source_rztid = " + s + " AND l.target_rztid = " + t + ")";
}

}  // namespace qmd
