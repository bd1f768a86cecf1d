#include "boundrows.h"

#include <algorithm>
#include <cstring>

#include "controlsql.h"
#include "generatedname.h"

namespace qmdjni {

BoundValue::BoundValue(std::int32_t value, long cbValueMax, long pcbValue)
    : size_(std::clamp<SQLLEN>(cbValueMax, sizeof value, kMaxBytes)),
      bytes_(std::make_unique<unsigned char[]>(static_cast<std::size_t>(size_))),
      indicator_(pcbValue) {
    std::memcpy(bytes_.get(), &value, sizeof value);
}

std::int32_t BoundValue::asInt() const {
    std::int32_t value;
    std::memcpy(&value, bytes_.get(), sizeof value);
    return value;
}

ZQRC BoundInsert::add(const ZQSTRING& colName, int fParamType, int fCType, int fSqlType, unsigned cbColDef,
                      int ibScale, std::int32_t rgbValue, long cbValueMax, long pcbValue) {
    BoundValue& v = *values_.emplace_back(std::make_unique<BoundValue>(rgbValue, cbValueMax, pcbValue));
    return insert.add(colName, fParamType, fCType, fSqlType, cbColDef, ibScale, v.buffer(), v.size(), v.indicator());
}

namespace {

// The table as the select is made with it: itself when it may stand in the
// statement, else nothing, with the refusal.
ZQSTRING checkedName(const ZQSTRING& table, std::optional<ZQRC>& refused) {
    ZQRC rc = qmd::checkGeneratedObjectName(table, "QMDDIRSelect.peerInitialize");
    if (rc == 0) return table;
    refused = rc;
    return ZQSTRING();
}

}  // namespace

BoundSelect::BoundSelect(const ZQSTRING& table, const ZQSTRING& where)
    : select_(checkedName(table, refused_), ZQSTRING()) {
    if (!refused_) select_.where = where;
}

ZQRC BoundSelect::addCol(const ZQSTRING& colName, int fCType, std::int32_t rgbValue, long cbValueMax,
                         long pcbValue) {
    BoundValue& v = *columns_.emplace_back(std::make_unique<BoundValue>(rgbValue, cbValueMax, pcbValue));
    return select_.addCol(colName, fCType, v.buffer(), v.size(), v.indicator());
}

ZQRC BoundSelect::addParm(unsigned ipar, int fParamType, int fCType, int fSqlType, unsigned cbColDef,
                          int ibScale, std::int32_t rgbValue, long cbValueMax, long pcbValue) {
    BoundValue& v = *parameters_.emplace_back(std::make_unique<BoundValue>(rgbValue, cbValueMax, pcbValue));
    return select_.addParm(ipar, fParamType, fCType, fSqlType, cbColDef, ibScale, v.buffer(), v.size(),
                           v.indicator());
}

// The statement goes back to the connection before each select, which then
// runs on the control connection of the moment (the GUI may have logged
// off and on since the last one). A refused table runs nothing.
ZQRC BoundSelect::prepare() {
    if (refused_) return *refused_;
    (void)cursor_.free();
    cursor_.connection = &qmd::controlConnection();
    return ZQRC();
}

ZQRC BoundSelect::select() {
    ZQRC rc = prepare();
    if (rc == 0) rc = DIRBase::SQLSelect(select_, cursor_);
    selected_ = rc;
    return rc;
}

ZQRC BoundSelect::selectId(DIRId& id) {
    ZQRC rc = prepare();
    if (rc == 0) rc = DIRBase::SQLSelectId(select_, id, cursor_);
    selected_ = rc;
    return rc;
}

int BoundSelect::fetch(DIRBase& object, ZQRC& rc) {
    if (refused_) {
        rc = *refused_;
        return 0;
    }
    if (!selected_ || *selected_ != 0 || cursor_.state == ZQOdbcCursor::None) {
        // Never selected, a select that failed, or a connection gone since.
        rc = selected_ && *selected_ != 0 ? *selected_ : ZQOdbcCursor().testConnect();
        return 0;
    }
    return object.SQLFetch(select_, cursor_, rc);
}

ZQRC BoundSelect::addBoundColumns(const std::function<ZQRC(DIRSelect&)>& add, std::shared_ptr<void> owner) {
    if (refused_) return *refused_;
    owners_.push_back(std::move(owner));
    return add(select_);
}

std::int32_t BoundSelect::columnValue(int position) const {
    return position >= 0 && static_cast<std::size_t>(position) < columns_.size() ? columns_[position]->asInt() : 0;
}

long BoundSelect::columnIndicator(int position) const {
    return position >= 0 && static_cast<std::size_t>(position) < columns_.size()
               ? static_cast<long>(*columns_[position]->indicator())
               : 0;
}

}  // namespace qmdjni
