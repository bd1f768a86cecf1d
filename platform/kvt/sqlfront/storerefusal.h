// The executor's one way of ending a statement that the store refuses: the
// step that finds the fault throws a Refusal with the outcome the client
// gets; the statement's entry catches it, rolls back whatever the
// statement did and hands the outcome on. As the parser's Failed, it never
// leaves the executor.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "kvtnumbers.h"
#include "storesession.h"

namespace kvt::sqlfront {

struct Refusal {
    StoreOutcome outcome;
};

[[noreturn]] inline void refuse(int32_t code, std::vector<std::string> tokens = {}) {
    throw Refusal{StoreOutcome::failure(code, std::move(tokens))};
}

// A step's outcome: nothing when it succeeded, else the statement ends with it.
inline void check(const StoreOutcome& outcome) {
    if (outcome.failed()) throw Refusal{outcome};
}

// The store's refusal of a clause it cannot honour: -270 naming the clause
// and the store.
[[noreturn]] inline void notSupported(std::string_view clause, std::string_view store) {
    refuse(KVT_STORE_NOT_SUPPORTED, {std::string(clause), std::string(store)});
}

}  // namespace kvt::sqlfront
