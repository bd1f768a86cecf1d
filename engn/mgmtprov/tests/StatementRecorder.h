// The CLI's statement recorder for the tests, in plain types (the ODBC and
// COM headers do not mix): the texts given to SQLPrepare and SQLExecDirect
// while it is on.
#pragma once

#include <string>
#include <vector>

namespace mgmtprovtest {

class StatementRecorder {
public:
    StatementRecorder();  // clears and starts
    ~StatementRecorder();  // stops and clears
    StatementRecorder(const StatementRecorder&) = delete;
    StatementRecorder& operator=(const StatementRecorder&) = delete;
    // "SQLPrepare: text" or "SQLExecDirect: text", oldest first.
    std::vector<std::string> texts() const;
    // The SQLExecDirect texts only.
    std::vector<std::string> executed() const;
    void clear();
};

}  // namespace mgmtprovtest
