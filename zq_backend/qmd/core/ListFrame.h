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
#pragma once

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
// as VARCHAR.
using ListParameter = std::variant<DIRId, ZQSTRING>;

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
    // control connection; its parameters must live until the first fetch.
    ZQRC open(std::unique_ptr<DIRSelect> select);
    // Loads the next row into object: 1 with a row; 0 at the end (the
    // listing is then closed) or on a failure (in rc; the listing stays open).
    int next(DIRBase& object, ZQRC& rc);
    bool isOpen() const { return cursor_ != nullptr; }
    // "No listing" for method when the frame is not open; else success.
    ZQRC checkOpen(const char* module, const char* method) const;
    void close();

protected:
    // Closes any open listing, then runs the select of table and where: the
    // parameters bound in order, then the columns addColumns records. A
    // failure gets comment and closes the frame.
    template <class AddColumns>
    ZQRC open(const ZQSTRING& table, const ZQSTRING& where, std::vector<ListParameter> parameters,
              AddColumns&& addColumns, const ZQSTRING& comment);
    // The next row into object and the row buffer: success when there was one.
    ZQRC fetch(DIRBase& object, const ListEnd& end);

private:
    std::unique_ptr<DIRSelect> bind(const ZQSTRING& table, const ZQSTRING& where,
                                    std::vector<ListParameter> parameters, ZQRC& rc);
    // Runs the select on a new statement, the bound parameters kept.
    ZQRC start(std::unique_ptr<DIRSelect> select);
    ZQRC run(std::unique_ptr<DIRSelect> select, ZQRC rc, const ZQSTRING& comment);

    std::unique_ptr<ZQOdbcCursor> cursor_;
    std::unique_ptr<DIRSelect> select_;  // bound by the statement: closed after it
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

template <class AddColumns>
ZQRC ListCursor::open(const ZQSTRING& table, const ZQSTRING& where, std::vector<ListParameter> parameters,
                      AddColumns&& addColumns, const ZQSTRING& comment) {
    ZQRC rc;
    std::unique_ptr<DIRSelect> select = bind(table, where, std::move(parameters), rc);
    if (rc == 0) rc = addColumns(*select);
    return run(std::move(select), rc, comment);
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
