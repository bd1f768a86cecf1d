// A connection of the CLI tests to a fresh database on the back end that
// ZQ_TEST_DB chooses, with one statement handle, in plain types (the tests
// that look at error records cannot include the ODBC headers).
#pragma once

#include <cstdint>
#include <string>

namespace mgmtprovtest {

class CliSession {
public:
    CliSession();  // connects; check connected()
    ~CliSession();
    CliSession(const CliSession&) = delete;
    CliSession& operator=(const CliSession&) = delete;

    bool postgres() const { return !schema_.empty(); }
    // The data source and the log-on it takes.
    const std::string& dataSource() const { return dataSource_; }
    const std::string& user() const { return user_; }
    const std::string& password() const { return password_; }
    bool connected() const { return statement_ != nullptr; }
    void* connection() const { return connection_; }
    void* statement() const { return statement_; }
    // The SQLRETURN of each call.
    int16_t execDirect(const std::string& sql);
    int16_t prepare(const std::string& sql);
    int16_t execute();
    int16_t allocateStatement(void** statement);

    static const int16_t kHandleConnection, kHandleStatement, kError, kSuccessWithInfo, kNoData;

private:
    std::string file_, schema_, dataSource_, user_, password_;
    void* environment_ = nullptr;
    void* connection_ = nullptr;
    void* statement_ = nullptr;
};

}  // namespace mgmtprovtest
