// What the tests of the step's bulk writers of columns and maps share: the
// rows they leave, read back by plain queries, and the ids stored anywhere
// before a call, so that a test can tell that the new ids are new.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "sqltesting.h"

namespace steptest {

// A map row as stored, with its links and expression.
struct StoredMap {
    std::string id, name, type, seqNo, input, output, expression;
};

class BulkDatabase : public StepSqlDatabase {
protected:
    // The maps named for the step (bvname), by seqNo and name.
    std::vector<StoredMap> mapsNamed(const std::string& stepName);
    // The maps tied to the step by "BV_TO_Map", by seqNo and name.
    std::vector<StoredMap> mapsOf(const BusinessView& bv);
    // The target of the relation's one row from source ("" for none).
    std::string linked(const char* relation, const std::string& source);
    // The expression text of the map ("<none>" without a row).
    std::string expressionOf(const std::string& mapId);
    // Every id stored in the object tables that the bulk writers touch.
    std::set<std::string> storedIds();
    // The rows of a query over "prefix.table rest".
    std::vector<std::vector<std::string>> query(const std::string& select, const char* table,
                                                const std::string& rest = "");

private:
    // Map rows (id, name, type, seqno) with their links and expressions.
    std::vector<StoredMap> described(const std::vector<std::vector<std::string>>& rows);
};

}  // namespace steptest
