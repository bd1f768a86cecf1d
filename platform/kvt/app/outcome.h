// How the administration calls report: a call's work answers an Outcome
// (an SQL code with its tokens, or a whole sqlca that a node sent), and one
// frame puts it into the caller's sqlca.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "sqlca.h"

namespace kvt::app {

struct Outcome {
    int32_t code = 0;
    std::vector<std::string> tokens;
    std::optional<sqlca> reply;  // the node's answer, taken whole

    Outcome() = default;
    Outcome(int32_t sqlcode, std::vector<std::string> texts = {}) : code(sqlcode), tokens(std::move(texts)) {}
    static Outcome of(const sqlca& answer) {
        Outcome outcome(answer.sqlcode);
        outcome.reply = answer;
        return outcome;
    }
    bool failed() const { return code < 0; }
};

// The outcome of a reason code of the platform (tables/reasoncodes.def):
// its SQL code and token.
Outcome fromReason(int32_t reason);

// Runs the call's work and fills `ca` with its outcome: 0, or -1 without an
// sqlca (the work does not run). Memory running out is -930.
int report(struct sqlca* ca, const std::function<Outcome()>& work);

// The parameter that is not valid, by name.
inline Outcome badParameter(const char* name) { return Outcome(-2032, {name}); }

}  // namespace kvt::app
