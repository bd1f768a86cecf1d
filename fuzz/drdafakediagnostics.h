// A diagnostic source of chosen records, for the DRDA wrapper's error
// mapping in its tests and its fuzzer: each record's SQLSTATE, native code and message, and the
// sqlca tokens the CLI would give for a -204.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "drdaerror.h"
#include "sqlca.h"

namespace drdatest {

struct FakeRecord {
    std::string sqlstate;
    int32_t native = 0;
    std::string message;
};

class FakeDiagnostics : public drda::DiagnosticSource {
public:
    explicit FakeDiagnostics(std::vector<FakeRecord> records, std::string sqlcaToken = {})
        : m_records(std::move(records)), m_token(std::move(sqlcaToken)) {}
    bool read(int number, char* sqlstate, int32_t* native, char* message, int size) override {
        if (number < 1 || static_cast<size_t>(number) > m_records.size()) return false;
        const FakeRecord& r = m_records[static_cast<size_t>(number) - 1];
        std::memset(sqlstate, 0, drda::kSqlstateSize);
        std::memcpy(sqlstate, r.sqlstate.data(), std::min<size_t>(r.sqlstate.size(), drda::kSqlstateSize - 1));
        *native = r.native;
        const size_t n = std::min<size_t>(r.message.size(), static_cast<size_t>(size) - 1);
        std::memcpy(message, r.message.data(), n);
        message[n] = '\0';
        return true;
    }
    bool statementSqlca(sqlca* ca) override {
        if (m_token.empty()) return false;
        const size_t n = std::min(m_token.size(), sizeof ca->sqlerrmc);
        std::memcpy(ca->sqlerrmc, m_token.data(), n);
        ca->sqlerrml = static_cast<int16_t>(n);
        return true;
    }

private:
    std::vector<FakeRecord> m_records;
    std::string m_token;
};

}  // namespace drdatest
