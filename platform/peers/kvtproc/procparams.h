// The argument areas that the procedure host builds for one call, as the
// database server would: the sqlda of a stored procedure (its parameters'
// values, indicators and large-object extensions) and the sqlca, or the
// arguments of an external scalar function of parameter style SQL; and the
// text that reports them after the call, secrets masked.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "procargs.h"
#include "sqlca.h"
#include "sqlda.h"

namespace kvt::proc {

// The values read from secret files, by parameter; wiped when it goes.
struct Secrets {
    std::map<int, std::string> values;
    Secrets() = default;
    Secrets(const Secrets&) = delete;
    Secrets& operator=(const Secrets&) = delete;
    ~Secrets();
    // The text with every secret's value replaced by asterisks.
    std::string masked(std::string text) const;
};

class CallAreas {
public:
    CallAreas(const ProcArgs& args, const Secrets& secrets);
    ~CallAreas();
    CallAreas(const CallAreas&) = delete;
    CallAreas& operator=(const CallAreas&) = delete;

    sqlda* da() { return reinterpret_cast<sqlda*>(m_da.data()); }
    sqlca* ca() { return &m_ca; }
    // Calls a scalar function of parameter style SQL with parameter 1 as its
    // argument: the function's return value.
    int callScalar(int (*function)(void*, void*, int16_t*, int16_t*, char*, char*, char*, char*));
    // Each parameter after the call, the return value and the sqlca, one a line.
    std::string describe(int returned) const;

private:
    struct Param {
        ParamKind kind = ParamKind::Null;
        std::vector<char> data;  // the value area
        int16_t indicator = 0;
        uint32_t actualLength = 0;  // a large object's
    };
    std::string describeParam(int n, const Param& p) const;
    std::string describeScalar(int returned) const;

    const ProcArgs& m_args;
    const Secrets& m_secrets;
    std::vector<unsigned char> m_da;  // the sqlda and its extensions
    std::vector<Param> m_params;      // 1 to count
    sqlca m_ca{};
    // The scalar function's result, its indicator, SQLSTATE and message.
    std::vector<char> m_result;
    int16_t m_resultIndicator = -1;
    char m_state[6] = "00000";
    char m_message[71] = {};
};

}  // namespace kvt::proc
