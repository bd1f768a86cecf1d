#include "ZQOdbcConnectionTable.h"

#include <algorithm>
#include <stdexcept>

ZQOdbcConnectionTable::ZQOdbcConnectionTable() {
    places_.push_back({.connection = std::make_unique<ZQOdbcConnect>(), .open = true});
}

ZQOdbcConnectionTable::~ZQOdbcConnectionTable() = default;

ZQOdbcConnect& ZQOdbcConnectionTable::operator[](std::size_t index) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (index >= places_.size()) throw std::out_of_range("ZQOdbcConnectionTable: no connection at that index");
    return *places_[index].connection;
}

std::size_t ZQOdbcConnectionTable::size() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return places_.size();
}

ZQOdbcConnect& ZQOdbcConnectionTable::open() {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto free = std::find_if(places_.begin(), places_.end(), [](const Place& p) { return !p.open; });
    if (free != places_.end()) {
        free->open = true;
        return *free->connection;
    }
    places_.push_back({.connection = std::make_unique<ZQOdbcConnect>(), .open = true});
    return *places_.back().connection;
}

bool ZQOdbcConnectionTable::release(ZQOdbcConnect& connection) {
    std::size_t index = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto held = std::find_if(places_.begin() + 1, places_.end(), [&connection](const Place& p) {
            return p.open && p.connection.get() == &connection;
        });
        if (held == places_.end()) return false;
        index = static_cast<std::size_t>(held - places_.begin());
    }
    // Closed outside the lock (a disconnect may wait on the server) and
    // before the place is free, so that no open hands it out meanwhile.
    close(connection);
    std::lock_guard<std::mutex> lock(mutex_);
    places_[index].open = false;
    return true;
}

void ZQOdbcConnectionTable::closeAll() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (Place& place : places_) close(*place.connection);
}

void ZQOdbcConnectionTable::close(ZQOdbcConnect& connection) {
    // Work left open would make the driver refuse the disconnect (25000);
    // closing ends it as the database does with a closed connection. What
    // they answer changes nothing: the connection goes either way.
    if (connection.state() >= ZQOdbcConnect::Connected) (void)connection.rollback();
    (void)connection.disconnect();
}
