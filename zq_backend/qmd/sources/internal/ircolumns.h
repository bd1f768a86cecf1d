// The 39 columns of INFORESOURCE after the common head, described once: in
// the order the row is written (insert and update add them in this order)
// and in the order a select reads them. IRKVT2Cols_t is the row buffer a
// select binds; the values of an insert or update are bound by a
// rowcol::WrittenRow over the same specs.
#pragma once

#include <array>
#include <span>

#include "DIRId.h"
#include "DIRSelect.h"
#include "TimeStamp.h"
#include "ZQRC.h"
#include "ZQSTRING.h"
#include "rowcolumns.h"

namespace ircol {

// The columns, in the order the row is written.
enum Id : int {
    dbName, dbType, subdbType, userid, password, isWarehouse, defaultRetryIntrv,
    defaultRetryCount, contact, location, useODBCConnectStr, ODBCConnectString, LUName,
    PartnerName, codePage, HighLevelQualifier, mountString, serverName, serverAttribute, hostName,
    preAccCmd, postAccCmd, localCommand, BinaryPassword, encrypted, dbVersion, dbmsServerName,
    DELIMITER, transRegistered, transFenced, webURL, webHostName, webUserid, webPassword, webPort,
    webSiteid, realDBType, webFlag, ODBCConnectStrBin,
    kCount
};

using rowcol::Form;
using rowcol::Spec;
using rowcol::Value;
using rowcol::Values;  // kCount values, in the write order

const Spec& spec(Id column);
std::span<const Spec> specs();
// The select's order: the write order with encrypted before BinaryPassword.
extern const std::array<Id, kCount> kSelectOrder;

// "prefix.inforesource" with the configured schema prefix.
ZQSTRING table();

}  // namespace ircol


// The row buffer of a select, bound in the select's order.
struct IRKVT2Cols_t : rowcol::RowBuffer {
    IRKVT2Cols_t() : RowBuffer(ircol::specs()) {}
    ZQRC addTo(DIRSelect& select);
};
