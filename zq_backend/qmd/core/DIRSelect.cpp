/*
 * Gathers the result columns and parameters of a select as descriptions that point into the
 * callers' buffers. On destruction it may also pass on rows collected while the select ran.
 */
#include "DIRSelect.h"

#include <string_view>

#include "qmdfailure.h"
#include "storedtext.h"

namespace {
// Classes select a handful of own columns: room for them at once, not one by one.
constexpr std::size_t kColumnsAtOnce = 8;
}  // namespace

ZQRC DIRSelect::addCol(ZQSTRING colName, int fCType, void* rgbValue, SQLLEN cbValueMax,
                       SQLLEN* pcbValue) {
    if (columns.empty()) columns.reserve(kColumnsAtOnce);
    columns.push_back({std::move(colName), fCType, rgbValue, cbValueMax, pcbValue});
    return ZQRC();
}

ZQRC DIRSelect::addCol(ZQSTRING colName, WideColumn& text) {
    return addCol(std::move(colName), SQL_C_WCHAR, text.data(), text.size(), text.indicator());
}

ZQRC DIRSelect::addParm(unsigned ipar, int fParamType, int fCType, int fSqlType,
                        SQLULEN cbColDef, int ibScale, void* rgbValue, SQLLEN cbValueMax,
                        SQLLEN* pcbValue) {
    parameters.push_back(
        {ipar, fParamType, fCType, fSqlType, cbColDef, ibScale, rgbValue, cbValueMax, pcbValue});
    return ZQRC();
}

// length() counts bytes, so 12 bytes are checked as 6 UTF-16 units. A refused text appends no
// parameter, so the caller must look at the return code before running the statement.
ZQRC DIRSelect::addParm(unsigned ipar, WideParameter& text, int sqlType, SQLULEN columnSize) {
    // No stored text holds such a value: a driver would match it cut short.
    const std::u16string_view units(static_cast<const char16_t*>(text.data()),
                                    static_cast<std::size_t>(text.length()) / sizeof(char16_t));
    if (!qmd::isStorableText(units)) return qmd::failure(qmd::kTooLong, qmd::kObjectsModule, "DIRSelect::addParm");
    return addParm(ipar, SQL_PARAM_INPUT, SQL_C_WCHAR, sqlType, columnSize, 0, text.data(),
                   text.length(), text.indicator());
}

// Rows are handed over only in the Taking state and when there is at least one. Mark and rows are
// moved out, which suits the end of the object's life; reads must still exist at this point, and
// mark must be set whenever the state is Taking.
DIRSelect::~DIRSelect() {
    if (kept && kept->how == DIRSelectKept::Taking && !kept->rows.rows.empty())
        kept->reads->keep(kept->key, std::move(*kept->mark), std::move(kept->rows));
}
