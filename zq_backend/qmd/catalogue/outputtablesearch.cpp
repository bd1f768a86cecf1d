/*
 * Finds a table by its qualified name among the tables of the listed sources and links it to an
 * instance's step; the table object serves as both list cursor and result, so it is left on the
 * match.
 */
#include "outputtablesearch.h"

#include "BusinessView.h"
#include "DataResource.h"
#include "InformationResource.h"

namespace qmd {
namespace {

// Loads into table the first table named tableName; false when there is none.
bool findTable(const ZQSTRING& tableName, DataResource& table) {
    InformationResource source;
    for (ZQRC listed = source.listFirst(); listed == 0; listed = source.listNext()) {
        for (ZQRC rc = table.listFirstIR(source.getName()); rc == 0; rc = table.listNext())
            if (table.getName() == tableName) return true;
    }
    return false;
}

}  // namespace

ZQRC linkOutputTable(AggreFunc& instance, const ZQSTRING& tableName) {
    ZQRC rc;
    BusinessView* step = instance.getBusinessView(rc);
    if (rc != 0 || !step) return rc;
    const int managed = step->getUDPManagedOutputDRList()->entries(rc);
    // Returns a failed count with its code, and the cases that need no search with code 0.
    if (rc != 0 || managed != 0 || tableName.empty()) return rc;
    DataResource table;
    return findTable(tableName, table) ? step->insertUDPManagedDR(&table) : ZQRC();
}

}  // namespace qmd
