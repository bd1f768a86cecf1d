// ListFrame: the open listing of a metadata object that is its own cursor.
// A listFirst method opens the frame with the control table, a condition and
// the condition's parameters; the frame binds the parameters in order and the
// row buffer's columns, runs the select and fetches the first row; listNext
// fetches one more. Each fetch puts the common columns into the object and the
// class's own into the row buffer, for the class to load.
//
// At the end the frame closes and gives the list's end (not found, with the
// module, method and tokens the list names); a failed fetch leaves the frame
// open, so that the next open discards it. A next on a frame that is not open
// is "no listing".
//
//   ListCursor   the statement, select and parameters of one listing, for a
//                class that keeps its own row buffer, and for statements
//                built by hand (joins whose columns a table's select cannot
//                name, counts before the row);
//   ListFrame    a listing with its row buffer;
//   ListRows     a listing that reads every row when it opens and hands them
//                out one by one, so that the rows stay as they were read when
//                the caller changes them on the same connection between the
//                calls (the password migration does).
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <variant>
#include <vector>

#include "DIRBase.h"
#include "DIRId.h"
#include "DIRSelect.h"
#include "ZQOdbcCursor.h"
#include "ZQRC.h"
#include "ZQSTRING.h"
#include "failure.h"
#include "textbinding.h"

namespace qmd {

// One value for a marker of the condition: an id is bound as CHAR(10), a text
// as VARCHAR, a number as INTEGER.
using ListParameter = std::variant<DIRId, ZQSTRING, std::int32_t>;

// The failure that ends a list: not found, from module, naming method, with
// the tokens (none unless the list names them).
struct ListEnd {
    const char* module;
    const char* method;
    FailureTokens tokens{};
};

// The statement, select and parameters of one open listing. A class that
// builds its own select (joins, parameters it owns) opens it as it is.
class ListCursor {
public:
    ListCursor() = default;
    ListCursor(const ListCursor&) = delete;
    ListCursor& operator=(const ListCursor&) = delete;
    ~ListCursor() { close(); }

    // Closes any open listing, then runs the select on a new statement of the
    // connection (null: the control connection); its parameters must live
    // until the first fetch.
    ZQRC open(std::unique_ptr<DIRSelect> select, ZQOdbcConnect* connection = nullptr);
    // Closes any open listing, then runs the select of table and where: the
    // parameters bound in order, then the columns addColumns(select) records.
    // A failure gets comment and closes the frame.
    template <class AddColumns>
    ZQRC open(const ZQSTRING& table, const ZQSTRING& where, std::vector<ListParameter> parameters,
              AddColumns&& addColumns, const ZQSTRING& comment);
    // Closes any open listing, then prepares sql, a statement built by hand,
    // on a new statement of the control connection, binds the parameters in
    // order and lets bindColumns(statement) bind the result columns; the
    // first next runs it. Where the statement's common columns go into a
    // common row that bindColumns binds, next takes them into the object;
    // without one, the class takes them from its own buffer. A failure
    // closes the frame.
    template <class BindColumns>
    ZQRC openStatement(const ZQSTRING& sql, std::vector<ListParameter> parameters, BindColumns&& bindColumns,
                       DIRCommonRow* common = nullptr);
    // Loads the next row into object (its common columns, where the listing
    // has them) and the bound buffers: 1 with a row; 0 at the end (the
    // listing is then closed) or on a failure (in rc; the listing stays open).
    int next(DIRBase& object, ZQRC& rc);
    bool isOpen() const { return cursor_ != nullptr; }
    // Whether the open listing runs a table's select, not a statement built by hand.
    bool hasSelect() const { return select_ != nullptr; }
    // "No listing" for method when the frame is not open; else success.
    ZQRC checkOpen(const char* module, const char* method) const;
    void close();

protected:
    // The next row into object and the row buffer: success when there was one.
    ZQRC fetch(DIRBase& object, const ListEnd& end);
    // "No listing" for method; the list's end.
    static ZQRC notOpen(const char* module, const char* method);
    static ZQRC ended(const ListEnd& end);
    // Every row left of the open select, read without changing the object
    // (DIRBase::fetchRows); the statement closes after the last.
    template <class Row, class Cols>
    ZQRC readAll(DIRBase& object, Cols& cols, std::deque<Row>& rows);

private:
    std::unique_ptr<DIRSelect> bind(const ZQSTRING& table, const ZQSTRING& where,
                                    std::vector<ListParameter> parameters, ZQRC& rc);
    // Binds the parameters kept to the markers of the prepared statement.
    ZQRC bindParameters(ZQOdbcCursor& statement);
    // Runs the select on a new statement, the bound parameters kept.
    ZQRC start(std::unique_ptr<DIRSelect> select, ZQOdbcConnect& connection);
    ZQRC run(std::unique_ptr<DIRSelect> select, ZQRC rc, const ZQSTRING& comment);
    ZQRC prepare(const ZQSTRING& sql, std::vector<ListParameter> parameters, DIRCommonRow* common);

    std::unique_ptr<ZQOdbcCursor> cursor_;
    std::unique_ptr<DIRSelect> select_;  // bound by the statement: closed after it
    DIRCommonRow* common_ = nullptr;     // the common row of a statement built by hand
    // The bound values: the markers point into them until the close.
    std::vector<ListParameter> parameters_;
    std::deque<WideParameter> texts_;
};

// A listing with its row buffer Row (the class's own columns).
template <class Row>
class ListFrame : public ListCursor {
public:
    ~ListFrame() { close(); }

