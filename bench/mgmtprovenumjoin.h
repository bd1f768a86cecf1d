// The baseline of the table enumeration benchmark, in plain types: one
// join of SYSCAT.TABLES and SYSCAT.COLUMNS on the same store, through
// unixODBC itself (not the product's CLI), every row fetched.
#pragma once

#include <string>

namespace enumbench {

// A connection of unixODBC to a data source; closed with the object.
class Join {
public:
    // SQLite: the store's catalog file; PostgreSQL: the store's database.
    static Join sqlite(const std::string& catalogFile);
    static Join postgres(const std::string& database);
    // Another join whose first two columns name the object (name, schema):
    // `select` written for each store.
    static Join sqliteSelect(const std::string& catalogFile, const std::string& select);
    static Join postgresSelect(const std::string& database, const std::string& select);
    Join(Join&& other) noexcept;
    ~Join();
    // The tables (objects) the join's rows name (rows in runs of one).
    long tables();

private:
    Join(const std::string& dataSource, std::string select);
    void* environment_ = nullptr;
    void* connection_ = nullptr;
    std::string select_;
};

}  // namespace enumbench
