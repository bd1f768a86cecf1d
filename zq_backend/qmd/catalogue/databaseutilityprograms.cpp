#include "databaseutilityprograms.h"

#include <span>

#include "DIRBase.h"
#include "ProgFunc.h"
#include "ProgType.h"
#include "parmcorrections.h"
#include "parmlistbuilders.h"
#include "programdefinition.h"
#include "storeddefinition.h"

namespace {

using namespace qmd;

struct UtilityProgram {
    BuiltinProgram program;
    const char* earlierName = "";  // the program name of an earlier release
    std::span<const ParmCorrection> definitionFixes = {};
    std::span<const ParmCorrection> instanceFixes = {};
    bool repairsUnderEarlierName = false;
};

// The source tables' parameter of "zqpldpr" got its current name late.
constexpr ParmCorrection kLoadSourceName[] = {toName(10, 45244)};
// The statement of "zqpexpt1": no default on the definition; on an
// instance, the statement itself in place of the token that stood for it.
constexpr ParmCorrection kExportDefault[] = {toData(5, "")};
constexpr ParmCorrection kExportStatement[] = {{.order = 5, .quotesStatement = true}};

constexpr UtilityProgram kPrograms[] = {
    {.program = {.name = msg(45192), .description = msg(45193), .programName = "zqploadr",
                 .form = "frmZQPLOADR", .build = populateZQPLOADR},
     .earlierName = "zqploadr.exe"},
    {.program = {.name = msg(45194), .description = msg(45195), .programName = "zqploadi",
                 .form = "frmZQPLOADI", .build = populateZQPLOADI},
     .earlierName = "zqploadi.exe"},
    {.program = {.name = msg(45196), .description = msg(45197), .programName = "zqpldpr",
                 .form = "frmZQPLDPR", .build = populateZQPLDPR},
     .earlierName = "zqldpr", .definitionFixes = kLoadSourceName, .instanceFixes = kLoadSourceName},
    {.program = {.name = msg(45198), .description = msg(45199), .programName = "zqpexpt1",
                 .form = "frmZQPEXPT1", .build = populateZQPEXPT1},
     .earlierName = "zqpexpt1.exe", .definitionFixes = kExportDefault,
     .instanceFixes = kExportStatement, .repairsUnderEarlierName = true},
    {.program = {.name = msg(45202), .description = msg(45203), .programName = "zqpstats",
                 .form = "frmZQPSTATS", .build = populateZQPSTATS},
     .earlierName = "zqpstats.exe"},
    {.program = {.name = msg(45204), .description = msg(45205), .programName = "zqpreorg",
                 .form = "frmZQPREORG", .build = populateZQPREORG},
     .earlierName = "zqpreorg.exe"},
};

ZQRC refresh(ProgFunc& stored, const UtilityProgram& row, const BuiltinDefinition& values,
             bool repairs) {
    ZQRC rc = rewriteDefinition(stored, values);
    if (rc != 0 || !repairs) return rc;
    return repairParameters(stored, row.definitionFixes, row.instanceFixes);
}

ZQRC writeProgram(const UtilityProgram& row, AgentSite* site, UDPGrouping* group, ProgType& type) {
    BuiltinDefinition values;
    if (ZQRC rc = values.load(row.program); rc != 0) return rc;
    ProgFunc stored;
    ZQRC rc = stored.retrieveByProgramName(values.programName);
    if (rc == 0) return refresh(stored, row, values, true);
    if (!DIRBase::isNotFound(rc)) return rc;
    rc = stored.retrieveByProgramName(ZQSTRING(row.earlierName));
    if (rc == 0) return refresh(stored, row, values, row.repairsUnderEarlierName);
    if (!DIRBase::isNotFound(rc)) return rc;
    return successWhenStored(values.create(site, group, &type));
}

}  // namespace

ZQRC createKVTProgGroupZQPS(AgentSite* site, UDPGrouping* group) {
    ProgType type;
    if (ZQRC rc = type.retrieveProgramNum(kGroupProgramType); rc != 0) return rc;
    for (const UtilityProgram& row : kPrograms)
        if (ZQRC rc = writeProgram(row, site, group, type); rc != 0) return rc;
    return ZQRC();
}
