// Test support of the nickname readers and the remote DDL: a throwaway
// PostgreSQL database of its own (on the server of scripts/pg) seeded with
// the remote catalogs of testing/remotecatalogs and the user tables they
// describe, a data source to it, psql to read it back, and the harness
// with the server SRV of a chosen type and version over that database.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DrdaTesting.h"
#include "Harness.h"
#include "ScratchFolder.h"

namespace drdatest {

using kvt::qg::Harness;
using kvt::qg::Step;

// A database made from seed files (CREATE DATABASE, then psql -f each),
// dropped at the end.
class SeededDatabase {
public:
    explicit SeededDatabase(const std::vector<std::string>& seeds);
    ~SeededDatabase();
    SeededDatabase(const SeededDatabase&) = delete;
    SeededDatabase& operator=(const SeededDatabase&) = delete;

    const std::string& dataSource() const { return m_dataSource; }
    const std::string& why() const { return m_why; }  // empty when it was made
    // What psql -At prints for `sql` (its error text after "ERROR:" on failure).
    std::string psql(const std::string& sql) const;

private:
    std::string m_database, m_dataSource, m_why;
    std::unique_ptr<zqtest::ScratchFolder> m_folder;
};

// The suites of the PostgreSQL leg: skipped, with their reason, on SQLite.
class DrdaCatalogTest : public DrdaTest {
protected:
    static void makeDatabase(const std::vector<std::string>& seeds);
    static void dropDatabase();
    void SetUp() override;
    void TearDown() override;
    // The server SRV of `type` and `version` over the seeded database, the
    // agent's user mapping and its connection.
    void define(const std::string& type, const std::string& version);
    // create_nickname and register_nickname.
    Step reg(const std::string& schema, const std::string& table, Nickname_Info** delta);

    static std::unique_ptr<SeededDatabase> s_database;
    std::unique_ptr<Harness> harness;
};

// An option's value ("<absent>" when there is none).
std::string option(const Catalog_Info* record, const std::string& name);
// The delta's columns by name; null when none has it.
const Column_Info* columnNamed(const Nickname_Info* info, const std::string& name);
const Index_Info* indexNamed(const Nickname_Info* info, const std::string& name);
// A text attribute ("<unset>" when its flag is clear).
std::string text(const Catalog_Text& attribute);

// The delta's columns as the information_schema query prints them:
// name|data type|length (character and numeric)|scale (numeric)|nullable|
// ordinal position, the position the column number + 1.
std::string describedColumns(const Nickname_Info* info);
std::string informationSchema(const SeededDatabase& db, const std::string& table);

}  // namespace drdatest
