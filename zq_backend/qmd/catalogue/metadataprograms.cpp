#include "metadataprograms.h"

#include <cstdint>
#include <span>

#include "AggreFunc.h"
#include "DIRBase.h"
#include "ProgFunc.h"
#include "ProgType.h"
#include "parmadditions.h"
#include "parmcorrections.h"
#include "parmlistbuilders.h"
#include "programdefinition.h"
#include "storeddefinition.h"

namespace {

using namespace qmd;

struct SyncProgram {
    BuiltinProgram program;
    const char* storedAs = "";  // the program name that a stored definition is found by
    // Applied alike to the definition's parameters and its instances'.
    std::span<const ParmCorrection> fixes = {};
    std::span<const ParmRow> additions = {};
    bool outlineLayout = false;  // an earlier layout is renumbered for the outlines
};

constexpr BuiltinProgram kPublish{.name = fixed("Publish Data Warehouse objects to Wyncombe."),
                                  .description = msg(45530), .programName = "java",
                                  .build = populatePublishParms};

constexpr ParmCorrection kOutlineFixes[] = {toName(1, 45247), toName(2, 45248),
                                            toType(2, PASSWORD), toType(4, PASSWORD)};
constexpr ParmCorrection kLogonFixes[] = {toType(2, PASSWORD), toType(5, PASSWORD)};

constexpr ParmRow kOutlineAdditions[] = {
    {.order = 8, .name = msg(45436), .description = kNameText, .data = "0"},
    {.order = 9, .name = msg(45437), .description = kNameText, .data = "0"},
};
constexpr ParmRow kStaticAdditions[] = {
    {.order = 9, .name = msg(45439), .description = kNameText, .data = "0"},
    {.order = 10, .name = msg(45440), .description = kNameText, .data = "RZT"},
};
constexpr ParmRow kDynamicAdditions[] = {
    {.order = 7, .name = msg(45440), .description = kNameText, .data = "RZT"},
};

// The two parameters that the outline layout puts at the orders it frees.
constexpr ParmRow kOutlineLayoutParms[] = {
    {.order = 3, .name = fixed("OLAP_OUTLINES"), .description = kNameText},
    {.order = 7, .name = fixed("WYK_SCHEMA"), .description = kNameText},
};

// "BXWNXZQU" (static) comes before "BXWNXZQD" (dynamic).
constexpr SyncProgram kPrograms[] = {
    {.program = {.name = msg(45206), .description = msg(45207), .programName = "BXWNXOLN",
                 .form = "frmZQPSYNC1", .beanClass = "MetaSynchOLAP",
                 .build = populateSynch1Parms},
     .storedAs = "BXWNXOLU", .fixes = kOutlineFixes, .additions = kOutlineAdditions,
     .outlineLayout = true},
    {.program = {.name = msg(45208), .description = msg(45209), .programName = "BXWNXZQU",
                 .form = "frmZQPSYNC3", .beanClass = "MetaSynchStaticMetaData",
                 .build = populateSynch3Parms},
     .storedAs = "BXWNXZQU", .fixes = kLogonFixes, .additions = kStaticAdditions},
    {.program = {.name = msg(45210), .description = msg(45211), .programName = "BXWNXZQD",
                 .form = "frmZQPSYNC2", .beanClass = "SyncDynamicMetaData",
                 .build = populateSynch2Parms},
     .storedAs = "BXWNXZQD", .fixes = kLogonFixes, .additions = kDynamicAdditions},
};

// The outline layout's order number for a parameter of the earlier one.
std::int32_t outlineOrder(std::int32_t order) {
    switch (order) {
        case 3: return 4;
        case 4: return 5;
        case 5: return 6;
        case 6: return 8;
        case 7: return 9;
        case 8: return 10;
        case 9: return 11;
        default: return order;
    }
}

// Whether owner holds a parameter 3 of another name than "OLAP_OUTLINES".
// A failure to read counts as the end of its parameters.
bool inEarlierLayout(UDPBaseFunc& owner) {
    ProgParm parm;
    for (ZQRC rc = parm.listFirstByRef(&owner); rc == 0; rc = parm.listNext())
        if (parm.getOrderNo() == 3) return parm.getName() != ZQSTRING("OLAP_OUTLINES");
    return false;
}

// Renumbers owner's parameters from the highest order number down, so no
// parameter gets a number that one still to be visited holds.
ZQRC renumberForOutlines(UDPBaseFunc& owner) {
    ProgParm parm;
    ZQRC rc = parm.listFirstByRefDesc(&owner);
    for (; rc == 0; rc = parm.listNext()) {
        const std::int32_t order = outlineOrder(parm.getOrderNo());
        if (order == parm.getOrderNo()) continue;
        if (rc = parm.setOrderNo(order); rc == 0) rc = parm.update();
        if (rc != 0) return rc;
    }
    return DIRBase::isNotFound(rc) ? ZQRC() : rc;
}

// The definition, and each instance of it on its own, in the outline layout.
ZQRC renewOutlineLayout(ProgFunc& definition) {
    if (!inEarlierLayout(definition)) return ZQRC();
    if (ZQRC rc = renumberForOutlines(definition); rc != 0) return rc;
    AggreFunc instance;
    DIRId id = definition.getDIRId();
    ZQRC rc = instance.listFirstByProgFunc(id);
    for (; rc == 0; rc = instance.listNext())
        if (inEarlierLayout(instance) && (rc = renumberForOutlines(instance)) != 0) return rc;
    if (!DIRBase::isNotFound(rc)) return rc;
    return addMissingParmsEverywhere(definition, kOutlineLayoutParms);
}

ZQRC refresh(ProgFunc& stored, const SyncProgram& row, const BuiltinDefinition& values,
             UDPGrouping* group) {
    ZQRC rc = rewriteDefinition(stored, values);
    if (rc == 0) rc = joinGroup(stored, group);
    return rc == 0 ? repairParameters(stored, row.fixes, row.fixes) : rc;
}

// The definition of the display name and its instances get the additions.
ZQRC addParameters(const SyncProgram& row, const BuiltinDefinition& values) {
    ProgFunc named;
    ZQRC rc = named.retrieve(values.name);
    return rc == 0 ? addMissingParmsEverywhere(named, row.additions) : rc;
}

ZQRC writeSync(const SyncProgram& row, AgentSite* site, UDPGrouping* group, ProgType& type) {
    BuiltinDefinition values;
    if (ZQRC rc = values.load(row.program); rc != 0) return rc;
    ProgFunc stored;
    ZQRC rc = stored.retrieveByProgramName(ZQSTRING(row.storedAs));
    const bool found = rc == 0;
    if (found) rc = refresh(stored, row, values, group);
    else if (DIRBase::isNotFound(rc)) rc = successWhenStored(values.create(site, group, &type));
    if (rc == 0) rc = addParameters(row, values);
    if (rc == 0 && found && row.outlineLayout) rc = renewOutlineLayout(stored);
    return rc;
}

}  // namespace

ZQRC createMetaGroupZQPS(AgentSite* site, UDPGrouping* group) {
    ProgType type;
    if (ZQRC rc = type.retrieveProgramNum(kGroupProgramType); rc != 0) return rc;
    if (ZQRC rc = successWhenStored(createBuiltinProgram(kPublish, site, group, &type)); rc != 0)
        return rc;
    for (const SyncProgram& row : kPrograms)
        if (ZQRC rc = writeSync(row, site, group, type); rc != 0) return rc;
    return ZQRC();
}
