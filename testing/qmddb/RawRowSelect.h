// RawRowSelect: the baseline of the list benchmarks. A metadata class's list
// select written out by hand and prepared once with plain ODBC calls: the
// five common columns (into buffers of its own) and the class's own columns
// as its row buffer records them (bound into that buffer), from its table,
// after which the condition with at most one text parameter. fetchAll runs it and fetches every row.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <string>

#include "DIRSelect.h"
#include "ZQOdbcConnect.h"
#include "ZQSTRING.h"
#include "rowcolumns.h"

namespace qmdtest {

// The baseline's buffers of the five common columns (id, updated_by,
// update_ts, name, short_description), bound as columns 1 to 5 of h.
class RawCommonColumns {
public:
    void bind(SQLHSTMT h);

private:
    char id_[11] = {};
    SQL_TIMESTAMP_STRUCT updateTs_{};
    SQLWCHAR updatedBy_[129] = {};
    SQLWCHAR name_[81] = {};
    SQLWCHAR shortDescription_[255] = {};
    SQLLEN ind_[5] = {};
};

class RawRowSelect {
public:
    // Aborts when the statement cannot be prepared: a benchmark has no way on.
    RawRowSelect(ZQOdbcConnect& c, const ZQSTRING& table, rowcol::RowBuffer& columns,
                 const ZQSTRING& where = ZQSTRING(), std::u16string parameter = {});
    ~RawRowSelect();
    RawRowSelect(const RawRowSelect&) = delete;
    RawRowSelect& operator=(const RawRowSelect&) = delete;

    // Runs the statement and fetches every row; their number.
    int fetchAll();

private:
    SQLHSTMT h_ = SQL_NULL_HSTMT;
    std::u16string parameter_;
    SQLLEN parameterLength_ = 0;
    DIRSelect columns_;
    RawCommonColumns common_;
};

}  // namespace qmdtest
