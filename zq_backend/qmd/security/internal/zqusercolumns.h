// The nine columns of ZQUSER after the common head, described once, in the
// order a row is written; every select names them in the order the loads
// and listings read them. ZQUserCols_t is the row buffer a select binds.
#pragma once

#include <span>

#include "DIRId.h"
#include "DIRSelect.h"
#include "TimeStamp.h"
#include "ZQSTRING.h"
#include "rowcolumns.h"

namespace zqusercol {

// The columns, in the order the row is written.
enum Id : int {
    userid, password, lockOutInd, ZQdefault, BinaryPassword, encrypted, EmailAddress, MailServer,
    contact,
    kCount
};

using rowcol::Values;  // kCount values, in the write order

std::span<const rowcol::Spec> specs();
// The order in which the selects name the columns.
std::span<const int> readOrder();

// "prefix.ZQUser" with the configured schema prefix.
ZQSTRING table();

}  // namespace zqusercol


// The row buffer of a select.
struct ZQUserCols_t : rowcol::RowBuffer {
    ZQUserCols_t() : RowBuffer(zqusercol::specs()) {}
    ZQRC addTo(DIRSelect& select) { return RowBuffer::addTo(select, zqusercol::readOrder()); }
};
