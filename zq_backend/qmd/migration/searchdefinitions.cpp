/*
 * Replaces the stored search definitions with the rows of one constant array.
 * writeSearchDefinitions empties the table, then walks the array from front to back; for each
 * entry setRow fills a single FindAttributeKVT object and create stores it. Because that object
 * lives through the whole loop, an entry's position in the array decides part of what is stored,
 * not just the order of the inserts. The first failure the loop does not accept ends the walk, and
 * its code goes to the caller.
 */
#include "searchdefinitions.h"

#include "FindAttributeKVT.h"
#include "createrule.h"

namespace qmd {
namespace {

// The 28 column rows come first, then the 14 operators; orderNo starts again at 1 for each class
// and for the operators. The same column can have different identifiers: Short_Description is 3
// for DataResource, View and File, 13 for Attribute and 21 for BusinessView. Length and Precision
// both search precdigits and share identifier 12.
const SearchDefinition kDefinitions[] = {
    {.qmdClass = "DataResource", .name = "Name", .column = "largeTableName", .findIdentifier = 2, .orderNo = 1, .quotes = 1},
    {.qmdClass = "DataResource", .name = "Schema", .column = "largeSchemaName", .findIdentifier = 1, .orderNo = 2, .quotes = 1},
    {.qmdClass = "DataResource", .name = "Table Space", .column = "KVTTableNameSpace", .findIdentifier = 4, .orderNo = 3, .quotes = 1},
    {.qmdClass = "DataResource", .name = "Index Table Space", .column = "KVTTableNameindex", .findIdentifier = 5, .orderNo = 4, .quotes = 1},
    {.qmdClass = "DataResource", .name = "Data Capture", .column = "REPL_ENABLED", .findIdentifier = 7, .orderNo = 5, .quotes = 0},
    {.qmdClass = "DataResource", .name = "Business Name", .column = "name", .findIdentifier = 6, .orderNo = 6, .quotes = 1},
    {.qmdClass = "DataResource", .name = "Comment", .column = "Short_Description", .findIdentifier = 3, .orderNo = 7, .quotes = 1},
    {.qmdClass = "View", .name = "Name", .column = "largeTableName", .findIdentifier = 2, .orderNo = 1, .quotes = 1},
    {.qmdClass = "View", .name = "Schema", .column = "largeSchemaName", .findIdentifier = 1, .orderNo = 2, .quotes = 1},
    {.qmdClass = "View", .name = "Data Capture", .column = "REPL_ENABLED", .findIdentifier = 7, .orderNo = 3, .quotes = 0},
    {.qmdClass = "View", .name = "Business Name", .column = "name", .findIdentifier = 6, .orderNo = 4, .quotes = 1},
    {.qmdClass = "View", .name = "Comment", .column = "Short_Description", .findIdentifier = 3, .orderNo = 5, .quotes = 1},
    {.qmdClass = "File", .name = "Name", .column = "largeTableName", .findIdentifier = 2, .orderNo = 1, .quotes = 1},
    {.qmdClass = "File", .name = "Comment", .column = "Short_Description", .findIdentifier = 3, .orderNo = 2, .quotes = 1},
    {.qmdClass = "Attribute", .name = "Name", .column = "largeName", .findIdentifier = 10, .orderNo = 1, .quotes = 1},
    {.qmdClass = "Attribute", .name = "Data Type", .column = "ODBCDataType", .findIdentifier = 11, .orderNo = 2, .quotes = 1},
    {.qmdClass = "Attribute", .name = "Length", .column = "precdigits", .findIdentifier = 12, .orderNo = 3, .quotes = 0},
    {.qmdClass = "Attribute", .name = "Precision", .column = "precdigits", .findIdentifier = 12, .orderNo = 4, .quotes = 0},
    {.qmdClass = "Attribute", .name = "Scale", .column = "scale", .findIdentifier = 14, .orderNo = 5, .quotes = 0},
    {.qmdClass = "Attribute", .name = "Comment", .column = "Short_Description", .findIdentifier = 13, .orderNo = 6, .quotes = 1},
    {.qmdClass = "Attribute", .name = "Business Name", .column = "name", .findIdentifier = 15, .orderNo = 7, .quotes = 1},
    {.qmdClass = "BusinessView", .name = "Name", .column = "name", .findIdentifier = 20, .orderNo = 1, .quotes = 1},
    {.qmdClass = "BusinessView", .name = "Type", .column = "populationType", .findIdentifier = 23, .orderNo = 2, .quotes = 1},
    {.qmdClass = "BusinessView", .name = "Subtype", .column = "EUIJoinXY", .findIdentifier = 24, .orderNo = 3, .quotes = 1},
    {.qmdClass = "BusinessView", .name = "Modified", .column = "update_ts", .findIdentifier = 25, .orderNo = 4, .quotes = 1},
    {.qmdClass = "BusinessView", .name = "Mode", .column = "Status", .findIdentifier = 22, .orderNo = 5, .quotes = 1},
    {.qmdClass = "BusinessView", .name = "Administrator", .column = "contact", .findIdentifier = 26, .orderNo = 6, .quotes = 1},
    {.qmdClass = "BusinessView", .name = "Comment", .column = "Short_Description", .findIdentifier = 21, .orderNo = 7, .quotes = 1},
    {.name = "like", .orderNo = 1, .isOperator = true},
    {.name = "not like", .orderNo = 2, .isOperator = true},
    {.name = "=", .orderNo = 3, .isOperator = true},
    {.name = "<>", .orderNo = 4, .isOperator = true},
    {.name = "<", .orderNo = 5, .isOperator = true},
    {.name = "<=", .orderNo = 6, .isOperator = true},
    {.name = ">", .orderNo = 7, .isOperator = true},
    {.name = ">=", .orderNo = 8, .isOperator = true},
    {.name = "is null", .orderNo = 9, .isOperator = true},
    {.name = "is not null", .orderNo = 10, .isOperator = true},
    {.name = "between", .orderNo = 11, .isOperator = true},
    {.name = "not between", .orderNo = 12, .isOperator = true},
    {.name = "in", .orderNo = 13, .isOperator = true},
    {.name = "not in", .orderNo = 14, .isOperator = true},
};

// The rows whose duplicate is a failure: a table that holds them after
// the delete was not emptied.
constexpr std::size_t kRowsThatMustBeNew = 2;

// Sets the row's fields on the object; the fields an operator row leaves
// keep the previous row's values. The setters cannot refuse these values.
void setRow(FindAttributeKVT& row, const SearchDefinition& d) {
    (void)row.setQMDClass(d.qmdClass);
    (void)row.setName(d.name);
    (void)row.setColumnName(d.column);
    // The last column row, BusinessView's Comment, comes right before "like", so all 14 operators
    // are stored with findIdentifier 21 and quotes 1. Putting another column row last would change
    // those stored values.
    if (!d.isOperator) {
        (void)row.setFindIdentifier(d.findIdentifier);
        (void)row.setQuotes(d.quotes);
    }
    (void)row.setOrderNo(d.orderNo);
    (void)row.setLogicalOper(d.isOperator ? 1 : 0);
}

}  // namespace

// The span points at the static array, so it stays valid for the whole program and its size
// follows the array's.
std::span<const SearchDefinition> searchDefinitions() { return kDefinitions; }

ZQRC writeSearchDefinitions() {
    // Must stay outside the loop: a fresh object per row would lose the values that operator rows
    // take over.
    FindAttributeKVT row;
    (void)row.deleteEntries();
    for (std::size_t i = 0; i < std::size(kDefinitions); ++i) {
        setRow(row, kDefinitions[i]);
        const ZQRC rc = row.create(1);
        // With a limit of 2, a duplicate at index 0 or 1 returns, while one at index 2 or later is
        // passed over and the loop goes on. A failure that is not a duplicate returns at any
        // index. Rows written before the return are not removed here.
        if (rc != 0 && (i < kRowsThatMustBeNew || !isDuplicate(rc))) return rc;
    }
    // A fresh code, so a duplicate passed over in the loop does not reach the caller.
    return ZQRC();
}

}  // namespace qmd
