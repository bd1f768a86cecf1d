// The one failure builder: every failure record of the runtime, the metadata
// library and the programs is filled by it, the same way. A site names what
// it knows; the rest stays as a fresh ZQRC has it.
//
//   return makeFailure({.code = zqcode::kRegistryKey, .secondary = error,
//                       .domain = ZQRC::Windows, .method = kMethod,
//                       .origin = kProcessOrigin, .tokens = {keyPath}});
#pragma once

#include <array>

#include "ZQRC.h"
#include "ZQSTRING.h"
#include "failureorigin.h"

// The message tokens of a record, in insert order; those not given are empty.
using FailureTokens = std::array<ZQSTRING, ZQRC::kTokens>;

struct FailureFields {
    int code;
    int secondary = 0;
    ZQRC::domainType domain = ZQRC::WhsSrv;
    ZQSTRING method{};
    FailureOrigin origin{};
    FailureTokens tokens{};
};

// A new record.
ZQRC makeFailure(const FailureFields& fields);

// Fills code, secondary code, domain, method name, tokens and (as its origin
// says) executable and host name of rc; its comment, system message, SQLSTATE
// and warning stay.
void fillFailure(ZQRC& rc, const FailureFields& fields);
