// ZQOdbcConnectionTable: the connections of the ODBC environment (ZQOdbc).
// The first, index 0, is the control connection: the configuration store
// connects it, and every thread of a program shares it (see "The control
// connection" in zq_backend/qmd/README.md for what a thread's unit of work holds on it).
// A program that needs a connection for work of its own (a store with its
// own units of work, a test's checker) opens one with open and gives it back
// with release, instead of taking the control connection's place. A
// connection keeps its place and its address until it is released or the
// environment goes (ZQOdbc::free closes them all); a released place is
// handed out again by the next open.
//
// The table may be used from any thread; each connection is used as
// ZQOdbcConnect says.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "ZQOdbcConnect.h"

class ZQOdbcConnectionTable {
public:
    // The control connection alone.
    ZQOdbcConnectionTable();
    ~ZQOdbcConnectionTable();
    ZQOdbcConnectionTable(const ZQOdbcConnectionTable&) = delete;
    ZQOdbcConnectionTable& operator=(const ZQOdbcConnectionTable&) = delete;

    // The connection at index (0: the control connection), which must be
    // below size().
    ZQOdbcConnect& operator[](std::size_t index);
    // The places of the table, released ones included.
    std::size_t size() const;
    // A connection for the caller's own work, not connected: a released
    // place, else a new one.
    ZQOdbcConnect& open();
    // Rolls back what is open on the connection, disconnects it, whatever
    // they answer, and frees its place. False, with nothing done, for the
    // control connection and for a connection the table does not hold (or
    // holds released).
    bool release(ZQOdbcConnect& connection);
    // Rolls back and disconnects every connection, as release does, keeping
    // their places: the environment's teardown.
    void closeAll();

private:
    struct Place {
        std::unique_ptr<ZQOdbcConnect> connection;
        bool open = false;
    };
    static void close(ZQOdbcConnect& connection);

    mutable std::mutex mutex_;
    std::vector<Place> places_;
};
