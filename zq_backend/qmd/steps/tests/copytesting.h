// What the tests of a step's copies share beyond the link fixture: tables
// with columns, primary and foreign keys with their column pairs, the
// pairs of a key read back, correlations of a step, and the row counts of
// every control table (a copy that fails must leave them all as they were).
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "DRCorrelation.h"
#include "ForeignKey.h"
#include "PrimaryKey.h"
#include "steplinktesting.h"

namespace steptest {

class StepCopyDatabase : public StepLinkDatabase {
protected:
    // A table "schema.table" of the source with CHAR columns of the names.
    std::unique_ptr<DataResource> tableWith(InformationResource& ir, const char* qualified,
                                            std::initializer_list<const char*> columns);
    // The id of the table's column of the name (of the table's source ir).
    DIRId columnId(const InformationResource& ir, const DataResource& dr, const char* name);
    // A primary key of the name on the table, its pairs on the columns in order.
    std::unique_ptr<PrimaryKey> primaryKey(const InformationResource& ir, DataResource& dr, const char* name,
                                           std::initializer_list<const char*> columns);
    // A foreign key of the name on the table referring to parent; each pair
    // a (parent column, column) with its order number.
    struct Pair {
        int orderNo;
        const char* parentColumn;
        const char* column;
    };
    std::unique_ptr<ForeignKey> foreignKey(const InformationResource& ir, DataResource& dr, const char* name,
                                           const InformationResource& parentIr, DataResource& parentTable,
                                           PrimaryKey& parent, std::initializer_list<Pair> pairs);
    // The key's pairs in order: "orderNo parentTable.column table.column"
    // ("-" for a side without a column).
    std::vector<std::string> pairsOf(DIRBase& key);
    // A new correlation of the table in the step; its id.
    std::string correlate(BusinessView& bv, DataResource& dr, const char* name);
    // The row count of every control table.
    std::map<std::string, long long> everyTableCount();
};

}  // namespace steptest
