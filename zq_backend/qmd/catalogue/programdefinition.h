// The writer of one built-in program definition: a new ProgFunc row with
// its texts and flags, its parameters and its links to an agent site, a
// program group and a program type. It only creates: a caller that meets a
// stored definition of the name (3105 with secondary code -803) decides
// itself whether to ignore it or to refresh the stored one.
#pragma once

#include "AgentSite.h"
#include "OwnedList.h"
#include "ProgParm.h"
#include "ProgType.h"
#include "UDPGrouping.h"
#include "ZQLIST.h"
#include "ZQRC.h"
#include "ZQSTRING.h"
#include "cataloguetext.h"

namespace qmd {

// One built-in program as a creator's table gives it.
struct BuiltinProgram {
    CatalogueText name = {};  // the display name
    CatalogueText description = {};
    const char* programName = "";
    const char* form = "";
    const char* beanClass = "";
    ZQRC (*build)(ZQLIST<ProgParm*>*) = nullptr;  // its parameter-list builder; none: no parameters
};

// A built-in program's values as createProgFuncs takes them: its texts
// loaded and its parameter list built afresh. A creator keeps it while it
// writes the program, and a refresh of a stored definition reads from it.
struct BuiltinDefinition {
    // Loads the texts and builds the list, with called as the program name
    // in place of the row's (the catalogue driver names its transformers
    // after its prefix).
    // Code 0, or the builder's failure.
    ZQRC load(const BuiltinProgram& program, const ZQSTRING& called);
    ZQRC load(const BuiltinProgram& program) { return load(program, ZQSTRING(program.programName)); }
    // createProgFuncs with these values.
    ZQRC create(AgentSite* site, UDPGrouping* group, ProgType* type);

    ZQSTRING name, description, programName, form, beanClass;
    OwnedList<ProgParm> parms;
};

// Loads the program and writes the definition by createProgFuncs; the list
// and its parameters are freed before it returns.
ZQRC createBuiltinProgram(const BuiltinProgram& program, AgentSite* site, UDPGrouping* group,
                          ProgType* type);

}  // namespace qmd

// Writes the definition as one unit inside the caller's unit of work: a
// failure after its insert (a parameter, a link) rolls back to where it
// began, so that no definition is left half-written. Sets, in this order,
// name (80 bytes), description (254 bytes), program name (240 characters),
// contact " ", form name (50), maker-defined flag 1, bean class name, and
// the function name "smtpmail" for the program "zqpnotes" or
// "getActualData" for "sapdextr" (exact comparisons); a value over its
// limit gives 3110 and nothing is written. Then the row, the parameters of
// parms in list order (none when it is empty), the agent site when site is
// a stored one, the type's number is not 4 (a stored procedure, which runs
// in its database) and the program is not "zqpldpr"; the group unless the
// type's number is 6 (notification); the type. The parameter list, site,
// group and type stay the caller's. Code 0, or the first failure unchanged.
// Neither commits nor rolls back the caller's work.
ZQRC createProgFuncs(const ZQSTRING& name, const ZQSTRING& description, const ZQSTRING& programName,
                     const ZQSTRING& formName, ZQLIST<ProgParm*>* parms, AgentSite* site,
                     UDPGrouping* group, ProgType* type, const ZQSTRING& beanClassName);
