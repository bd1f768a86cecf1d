// The lists of steps through one relation of the relationship table: the
// steps a step cascades to or from (on success, on failure), the steps a
// triggered program starts, the steps reading what a step writes, the steps
// without a program instance, and the steps by a table, an update security
// group and a warehouse source. Each is the list frame with its condition.
#include <string>
#include <string_view>

#include "BusinessView.h"
#include "DataResource.h"
#include "TrigFunc.h"
#include "ZQConfiguration.h"
#include "bvmodule.h"
#include "qmdfailure.h"

namespace {

// The steps at one end of the relation's rows whose other end is the
// parameter: listed "source" gives the sources of rows with the given target.
ZQSTRING oneRelation(const char* listed, const char* given, const char* relation) {
    return ZQSTRING(" WHERE rztid in (select ") + listed + "_rztid from " + ZQConfiguration::getPrefix() +
           ".RELATIONSHIP WHERE " + given + "_rztid = ? and relation_name = '" + relation + "')";
}

}  // namespace

ZQRC BusinessView::listByObject(const DIRBase* object, int nullCode, const char* member, const char* argument,
                                const ZQSTRING& where, int times, const char* comment,
                                const char* throughRelation, int ownerIsTarget) {
    const std::string method = std::string("BusinessView::") + member;
    if (!object) {
        return nullCode == qmd::kNullObject ? qmd::failure(nullCode, kBVModule, method.c_str(), {kBVClass, member})
                                            : qmd::failure(nullCode, kBVModule, method.c_str());
    }
    const std::string signature = method + "(" + argument + ")";
    return openList({.method = method.c_str(),
                     .signature = signature.c_str(),
                     .where = where,
                     .ids = std::vector<DIRId>(times, object->getDIRId()),
                     .comment = comment,
                     .throughRelation = throughRelation,
                     .ownerIsTarget = ownerIsTarget});
}

ZQRC BusinessView::listThroughRelation(const DIRBase* object, const char* member, const char* argument,
                                       const char* listed, const char* relation) {
    const bool sources = std::string_view(listed) == "source";
    return listByObject(object, qmd::kNullObject, member, argument,
                        oneRelation(listed, sources ? "target" : "source", relation), 1, nullptr, relation,
                        sources ? 1 : 0);
}

ZQRC BusinessView::listByIdByName(DIRId& id, const char* member, const char* argument, const char* relation) {
    const std::string method = std::string("BusinessView::") + member;
    const std::string signature = method + "(" + argument + ")";
    return openList({.method = method.c_str(),
                     .signature = signature.c_str(),
                     .where = " WHERE rztid in (select  source_rztid from " + ZQConfiguration::getPrefix() +
                              ".relationship where target_rztid = ? and relation_name='" + relation + "') order by name",
                     .ids = {id},
                     .exitOnlyWithRow = true});
}

ZQRC BusinessView::listFirstByPostCascade(BusinessView* parentBV) {
    return listThroughRelation(parentBV, "listFirstByPostCascade", "BusinessView * parentBV", "target", "BV_POSTCASCADE_TO_BV");
}

ZQRC BusinessView::listFirstByPostCascadeFrom(BusinessView* parentBV) {
    return listThroughRelation(parentBV, "listFirstByPostCascadeFrom", "BusinessView * parentBV", "source", "BV_POSTCASCADE_TO_BV");
}

ZQRC BusinessView::listFirstByPostCascadeFail(BusinessView* parentBV) {
    return listThroughRelation(parentBV, "listFirstByPostCascadeFail", "BusinessView * parentBV", "target", "BV_POSTCAS_TO_BVFAIL");
}

ZQRC BusinessView::listFirstByPostCascadeFromFail(BusinessView* parentBV) {
    return listThroughRelation(parentBV, "listFirstByPostCascadeFromFail", "BusinessView * parentBV", "source", "BV_POSTCAS_TO_BVFAIL");
}

ZQRC BusinessView::listFirstByTriggeredList(TrigFunc* asscTrig) {
    return listThroughRelation(asscTrig, "listFirstByTriggeredList", "TrigFunc * asscTrig", "source", "BV_TO_TriggeredFrom");
}

ZQRC BusinessView::listFirstByTriggeredListFail(TrigFunc* asscTrig) {
    return listThroughRelation(asscTrig, "listFirstByTriggeredListFail", "TrigFunc * asscTrig", "source", "BV_TO_TrigFromFail");
}

ZQRC BusinessView::listFirstByParent(BusinessView* childBV) {
    const ZQSTRING prefix = ZQConfiguration::getPrefix();
    return listByObject(childBV, qmd::kNullObject, "listFirstByParent", "BusinessView * childBV",
                        " WHERE RZTID IN ( SELECT SOURCE_RZTID FROM " + prefix +
                            ".RELATIONSHIP WHERE RELATION_NAME = 'BV_TO_Input_DR' and target_rztid in "
                            "(select target_rztid from " +
                            prefix + ".relationship where relation_name='BV_TO_Output_DR' and source_rztid =? )) ");
}

ZQRC BusinessView::listFirstNoAggreFunc() {
    // No parameter and no enter line; the exit line names the member only.
    constexpr const char* kMethod = "BusinessView::listFirstNoAggreFunc";
    return openList({.method = kMethod,
                     .signature = kMethod,
                     .where = " WHERE rztid not in (select source_rztid from " + ZQConfiguration::getPrefix() +
                              ".RELATIONSHIP WHERE relation_name = 'BV_TO_AggregFunc')",
                     .entered = true});
}

ZQRC BusinessView::listFirstByDR(DataResource* dr) {
    constexpr const char* kMember = "listFirstByDR";
    const std::string method = std::string("BusinessView::") + kMember;
    if (!dr) return qmd::failure(qmd::kNullObject, kBVModule, method.c_str(), {kBVClass, kMember});
    return openList({.method = method.c_str(),
                     .signature = "BusinessView::listFirstByDR(DataResource * dr)",
                     .where = " WHERE rztid in(select  source_rztid from " + ZQConfiguration::getPrefix() +
                              ".relationship where target_rztid = ? and (relation_name='BV_TO_Input_DR'  or "
                              "relation_name='BV_TO_Output_DR' or relation_name='BV_TO_UDPManagedDR')) order by status",
                     .ids = {dr->getDIRId()},
                     .exitOnlyWithRow = true});
}

ZQRC BusinessView::listFirstBySG(DIRId& sgID) {
    return listByIdByName(sgID, "listFirstBySG", "DIRId & sgID", "BV_TO_UpdateSG");
}

ZQRC BusinessView::listFirstSourceDR(DIRId& drID) {
    return listByIdByName(drID, "listFirstSourceDR", "DIRId & drID", "BV_TO_Input_DR");
}

ZQRC BusinessView::listFirstSourceIR(DIRId& irID) {
    return listByIdByName(irID, "listFirstSourceIR", "DIRId & irID", "BV_TO_SourceIR");
}
