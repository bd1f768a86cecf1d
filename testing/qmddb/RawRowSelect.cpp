#include "RawRowSelect.h"

#include <sqlext.h>

#include <cstdlib>
#include <utility>

#include "SqlDialect.h"

namespace qmdtest {

void RawCommonColumns::bind(SQLHSTMT h) {
    SQLBindCol(h, 1, SQL_C_CHAR, id_, sizeof id_, &ind_[0]);
    SQLBindCol(h, 2, SQL_C_WCHAR, updatedBy_, sizeof updatedBy_, &ind_[1]);
    SQLBindCol(h, 3, SQL_C_TYPE_TIMESTAMP, &updateTs_, 0, &ind_[2]);
    SQLBindCol(h, 4, SQL_C_WCHAR, name_, sizeof name_, &ind_[3]);
    SQLBindCol(h, 5, SQL_C_WCHAR, shortDescription_, sizeof shortDescription_, &ind_[4]);
}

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
    common_.bind(h_);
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
