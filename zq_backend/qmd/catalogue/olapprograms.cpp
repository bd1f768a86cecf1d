/*
 * Brings the stored definitions of eight OLAP programs into line with a constant table. The
 * program type is read first; then the rows of kPrograms go through writeProgram one at a time, in
 * array order. There the row is loaded into a BuiltinDefinition and the stored definition is
 * sought by program name; the program is then either created, or rewritten in place and its
 * parameters repaired. The first failure ends the run, and the rows handled before it are not
 * undone here.
 */
#include "olapprograms.h"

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

// One row of the group: what a definition is created or rewritten from, and the corrections for
// parameters already stored.
struct OlapProgram {
    BuiltinProgram program;
    // Applied alike to the definition's parameters and its instances'.
    std::span<const ParmCorrection> fixes = {};
};

// The server block's parameters (server, password, application, database,
// user) get their current names; the password its data type.
constexpr ParmCorrection kData1Fixes[] = {
    toType(6, PASSWORD),    toName(2, 45259), toName(3, 45260), toName(4, 45261),
    toName(5, 45262),       toName(6, 45263),
};
// The order numbers are those of kOlapServer followed by kEssData2Parms, so the password is at 5,
// not at 6 as in kData1Fixes.
constexpr ParmCorrection kData2Fixes[] = {
    toType(5, PASSWORD), toName(1, 45259), toName(2, 45260),  toName(3, 45261),
    toName(4, 45262),    toName(5, 45263), toName(10, 45270),
};
// The same as kData2Fixes but for order 3, whose data type is also set to CHARACTER.
constexpr ParmCorrection kData3Fixes[] = {
    toType(5, PASSWORD), toType(3, CHARACTER), toName(1, 45259), toName(2, 45260),
    toName(3, 45261),    toName(4, 45262),     toName(5, 45263), toName(10, 45270),
};
// Shared by essotl1, essotl2 and esscalc1, whose lists begin with kOlapServer; parameters from
// order 6 on are left alone.
constexpr ParmCorrection kServerFixes[] = {
    toType(5, PASSWORD), toName(1, 45259), toName(2, 45260),
    toName(3, 45261),    toName(4, 45262), toName(5, 45263),
};
// The calculation rules' two parameters keep their descriptions.
constexpr ParmCorrection kCalc2Fixes[] = {
    toType(5, PASSWORD),
    toName(1, 45259),
    toName(2, 45260),
    toName(3, 45261),
    toName(4, 45262),
    toName(5, 45263),
    {.order = 6, .name = msg(45272), .keepsDescription = true},
    {.order = 7, .name = msg(45274), .keepsDescription = true},
};

// "essdata4" comes between "essdata2" and "essdata3"; its parameters are
// never corrected.
constexpr OlapProgram kPrograms[] = {
    {.program = {.name = msg(45212), .description = msg(45213), .programName = "essdata1",
                 .form = "frmESSDATA1", .beanClass = "KVTOLAPFreeTextDataLoad",
                 .build = populateEssData1Parms},
     .fixes = kData1Fixes},
    {.program = {.name = msg(45214), .description = msg(45215), .programName = "essdata2",
                 .form = "frmESSDATA2", .beanClass = "KVTOLAPLoadDataFromFileWithLoadRules",
                 .build = populateEssData2Parms},
     .fixes = kData2Fixes},
    {.program = {.name = msg(45349), .description = msg(45348), .programName = "essdata4",
                 .form = "frmESSDATA4", .beanClass = "KVTOLAPLoadDataFromFileWithoutLoadRules",
                 .build = populateEssData4Parms}},
    {.program = {.name = msg(45216), .description = msg(45217), .programName = "essdata3",
                 .form = "frmESSDATA3", .beanClass = "KVTOLAPLoadDataFromSQLTableWithLoadRules",
                 .build = populateEssData3Parms},
     .fixes = kData3Fixes},
    {.program = {.name = msg(45218), .description = msg(45219), .programName = "essotl1",
                 .form = "frmESSOTL1", .beanClass = "KVTOLAPUpdateOutlineFromFile",
                 .build = populateEssOtl1Parms},
     .fixes = kServerFixes},
    {.program = {.name = msg(45220), .description = msg(45221), .programName = "essotl2",
                 .form = "frmESSOTL2", .beanClass = "KVTOLAPUpdateOutlineFromSQLTable",
                 .build = populateEssOtl2Parms},
     .fixes = kServerFixes},
    {.program = {.name = msg(45222), .description = msg(45223), .programName = "esscalc1",
                 .form = "frmESSCALC1", .beanClass = "KVTOLAPDefaultCalc",
                 .build = populateEssCalc1Parms},
     .fixes = kServerFixes},
    {.program = {.name = msg(45224), .description = msg(45225), .programName = "esscalc2",
                 .form = "frmESSCALC2", .beanClass = "KVTOLAPCalcWithCalcRules",
                 .build = populateEssCalc2Parms},
     .fixes = kCalc2Fixes},
};

ZQRC writeProgram(const OlapProgram& row, AgentSite* site, UDPGrouping* group, ProgType& type) {
    BuiltinDefinition values;
    // A row whose parameter list cannot be built fails here, before its definition is looked up.
    if (ZQRC rc = values.load(row.program); rc != 0) return rc;
    ProgFunc stored;
    ZQRC rc = stored.retrieveByProgramName(values.programName);
    // Only the not-found result leads to creation. Any other failure skips the rewrite and is
    // returned by the last line, so a failed read is not taken for a missing program.
    if (DIRBase::isNotFound(rc)) return successWhenStored(values.create(site, group, &type));
    if (rc == 0) rc = rewriteDefinition(stored, values);
    // Reached with code 0 only after a successful rewrite. With no fixes, as for essdata4, there
    // is nothing to apply to the parameters.
    return rc == 0 ? repairParameters(stored, row.fixes, row.fixes) : rc;
}

}  // namespace

ZQRC createEssBaseZQPS(AgentSite* site, UDPGrouping* group) {
    ProgType type;
    if (ZQRC rc = type.retrieveProgramNum(kGroupProgramType); rc != 0) return rc;
    // A failure at essdata4, the third row, leaves essdata1 and essdata2 processed and the five
    // rows from essdata3 on untouched.
    for (const OlapProgram& row : kPrograms)
        if (ZQRC rc = writeProgram(row, site, group, type); rc != 0) return rc;
    return ZQRC();
}
