/*
 * Runs one listing at a time: it keeps the bound values, starts the statement and fetches row by
 * row until the end closes it. A listing by table and condition goes through bind, run and start;
 * a statement built by hand goes through prepare and bindParameters and waits for its first fetch.
 * Both share the cursor and the kept values, which must stay in place while the statement points
 * at them.
 */
#include "ListFrame.h"

#include <sqlext.h>

#include <algorithm>

#include "controlsql.h"
#include "qmdfailure.h"

namespace qmd {

namespace {

// An empty text is bound with size 1, as ODBC drivers may refuse a VARCHAR parameter of size 0; a
// text of size 5 gives 5.
SQLULEN sizeOf(const ZQSTRING& text) { return std::max<SQLULEN>(1, text.size()); }

}  // namespace

ZQRC ListCursor::open(std::unique_ptr<DIRSelect> select, ZQOdbcConnect* connection) {
    close();
    return start(std::move(select), connection ? *connection : controlConnection());
}

// Leaves closing to its callers: bind has already filled parameters_ and texts_, and a close here
// would drop the values the markers point at.
ZQRC ListCursor::start(std::unique_ptr<DIRSelect> select, ZQOdbcConnect& connection) {
    cursor_ = std::make_unique<ZQOdbcCursor>();
    cursor_->connection = &connection;
    select_ = std::move(select);
    return DIRBase::SQLSelect(*select_, *cursor_);
}

int ListCursor::next(DIRBase& object, ZQRC& rc) {
    const int fetched = select_   ? object.SQLFetch(*select_, *cursor_, rc)
                        : common_ ? object.SQLFetch(*common_, *cursor_, rc)
                                  : cursor_->fetch(rc);
    if (fetched == 1) return 1;
    if (rc == 0) close();
    return 0;
}

ZQRC ListCursor::checkOpen(const char* module, const char* method) const {
    return isOpen() ? ZQRC() : notOpen(module, method);
}

ZQRC ListCursor::notOpen(const char* module, const char* method) { return failure(kNoListing, module, method); }

ZQRC ListCursor::ended(const ListEnd& end) { return failure(kNotFound, end.module, end.method, end.tokens); }

void ListCursor::close() {
    cursor_.reset();  // before the buffers it binds
    select_.reset();
    common_ = nullptr;
    texts_.clear();
    parameters_.clear();
}

std::unique_ptr<DIRSelect> ListCursor::bind(const ZQSTRING& table, const ZQSTRING& where,
                                            std::vector<ListParameter> parameters, ZQRC& rc) {
    close();
    auto select = std::make_unique<DIRSelect>(table, where);
    // Moved in after close, which empties parameters_, and before the loop, which takes addresses
    // inside it. texts_ is a deque because its elements stay put as more are appended. For an id,
    // the text AB and the number 7, markers 1, 2 and 3 become CHAR(10), VARCHAR(2) and INTEGER.
    parameters_ = std::move(parameters);
    unsigned marker = 0;
    for (ListParameter& p : parameters_) {
        if (rc != 0) break;
        ++marker;
        if (DIRId* id = std::get_if<DIRId>(&p)) {
            rc = select->addParm(marker, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_CHAR, DIRId::kLength, 0,
                                 id->getValue(), DIRId::kLength, nullptr);
        } else if (std::int32_t* number = std::get_if<std::int32_t>(&p)) {
            rc = select->addParm(marker, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, number, 0, nullptr);
        } else {
            const ZQSTRING& text = std::get<ZQSTRING>(p);
            texts_.emplace_back(text);
            rc = select->addParm(marker, texts_.back(), SQL_VARCHAR, sizeOf(text));
        }
    }
    return select;
}

ZQRC ListCursor::prepare(const ZQSTRING& sql, std::vector<ListParameter> parameters, DIRCommonRow* common) {
    close();
    cursor_ = std::make_unique<ZQOdbcCursor>();
    cursor_->connection = &controlConnection();
    common_ = common;
    parameters_ = std::move(parameters);
    ZQRC rc = cursor_->prepare(sql);
    if (rc == 0) rc = bindParameters(*cursor_);
    return rc;
}

ZQRC ListCursor::bindParameters(ZQOdbcCursor& statement) {
    unsigned marker = 0;
    for (ListParameter& p : parameters_) {
        ++marker;
        ZQRC rc;
        if (DIRId* id = std::get_if<DIRId>(&p)) {
            rc = bindChars(statement, marker, id->getValue(), DIRId::kLength);
        } else if (std::int32_t* number = std::get_if<std::int32_t>(&p)) {
            rc = statement.bindParameter(marker, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, number, 0,
                                         nullptr);
        } else {
            const ZQSTRING& text = std::get<ZQSTRING>(p);
            texts_.emplace_back(text);
            rc = texts_.back().bind(statement, marker, SQL_VARCHAR, sizeOf(text));
        }
        if (rc != 0) return rc;
    }
    return ZQRC();
}

// Takes the rc of the binding, so that a failure there skips the select and still gets the same
// close and comment.
ZQRC ListCursor::run(std::unique_ptr<DIRSelect> select, ZQRC rc, const ZQSTRING& comment) {
    if (rc == 0) rc = start(std::move(select), controlConnection());
    if (rc == 0) return rc;
    close();
    return rc.AddComment(comment);
}

ZQRC ListCursor::fetch(DIRBase& object, const ListEnd& end) {
    ZQRC rc;
    if (next(object, rc) == 1) return rc;
    // Tested before the end is reported, because next returns 0 for both and only rc tells them
    // apart.
    if (rc != 0) return rc;  // the listing stays open
    return ended(end);
}

}  // namespace qmd
