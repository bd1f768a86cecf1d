// StatementBindings: the parameter and column bindings that one ODBC
// statement holds, kept beside it in the connection's statement cache.
// A statement goes back into the cache bound, so that the next cursor of its
// text skips every bind that the statement holds already (the same numbers,
// types and buffers); at that cursor's first execution the bindings it did
// not make are undone, since the buffers of the cursor before may be gone.
// Binding calls made on the handle outside ZQOdbcCursor are not seen here.
//
// A parameter may also be bound to a buffer that the record owns
// (parameterBuffer): the buffer moves with the statement, so the next user
// copies its value in and finds the binding held, with nothing to bind.
//
// Likewise a result column: when a new user binds a column that the
// statement holds bound to another buffer (its users' buffers differ as a
// rule: each builds its own row), the column is bound once more, to a
// buffer of the record (driverSide), and from then on every user of the
// statement that binds it alike (type, length, with or without indicator)
// finds it held: its buffer is filled from the record's after each fetch
// (fill). A bind costs the driver far more than the copy of one value.
#pragma once

#include <sql.h>

#include <cstddef>
#include <memory>
#include <vector>

class StatementBindings {
public:
    struct Parameter {
        SQLSMALLINT parameterType, cType, sqlType;
        SQLULEN columnSize;
        SQLSMALLINT decimalDigits;
        SQLPOINTER value;
        SQLLEN bufferLength;
        SQLLEN* lengthOrIndicator;
        bool operator==(const Parameter&) const = default;
    };
    struct Column {
        SQLSMALLINT cType;
        SQLPOINTER buffer;
        SQLLEN bufferLength;
        SQLLEN* lengthOrIndicator;
        bool operator==(const Column&) const = default;
    };

    // True when the statement holds this binding at number already; it then
    // counts as its new user's. Otherwise the caller binds and records it.
    bool holds(unsigned number, const Parameter& p);
    bool holds(unsigned number, const Column& c);
    void record(unsigned number, const Parameter& p);
    void record(unsigned number, const Column& c);
    // Where the driver is to put column number for the caller's binding c:
    // c itself, or the record's own buffer for it when the statement came
    // from another user who held the column bound (and c's type has a
    // known size). Bind that, then record(number, c, driverSide).
    Column driverSide(unsigned number, const Column& c);
    void record(unsigned number, const Column& c, const Column& driverSide);
    // After each fetch of a row: the values of the columns bound to the
    // record's buffers copied to their users' buffers and indicators.
    void fill() const {
        if (filling_) fillColumns();
    }
    // A bind failed, or bound the bookmark column: what the statement holds
    // is not known, and it goes back into the cache fully unbound.
    void lose() { unknown_ = true; }
    bool unknown() const { return unknown_; }

    // A buffer of size bytes for parameter number, owned here and kept at its
    // address while this record lives (one per number; another size makes a
    // new one).
    char* parameterBuffer(unsigned number, std::size_t size);

    // The statement passes to a new user: no binding is its own yet.
    void handOver();
    // Undoes, on the first execution after handOver, the bindings that the
    // new user did not make: all parameters (or columns) are reset and that
    // user's are bound again. SQL_SUCCESS, or the return code of the call
    // that failed (the bindings are then unknown).
    SQLRETURN settle(SQLHSTMT statement);

private:
    template <class Binding>
    struct Slot {
        bool held = false;
        bool mine = false;
        Binding binding{};
    };
    template <class Binding>
    static bool claim(std::vector<Slot<Binding>>& slots, unsigned number, const Binding& b);
    template <class Binding>
    void put(std::vector<Slot<Binding>>& slots, unsigned number, const Binding& b);
    template <class Binding>
    static bool stale(const std::vector<Slot<Binding>>& slots);

    SQLRETURN rebindParameters(SQLHSTMT statement);
    SQLRETURN rebindColumns(SQLHSTMT statement);
    void fillColumns() const;

    // A column bound to the record's buffer: the indicator, then the value.
    struct Mirror {
        std::unique_ptr<SQLLEN[]> store;  // SQLLEN-aligned; empty: bound to the user's buffer
        Column target{};                  // the current user's buffer and indicator
        std::size_t valueBytes = 0;       // of a fixed-size type; 0: the buffer's length
        unsigned terminator = 0;          // bytes of a text's terminator
    };

    struct Buffer {
        unsigned number;
        std::size_t size;
        std::unique_ptr<char[]> bytes;
    };

    std::vector<Slot<Parameter>> parameters_;  // by number, from 1
    std::vector<Buffer> buffers_;
    std::vector<Slot<Column>> columns_;
    std::vector<Mirror> mirrors_;  // by number, beside columns_
    std::unique_ptr<SQLLEN[]> pending_;  // driverSide's buffer until record installs it
    bool filling_ = false;     // some column is bound to the record's buffer
    bool handedOver_ = false;  // settle has work to do
    bool unknown_ = false;
};
