#include "RawRowSelect.h"

#include <sqlext.h>

#include <cstdlib>
#include <utility>

#include "SqlDialect.h"

namespace qmdtest {

RawRowSelect::RawRowSelect(ZQOdbcConnect& c, const ZQSTRING& table, rowcol::RowBuffer& columns,
                           const ZQSTRING& where, std::u16string parameter)
    : parameter_(std::move(parameter)),
      parameterLength_(static_cast<SQLLEN>(parameter_.size() * sizeof(char16_t))),
      columns_(table, where) {
    (void)columns.addTo(columns_);  // only recorded
    ZQSTRING sql = "SELECT rztid, updated_by, update_ts, name, short_description";
    for (const DIRSelectCol& col : columns_.columns) {
        ZQSTRING checked;
        if (c.dialect().identifier(col.colName, checked) != 0) std::abort();
        sql += ", " + checked;
    }
    sql += " FROM " + table + where;
    SQLAllocHandle(SQL_HANDLE_STMT, c.handle(), &h_);
    const std::string text = sql.toAscii();
    if (SQLPrepare(h_, reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str())), SQL_NTS) != SQL_SUCCESS)
        std::abort();
    if (!parameter_.empty())
        SQLBindParameter(h_, 1, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_VARCHAR, 81, 0, parameter_.data(), 0,
                         &parameterLength_);
    DIRCommonRow& r = columns_.row;
    SQLBindCol(h_, 1, SQL_C_CHAR, r.id, sizeof r.id, &r.idInd);
    SQLBindCol(h_, 2, SQL_C_WCHAR, r.updatedBy.data(), r.updatedBy.size(), r.updatedBy.indicator());
    SQLBindCol(h_, 3, SQL_C_TYPE_TIMESTAMP, &r.updateTs, 0, &r.updateTsInd);
    SQLBindCol(h_, 4, SQL_C_WCHAR, r.name.data(), r.name.size(), r.name.indicator());
    SQLBindCol(h_, 5, SQL_C_WCHAR, r.shortDescription.data(), r.shortDescription.size(),
               r.shortDescription.indicator());
    SQLUSMALLINT n = 6;
    for (const DIRSelectCol& col : columns_.columns)
        SQLBindCol(h_, n++, static_cast<SQLSMALLINT>(col.fCType), col.rgbValue, col.cbValueMax, col.pcbValue);
}

RawRowSelect::~RawRowSelect() { SQLFreeHandle(SQL_HANDLE_STMT, h_); }

int RawRowSelect::fetchAll() {
    if (!SQL_SUCCEEDED(SQLExecute(h_))) std::abort();
    int rows = 0;
    while (SQLFetch(h_) == SQL_SUCCESS) ++rows;
    SQLFreeStmt(h_, SQL_CLOSE);
    return rows;
}

}  // namespace qmdtest
