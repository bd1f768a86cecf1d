// Parameters that a newer release added to a built-in program, stored for
// a definition, or a step program instance made from one, that lacks them.
// A parameter is added only where its order number is missing, so an
// upgrade can be repeated and never gives an order number twice.
#pragma once

#include <span>

#include "ProgFunc.h"
#include "UDPBaseFunc.h"
#include "ZQRC.h"
#include "parmlistbuilder.h"

namespace qmd {

// Stores for owner the parameters of those rows whose order numbers it has
// no parameter of; nothing when it has them all. Code 0, or the failure to
// read, build or store them (3106 for no owner).
ZQRC addMissingParms(UDPBaseFunc* owner, std::span<const ParmRow> rows);

// The same for definition, then for each step program instance made from
// it, each by its own parameters. Code 0, or the first failure.
ZQRC addMissingParmsEverywhere(ProgFunc& definition, std::span<const ParmRow> rows);

}  // namespace qmd
