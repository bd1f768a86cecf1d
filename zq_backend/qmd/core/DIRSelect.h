// DIRSelect: one select of a metadata class under construction: the
// qualified table, the text after it (conditions, ordering), the class's own
// result columns and parameters, and the row buffers of the five common
// columns, which DIRBase::SQLSelect binds and DIRBase::SQLFetch copies into
// the object. The records hold the caller's buffer addresses; the select
// owns only its own row buffers, so it must not move while it is bound.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "DispatchReads.h"
#include "ZQRC.h"
#include "ZQSTRING.h"
#include "textbinding.h"

struct DIRSelectCol {
    ZQSTRING colName;
    int fCType;
    void* rgbValue;
    SQLLEN cbValueMax;
    SQLLEN* pcbValue;
};

struct DIRSelectParm {
    unsigned ipar;  // parameter number
    int fParamType;
    int fCType;
    int fSqlType;
    SQLULEN cbColDef;
    int ibScale;
    void* rgbValue;
    SQLLEN cbValueMax;
    SQLLEN* pcbValue;
};

// The common columns of one fetched row. Texts come as UTF-16, or as UTF-8
// where the driver hands back the stored UTF-8 unchanged, so that no locale
// stands between them and the database; each buffer holds its column's
// longest value (updated_by may come back padded to 128). The buffers are in
// place: a select allocates nothing for them.
struct DIRCommonRow {
    char id[11] = {};
    FixedTextColumn<128> updatedBy;
    SQL_TIMESTAMP_STRUCT updateTs = {};
    FixedTextColumn<80> name;
    FixedTextColumn<254> shortDescription;
    SQLLEN idInd = 0, updateTsInd = 0;
};

// A select's part in the dispatch keep of its thread (DispatchReads): the
// key of the read (statement and parameters), and the rows it serves from
// the keep or takes for it. Set by DIRBase::SQLSelect; the rows pass
// through DIRBase::SQLFetch.
struct DIRSelectKept {
    enum How { Unstarted, Serving, Taking, Plain };
    std::shared_ptr<DispatchReads> reads;
    std::string statement;
    std::string key;
    std::string byId;  // the id of a read by id (SQLSelectId)
    How how = Unstarted;
    std::optional<DispatchReads::Mark> mark;
    DispatchReads::Rows rows;
    std::size_t served = 0;
};

class DIRSelect {
public:
    // Both texts are taken over: a class passes them as temporaries.
    DIRSelect(ZQSTRING table, ZQSTRING where) : table(std::move(table)), where(std::move(where)) {}
    DIRSelect(const DIRSelect&) = delete;
    DIRSelect& operator=(const DIRSelect&) = delete;
    // Leading rows taken for the keep and not yet given to it go to it now.
    ~DIRSelect();

    // Append one result column or parameter; always success.
    ZQRC addCol(ZQSTRING colName, int fCType, void* rgbValue, SQLLEN cbValueMax,
                SQLLEN* pcbValue);
    ZQRC addParm(unsigned ipar, int fParamType, int fCType, int fSqlType, SQLULEN cbColDef,
                 int ibScale, void* rgbValue, SQLLEN cbValueMax, SQLLEN* pcbValue);
    // A text column or parameter, as UTF-16.
    ZQRC addCol(ZQSTRING colName, WideColumn& text);
    ZQRC addParm(unsigned ipar, WideParameter& text, int sqlType, SQLULEN columnSize);

    ZQSTRING table;  // "prefix.table"
    ZQSTRING where;  // placed after the table name; may be empty
    std::vector<DIRSelectCol> columns;
    std::vector<DIRSelectParm> parameters;
    DIRCommonRow row;
    std::unique_ptr<DIRSelectKept> kept;
};
