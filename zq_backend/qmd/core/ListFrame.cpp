#include "ListFrame.h"

#include <sqlext.h>

#include <algorithm>

#include "controlsql.h"
#include "qmdfailure.h"

namespace qmd {

ZQRC ListCursor::open(std::unique_ptr<DIRSelect> select) {
    close();
    return start(std::move(select));
}

ZQRC ListCursor::start(std::unique_ptr<DIRSelect> select) {
    cursor_ = std::make_unique<ZQOdbcCursor>();
    cursor_->connection = &controlConnection();
    select_ = std::move(select);
    return DIRBase::SQLSelect(*select_, *cursor_);
}

int ListCursor::next(DIRBase& object, ZQRC& rc) {
    if (object.SQLFetch(*select_, *cursor_, rc) == 1) return 1;
    if (rc == 0) close();
    return 0;
}

ZQRC ListCursor::checkOpen(const char* module, const char* method) const {
    return isOpen() ? ZQRC() : failure(kNoListing, module, method);
}

void ListCursor::close() {
    cursor_.reset();  // before the buffers it binds
    select_.reset();
    texts_.clear();
    parameters_.clear();
}

std::unique_ptr<DIRSelect> ListCursor::bind(const ZQSTRING& table, const ZQSTRING& where,
                                            std::vector<ListParameter> parameters, ZQRC& rc) {
    close();
    auto select = std::make_unique<DIRSelect>(table, where);
    parameters_ = std::move(parameters);
    unsigned marker = 0;
    for (ListParameter& p : parameters_) {
        if (rc != 0) break;
        ++marker;
        if (DIRId* id = std::get_if<DIRId>(&p)) {
            rc = select->addParm(marker, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_CHAR, DIRId::kLength, 0,
                                 id->getValue(), DIRId::kLength, nullptr);
        } else {
            const ZQSTRING& text = std::get<ZQSTRING>(p);
            texts_.emplace_back(text);
            rc = select->addParm(marker, texts_.back(), SQL_VARCHAR, std::max<SQLULEN>(1, text.size()));
        }
    }
    return select;
}

ZQRC ListCursor::run(std::unique_ptr<DIRSelect> select, ZQRC rc, const ZQSTRING& comment) {
    if (rc == 0) rc = start(std::move(select));
    if (rc == 0) return rc;
    close();
    return rc.AddComment(comment);
}

ZQRC ListCursor::fetch(DIRBase& object, const ListEnd& end) {
    ZQRC rc;
    if (next(object, rc) == 1) return rc;
    if (rc != 0) return rc;  // the listing stays open
    return failure(kNotFound, end.module, end.method, end.tokens);
}

}  // namespace qmd
