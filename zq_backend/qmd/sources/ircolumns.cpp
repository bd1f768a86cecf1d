/*
 * Holds the one table that describes the own columns of inforesource, from which both the written
 * row and the select buffer take their names, forms and widths. The table stands in write order
 * and is indexed by Id, so the enumeration and the table must change together. Selects read in a
 * slightly different order, kept in kSelectOrder as positions in that table. IRKVT2Cols_t lays out
 * its buffers by the table and hands them to a select in the select's order.
 */
#include "ircolumns.h"

#include <algorithm>
#include <vector>

#include "controlsql.h"

namespace ircol {

namespace {

// Widths are those of the control table's columns, except webPassword: its
// buffer and column hold the enciphered form of the longest web password
// the setter takes (128 units and the zero unit, 258 bytes).
constexpr Spec kSpecs[kCount] = {
    {.name = "dbName", .form = Form::Text, .width = 40},
    {.name = "dbType", .form = Form::Kind, .width = 40},
    {.name = "subdbType", .form = Form::Kind, .width = 40},
    {.name = "userid", .form = Form::Text, .width = 128},
    {.name = "password", .form = Form::OldSecret, .width = 14},
    {.name = "isWarehouse", .form = Form::Integer},
    {.name = "defaultRetryIntrv", .form = Form::Integer},
    {.name = "defaultRetryCount", .form = Form::Integer},
    {.name = "contact", .form = Form::Text, .width = 64},
    {.name = "location", .form = Form::Text, .width = 64},
    {.name = "useODBCConnectStr", .form = Form::Integer},
    {.name = "ODBCConnectString", .form = Form::Text, .width = 254},
    {.name = "LUName", .form = Form::Text, .width = 8},
    {.name = "PartnerName", .form = Form::Text, .width = 8},
    {.name = "codePage", .form = Form::Integer},
    {.name = "HighLevelQualifier", .form = Form::Text, .width = 64},
    {.name = "mountString", .form = Form::Text, .width = 254},
    {.name = "serverName", .form = Form::Text, .width = 64},
    {.name = "serverAttribute", .form = Form::Text, .width = 64},
    {.name = "hostName", .form = Form::Text, .width = 64},
    {.name = "preAccCmd", .form = Form::Text, .width = 64},
    {.name = "postAccCmd", .form = Form::Text, .width = 64},
    {.name = "localCommand", .form = Form::Text, .width = 64},
    {.name = "BinaryPassword", .form = Form::Secret, .width = 513},
    {.name = "encrypted", .form = Form::Small},
    {.name = "dbVersion", .form = Form::Text, .width = 128},
    {.name = "dbmsServerName", .form = Form::Text, .width = 128},
    {.name = "DELIMITER", .form = Form::Text, .width = 1},
    {.name = "transRegistered", .form = Form::Integer},
    {.name = "transFenced", .form = Form::Integer},
    {.name = "webURL", .form = Form::Text, .width = 128},
    {.name = "webHostName", .form = Form::Text, .width = 128},
    {.name = "webUserid", .form = Form::Text, .width = 128},
    {.name = "webPassword", .form = Form::Secret, .width = 258},
    {.name = "webPort", .form = Form::Text, .width = 5},
    {.name = "webSiteid", .form = Form::Text, .width = 128},
    {.name = "realDBType", .form = Form::Kind, .width = 40},
    {.name = "webFlag", .form = Form::Integer},
    {.name = "ODBCConnectStrBin", .form = Form::Secret, .width = 512},
};

}  // namespace

// column serves directly as the index, so it must be a real column and not kCount. An entry out of
// step with Id would describe the wrong column without a compile error, and one too few would
// leave a last entry with a null name.
const Spec& spec(Id column) { return kSpecs[column]; }
std::span<const Spec> specs() { return kSpecs; }

ZQSTRING table() { return qmd::prefixedTable("inforesource"); }

// Starts as the write order, 0 to 38, and then exchanges one pair: position 23 ends up with
// encrypted (24) and position 24 with BinaryPassword (23).
const std::array<Id, kCount> kSelectOrder = [] {
    std::array<Id, kCount> order{};
    for (int i = 0; i < kCount; ++i) order[i] = static_cast<Id>(i);
    // The names can serve as positions here because each position still holds its own number
    // before the swap.
    std::swap(order[BinaryPassword], order[encrypted]);
    return order;
}();

}  // namespace ircol

// The base class takes the order as plain integers, so the Ids are copied into a vector. The call
// is qualified because this addTo hides the one in RowBuffer.
ZQRC IRKVT2Cols_t::addTo(DIRSelect& select) {
    const std::vector<int> order(ircol::kSelectOrder.begin(), ircol::kSelectOrder.end());
    return RowBuffer::addTo(select, order);
}
