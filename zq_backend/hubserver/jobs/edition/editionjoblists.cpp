/*
 * Turns the facts of a step into the name of a list class, and that name into a list object. The
 * two halves meet only in the spelling of the name: one that a choosing function returns needs an
 * equal branch in makeEditionList, or the caller gets null. The functions keep no state, so the
 * same facts give the same name.
 */
#include "editionjoblists.h"

#include "ZQCompositeCommandList.h"
#include "ZQFTPCommandList.h"
#include "ZQFlatFileCommandList.h"
#include "ZQODBCCommandList.h"
#include "ZQReplaceCommandList.h"
#include "ZQReplaceCompositeCommandList.h"
#include "ZQReplaceFTPCommandList.h"
#include "ZQReplaceFlatFileCommandList.h"
#include "ZQReplaceUDPCommandList.h"
#include "ZQRunJRSubscriptionCommandList.h"
#include "ZQUDPCommandList.h"

std::string_view populateListClass(const EditionListFacts& facts) {
    // Tests that a program is present, not its value: type 0 still selects ZQUDPCommandList, and a
    // program outranks source type 70 or 71.
    if (facts.programType)
        return *facts.programType == kReplicationProgramType ? "ZQRunJRSubscriptionCommandList" : "ZQUDPCommandList";
    if (facts.sourceType == kSourceFlatFileLocal) return "ZQFlatFileCommandList";
    if (facts.sourceType == kSourceFlatFileRemote) return "ZQFTPCommandList";
    return facts.atomic ? "ZQODBCCommandList" : "ZQCompositeCommandList";
}

std::string_view replaceListClass(const EditionListFacts& facts) {
    if (facts.programType) return "ZQReplaceUDPCommandList";
    if (facts.sourceType == kSourceFlatFileLocal) return "ZQReplaceFlatFileCommandList";
    if (facts.sourceType == kSourceFlatFileRemote) return "ZQReplaceFTPCommandList";
    // The name alone is not enough: the same name with source type 11 and target type 12 falls
    // through to ZQReplaceCommandList.
    if (facts.sameSourceAndTarget && facts.sourceType == facts.targetType) return "ZQReplaceCompositeCommandList";
    return "ZQReplaceCommandList";
}

bool populateListIgnoresRowLimit(const EditionListFacts& facts) {
    // Asks the chooser instead of testing the facts again, so its precedence holds here too: a
    // non-atomic step with source type 70 gets the flat file list and keeps its row limit. The
    // three names compared are the populate classes that makeEditionList builds without rowLimit.
    const std::string_view chosen = populateListClass(facts);
    return chosen == "ZQRunJRSubscriptionCommandList" || chosen == "ZQUDPCommandList" ||
           chosen == "ZQCompositeCommandList";
}

std::unique_ptr<ZQabsBVCommandList> makeEditionList(std::string_view className, const EditionListValues& v) {
    if (className == "ZQODBCCommandList")
        return std::make_unique<ZQODBCCommandList>(v.editions, v.rowLimit, v.commitRowCount, v.runType);
    if (className == "ZQFlatFileCommandList")
        return std::make_unique<ZQFlatFileCommandList>(v.editions, v.rowLimit, v.commitRowCount, v.runType);
    if (className == "ZQFTPCommandList")
        return std::make_unique<ZQFTPCommandList>(v.editions, v.rowLimit, v.commitRowCount, v.runType);
    if (className == "ZQReplaceFlatFileCommandList")
        return std::make_unique<ZQReplaceFlatFileCommandList>(v.editions);
    if (className == "ZQReplaceFTPCommandList") return std::make_unique<ZQReplaceFTPCommandList>(v.editions);
    if (className == "ZQCompositeCommandList") return std::make_unique<ZQCompositeCommandList>(v.editions);
    // The editions in v are not passed on here, unlike in the other branches.
    if (className == "ZQRunJRSubscriptionCommandList") return std::make_unique<ZQRunJRSubscriptionCommandList>();
    if (className == "ZQUDPCommandList")
        return std::make_unique<ZQUDPCommandList>(v.editions, v.runType, v.programType, v.parentId, v.parentEdition);
    if (className == "ZQReplaceUDPCommandList")
        return std::make_unique<ZQReplaceUDPCommandList>(v.editions, v.runType, v.programType);
    if (className == "ZQReplaceCommandList") return std::make_unique<ZQReplaceCommandList>(v.editions);
    if (className == "ZQReplaceCompositeCommandList")
        return std::make_unique<ZQReplaceCompositeCommandList>(v.editions);
    return nullptr;
}
