// The corrections of parameter default data that the refresh of a stored
// built-in definition makes, on the definition's own parameters and on
// those of every step program instance made from it, so that parameters
// written by an earlier release hold the tokens of the current one.
//
// Each correction tests one stored parameter and, when the test holds, sets
// the new data and stores the parameter at once. A program names its
// corrections in order; the tests of one parameter see its data as the
// corrections before them left it.
#pragma once

#include <cstdint>
#include <span>

#include "ProgFunc.h"
#include "ZQRC.h"

namespace qmd {

struct ParmCorrection {
    std::int32_t order = 0;         // the parameter's order number; 0: any parameter
    const char* when = nullptr;     // the test: data exactly this; null: data other than to
    const char* to = "";            // the new data
    bool linksOutputTable = false;  // first link the step's output table that the data names
};

// Order 1 reads the source tables, order 2 writes the target table, order 3
// (the midrange insert program) names the work file of the run's edition.
inline constexpr ParmCorrection kSourceTablesToken{.order = 1, .to = "&STBNS"};
inline constexpr ParmCorrection kTargetTableToken{.order = 2, .to = "&TTBN"};
inline constexpr ParmCorrection kEditionWorkFile{.order = 3, .to = "QRZT/TKL&cur_edtn"};
// A single blank was an earlier release's "no value".
inline constexpr ParmCorrection kBlankToEmpty{.when = " ", .to = ""};
// The target table with its table spaces, or alone, as the program reads it.
inline constexpr ParmCorrection kTargetWithSpaces{
    .when = "&TTBN", .to = "&TTBN,&TARGETTABLESPACE,&TARGETTABLEINDEX"};
inline constexpr ParmCorrection kTargetAlone{
    .when = "&TTBN,&TARGETTABLESPACE,&TARGETTABLEINDEX", .to = "&TTBN"};
// The parameter of that order names the program-managed output tables.
constexpr ParmCorrection outputTablesToken(std::int32_t order) {
    return {.order = order, .to = "&UDPMPUTS"};
}
// The same on an instance, whose step first gets the table that the data
// named as its program-managed output table (outputtablesearch.h).
constexpr ParmCorrection linkedOutputTablesToken(std::int32_t order) {
    return {.order = order, .to = "&UDPMPUTS", .linksOutputTable = true};
}

// Applies definitionFixes to each stored parameter of definition, then
// instanceFixes to each parameter of each step program instance made from
// it, in order-number order. Code 0 (the ends of the lists included), or the
// first failure of a list, an update or a link, which ends the repair; the
// corrections stored before it stay.
ZQRC repairParameters(ProgFunc& definition, std::span<const ParmCorrection> definitionFixes,
                      std::span<const ParmCorrection> instanceFixes);

}  // namespace qmd