    // Opens the listing and fetches its first row. addColumns(row, select)
    // records the row buffer's columns in the select.
    template <class AddColumns>
    ZQRC first(DIRBase& object, const ZQSTRING& table, const ZQSTRING& where,
               std::vector<ListParameter> parameters, AddColumns&& addColumns, const ListEnd& end,
               const ZQSTRING& comment);
    // The next row; "no listing" with the end's module and method when the
    // frame is not open.
    ZQRC next(DIRBase& object, const ListEnd& end);
    ZQRC next(DIRBase& object, const ListEnd& end, const char* notOpenMethod);

    Row& row() { return *row_; }
    // The cursor first: it binds the buffer.
    void close() {
        ListCursor::close();
        row_.reset();
    }

private:
    ZQRC fetchRow(DIRBase& object, const ListEnd& end);

    std::unique_ptr<Row> row_;
};

// A listing that reads every row when it opens and hands them out one by
// one. Row holds the common columns and the own values of one row, as
// DIRBase::fetchRows reads them; reading changes nothing in the object.
template <class Row>
class ListRows : private ListCursor {
public:
    // Closes any open listing, runs the select of table and where (the
    // parameters bound in order, then the columns that addColumns(cols,
    // select) records of a row buffer Cols) and reads every row. A failure
    // gets comment and leaves the listing closed; no row is the end's
    // failure.
    template <class Cols, class AddColumns>
    ZQRC open(DIRBase& object, const ZQSTRING& table, const ZQSTRING& where,
              std::vector<ListParameter> parameters, AddColumns&& addColumns, const ListEnd& end,
              const ZQSTRING& comment);
    // The next row, taken out of the listing; at the end the listing closes
    // and gives the end's failure.
    ZQRC take(Row& row, const ListEnd& end);
    bool isOpen() const { return open_; }
    ZQRC checkOpen(const char* module, const char* method) const {
        return open_ ? ZQRC() : notOpen(module, method);
    }
    void close() {
        rows_.clear();
        open_ = false;
    }

private:
    std::deque<Row> rows_;
    bool open_ = false;
};

template <class AddColumns>
ZQRC ListCursor::open(const ZQSTRING& table, const ZQSTRING& where, std::vector<ListParameter> parameters,
                      AddColumns&& addColumns, const ZQSTRING& comment) {
    ZQRC rc;
    std::unique_ptr<DIRSelect> select = bind(table, where, std::move(parameters), rc);
    if (rc == 0) rc = addColumns(*select);
    return run(std::move(select), rc, comment);
}

template <class BindColumns>
ZQRC ListCursor::openStatement(const ZQSTRING& sql, std::vector<ListParameter> parameters,
                               BindColumns&& bindColumns, DIRCommonRow* common) {
    ZQRC rc = prepare(sql, std::move(parameters), common);
    if (rc == 0) rc = bindColumns(*cursor_);
    if (rc != 0) close();
    return rc;
}

template <class Row, class Cols>
ZQRC ListCursor::readAll(DIRBase& object, Cols& cols, std::deque<Row>& rows) {
    ZQRC rc = object.fetchRows(*select_, *cursor_, cols, 0, rows);
    close();  // every row is in memory: the statement is done
    return rc;
}

template <class Row>
template <class Cols, class AddColumns>
ZQRC ListRows<Row>::open(DIRBase& object, const ZQSTRING& table, const ZQSTRING& where,
                         std::vector<ListParameter> parameters, AddColumns&& addColumns, const ListEnd& end,
                         const ZQSTRING& comment) {
    close();
    Cols cols;  // bound by the statement, which readAll closes
    ZQRC rc = ListCursor::open(table, where, std::move(parameters),
                               [&](DIRSelect& select) { return addColumns(cols, select); }, comment);
    if (rc != 0) return rc;  // with the comment
    if (rc = readAll(object, cols, rows_); rc != 0) {
        rows_.clear();
        return rc.AddComment(comment);
    }
    if (rows_.empty()) return ended(end);
    open_ = true;
    return ZQRC();
}

template <class Row>
ZQRC ListRows<Row>::take(Row& row, const ListEnd& end) {
    if (rows_.empty()) {
        close();
        return ended(end);
    }
    row = std::move(rows_.front());
    rows_.pop_front();
    return ZQRC();
}

template <class Row>
template <class AddColumns>
ZQRC ListFrame<Row>::first(DIRBase& object, const ZQSTRING& table, const ZQSTRING& where,
                           std::vector<ListParameter> parameters, AddColumns&& addColumns,
                           const ListEnd& end, const ZQSTRING& comment) {
    close();
    row_ = std::make_unique<Row>();
    ZQRC rc = open(table, where, std::move(parameters),
                   [&](DIRSelect& select) { return addColumns(*row_, select); }, comment);
    if (rc != 0) {
        row_.reset();
        return rc;
    }
    return fetchRow(object, end);
}

template <class Row>
ZQRC ListFrame<Row>::next(DIRBase& object, const ListEnd& end) {
    return next(object, end, end.method);
}

template <class Row>
ZQRC ListFrame<Row>::next(DIRBase& object, const ListEnd& end, const char* notOpenMethod) {
    if (ZQRC rc = checkOpen(end.module, notOpenMethod); rc != 0) return rc;
    return fetchRow(object, end);
}

template <class Row>
ZQRC ListFrame<Row>::fetchRow(DIRBase& object, const ListEnd& end) {
    ZQRC rc = fetch(object, end);
    if (!isOpen()) row_.reset();
    return rc;
}

}  // namespace qmd
