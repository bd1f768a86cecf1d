// Test support of the wrapper's value transfer over a real data source: the
// library loaded by the harness that plays the federated engine, the server
// SRV over the test database with the agent's user mapping, what the data
// source's own client (sqlite3, psql) prints for a statement, and the
// engine's values of every kind.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DrdaTesting.h"
#include "Harness.h"
#include "ScratchFolder.h"
#include "clitesting.h"

namespace drdatest {

using kvt::qg::Harness;
using kvt::qg::Step;
using kvt::qg::Value;
using Rows = std::vector<std::vector<Value>>;

class DrdaRemote : public DrdaTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // The server SRV with `options` besides DBNAME, and the agent's mapping.
    void define(const Options& options = {});
    // What the data source's client prints for `sql`: '|' between values.
    std::string clientRows(const std::string& sql) const;
    bool sqlite() const { return db.backend() == zqtest::Backend::SQLite; }

    kvtclitest::CliDatabase db;
    zqtest::ScratchFolder scratch{"drdaremote"};
    std::unique_ptr<Harness> harness;
};

// Engine values of the kinds the harness builds from bytes.
Value smallintValue(int16_t v);
Value doubleValue(double v);
Value realValue(float v);
Value bigintValue(int64_t v);
Value decimalValue(const std::string& text);  // its own precision and scale
Value charValue(const std::string& text);
Value dateValue(const std::string& text);       // yyyy-mm-dd
Value timeValue(const std::string& text);       // hh:mm:ss
Value timestampValue(const std::string& text);  // yyyy-mm-dd hh:mm:ss.nnnnnn
Value literal(Value v);
// An output column of a DECIMAL(p,s) and of a CHAR(n).
Value decimalColumn(int precision, int scale);
Value charColumn(int length);

// Trailing blanks of every field dropped, and a decimal's sign and
// leading zeros, so that two clients' prints compare.
std::string normalised(const std::string& rows);

}  // namespace drdatest
