// The 39 columns of INFORESOURCE after the common head, described once: in
// the order the row is written (insert and update add them in this order)
// and in the order a select reads them. IRKVT2Cols_t is the row buffer a
// select binds; IRRow one fetched row as values, which a list keeps until it
// hands the row out; IRWrittenRow the values of an insert or update, bound.
#pragma once

#include <sql.h>

#include <array>
#include <cstddef>
#include <deque>
#include <string>
#include <variant>

#include "DIRId.h"
#include "DIRInsert.h"
#include "DIRSelect.h"
#include "TimeStamp.h"
#include "ZQRC.h"
#include "ZQSTRING.h"
#include "textbinding.h"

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

// How a column is bound: a text (UTF-16), a kind's fixed text, a 32-bit or a
// 16-bit integer, or enciphered bytes.
enum class Form { Text, Kind, Integer, Small, Secret };

struct Spec {
    const char* name;
    Form form;
    unsigned width = 0;  // texts: characters; secrets: bytes
};

const Spec& spec(Id column);
// The select's order: the write order with encrypted before BinaryPassword.
extern const std::array<Id, kCount> kSelectOrder;

// One column's value: NULL, a number, a text or bytes (the secrets, as stored).
using Value = std::variant<std::monostate, long, ZQSTRING, std::string>;
using Values = std::array<Value, kCount>;

// "prefix.inforesource" with the configured schema prefix.
ZQSTRING table();

}  // namespace ircol

// One fetched row: the common columns as the fetch left them in the object,
// and the own columns as values.
struct IRRow {
    DIRId id;
    ZQSTRING updatedBy;
    TimeStamp updateTs;
    ZQSTRING name;
    ZQSTRING shortDescription;
    ircol::Values own;
};

// The row buffer of a select: one bound buffer and length word per column.
// Bound in place: it must not move while a statement uses it.
struct IRKVT2Cols_t {
    IRKVT2Cols_t();
    IRKVT2Cols_t(const IRKVT2Cols_t&) = delete;
    IRKVT2Cols_t& operator=(const IRKVT2Cols_t&) = delete;

    // Adds the columns to the select in the select's order, bound here.
    ZQRC addTo(DIRSelect& select);
    // The values of the row just fetched; a secret only as far as its
    // buffer holds it.
    ircol::Values capture() const;

    std::deque<WideColumn> texts;  // per column; the width of a non-text column is 0
    std::array<SQLINTEGER, ircol::kCount> numbers{};
    std::array<SQLSMALLINT, ircol::kCount> smalls{};
    std::array<std::string, ircol::kCount> bytes;
    std::array<SQLLEN, ircol::kCount> lengths{};
};

// The values of an insert or update, in the write order, bound for the
// statement: texts as the persistence base binds them, never NULL (an
// empty text or secret is an empty value). Must not move once added.
class IRWrittenRow {
public:
    explicit IRWrittenRow(const ircol::Values& values);
    IRWrittenRow(const IRWrittenRow&) = delete;
    IRWrittenRow& operator=(const IRWrittenRow&) = delete;

    ZQRC addTo(DIRInsert& insert);

private:
    std::deque<WideParameter> texts_;
    std::array<SQLINTEGER, ircol::kCount> numbers_{};
    std::array<SQLSMALLINT, ircol::kCount> smalls_{};
    std::array<std::string, ircol::kCount> bytes_;
    std::array<SQLLEN, ircol::kCount> lengths_{};
};
