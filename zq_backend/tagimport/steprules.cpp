#include "steprules.h"

#include <memory>

#include "AgentSite.h"
#include "AggreFunc.h"
#include "AttributeLink.h"
#include "BVAlias.h"
#include "BVSchedule.h"
#include "BusinessView.h"
#include "DataResource.h"
#include "Euit_List.h"
#include "InformationResource.h"
#include "Map.h"
#include "Process.h"
#include "ProgFunc.h"
#include "SecurityGroup.h"
#include "ZQ_Obj.h"
#include "importrun.h"
#include "parmtable.h"
#include "qmdfailure.h"
#include "relatetolerant.h"
#include "rulefailures.h"
#include "sidevalues.h"
#include "tagcodes.h"

namespace {

using BV = BusinessView;

// The population type of a step whose program republishes it.
constexpr int kRepublishedStep = 12;
// The step type of an SQL update step, run by the program of bean class
// "SQLUpdStep".
constexpr long kUpdateStep = 5;

// "N" makes the step atomic, "Y" composite; any other value nothing.
ZQRC setComposition(BV& s, const TagValue& v) {
    const ZQSTRING value = valueText(v);
    if (value == ZQSTRING("N")) s.makeAtomic();
    if (value == ZQSTRING("Y")) s.makeComposite();
    return ZQRC();
}

ZQRC setPersistence(BV& s, const TagValue& v) {
    const ZQSTRING value = valueText(v);
    if (value == ZQSTRING("Y")) s.makePersistent();
    if (value == ZQSTRING("N")) s.makeTransient();
    return ZQRC();
}

// A CREATE statement of the file's replaces the generated one.
ZQRC setOwnCreateStatement(BV& s, const TagValue& v) {
    (void)s.setAutoGenCreateStmt(0);
    s.setCreateStmt(valueText(v));
    return ZQRC();
}

// An update step runs the built-in update program: its id goes to the step
// (the retrieval's failure is the row's).
ZQRC setStepType(BV& s, const TagValue& v) {
    const long type = valueNumber(v);
    s.setBVType(static_cast<std::uint32_t>(type));
    if (type != kUpdateStep) return ZQRC();
    ProgFunc program;
    if (ZQRC rc = program.retrieveByBeanClassName("SQLUpdStep"); rc != 0) return rc;
    (void)s.setProgFuncId(program.getDIRId());
    return ZQRC();
}

ZQRC setExternallyPopulated(BV& s, const TagValue& v) {
    s.setExternallyPopulated(valueFlag(v));
    return ZQRC();
}

// Only "Y" sets the flag; nothing clears it.
ZQRC setHasSchedules(BV& s, const TagValue& v) {
    return valueText(v) == ZQSTRING("Y") ? s.setHasSchedules(1) : ZQRC();
}

// The parameters of "RZTSAVU" ("RZTSQLEN" and "RZTSQL" need the import
// object and are taken apart).
constexpr ParmRow<BV> kStepParms[] = {
    nameRow<BV>(),
    shortDescriptionRow<BV>(),
    longDescriptionRow<BV>(),
    {.name = "RZTCMPOS", .form = ValueForm::Raw, .apply = setComposition},
    {.name = "RZTDRATN", .form = ValueForm::Raw, .apply = setPersistence},
    textRow<&BV::setContact>("RZTCONTA", ValueForm::Text),
    numberRow<&BV::setMaxEditions>("RZTMAXED"),
    numberRow<&BV::setRetryCount>("RZTRTRYC"),
    numberRow<&BV::setRetryInterval>("RZTRTRYI"),
    flagRow<&BV::setByRequestSchedule>("RZTRQSCH", true),
    flagRow<&BV::setUserGenUpdateStmt>("UGUSTFLG"),
    flagRow<&BV::setDependencyFlag>("DEPDFLAG"),
    longTextRow<&BV::setUpdateStmt>("UPDTSTMT"),
    flagRow<&BV::setAutoGenSelectStmt>("RZTSELGN", true),
    longTextRow<&BV::setSelectStmt>("RZTSELST"),
    flagRow<&BV::setAutoGenCreateStmt>("RZTCREGN", true),
    {.name = "RZTCRERU", .form = ValueForm::Text, .apply = setOwnCreateStatement, .onlyWhenGiven = true},
    {.name = "RZTEXPOP", .form = ValueForm::Flag, .apply = setExternallyPopulated},
    flagRow<&BV::setCreateTarTab>("RZTCRTAR", true),
    {.name = "RZTBVTYP", .form = ValueForm::Number, .apply = setStepType},
    numberRow<&BV::setSQLWarningBehavior>("RZTSQLW", ValueForm::Number, true),
    flagRow<&BV::setSelectDistinct>("RZTDIST", true),
    flagRow<&BV::setGroupBy>("RZTGROUP", true),
    longTextRow<&BV::setGroupByClause>("RZTGBCLS"),
    flagRow<&BV::setHaving>("RZTAVING", true),
    numberRow<&BV::setDataNotPresentBehavior>("RZTRQDAT", ValueForm::Number, true),
    flagRow<&BV::setGrantToPublic>("RZTGRANT", true),
    flagRow<&BV::setCommitDelete>("RZTCOMIT", true),
    numberRow<&BV::setCommitRowCount>("RZTCROWS", ValueForm::Number, true),
    {.name = "HASSCHED", .form = ValueForm::Raw, .apply = setHasSchedules},
    longTextRow<&BV::setFromPartOfSelect>("RZTSQLFR"),
    flagRow<&BV::setHasMultiDRLink>("MULTDRFL"),
};

// "RZTSQL": the statement bytes from the side file its value names.
void readStatementBytes(const ZQ_Obj& import_obj, BV& step, const Euit_Parm& parm) {
    const std::optional<std::vector<std::byte>> bytes = readSideValue(import_obj, parm, "BusinessView_set");
    if (bytes) throwIfFailed(step.setBLOBDATA(static_cast<long>(bytes->size()), bytes->data()));
}

// The step's program instance made from the program that the program's
// relation to it recorded. The instance keeps the parameters the file
// relates to it, not those of the program.
void createProgramInstance(BV& step, ZQ_Obj& target) {
    auto& instance = static_cast<AggreFunc&>(*target.this_obj);
    ZQRC rc;
    ZQLIST<ProgParm*>* kept = instance.getProgParmList(rc);
    throwUnlessEnd(rc);
    ZQLIST<ProgParm*> parameters;
    for (std::size_t i = 0; i < kept->entries(); ++i) parameters.append(kept->at(i));
    throwIfFailed(step.createBVAggreFunc(&instance, static_cast<ProgFunc*>(target.related)));
    throwIfFailed(instance.setProgParmList(&parameters));
}

// A link's own tag set stored it: the step takes that row. Creating it
// again would leave the first row behind, related to nothing.
void relateLink(BV& step, AttributeLink& link) {
    if (link.isStored() == 0) return throwIfFailed(step.createAttributeLink(&link));
    if (step.isStored() == 0)
        throwIfFailed(qmd::failure(qmd::kNotStored, tagcode::kObjModule, "BusinessView_addRel", {"BusinessView"}));
    throwIfFailed(step.getAttributeLinkList()->addDB(&link, 0));
}

// The parts that the step itself creates through its relation to them.
bool createdByStep(DIRBase::objectType type) {
    switch (type) {
        case DIRBase::BVAliasType:
        case DIRBase::BVScheduleType:
        case DIRBase::MapType:
        case DIRBase::AggreFuncType:
        case DIRBase::AttributeLinkType: return true;
        default: return false;
    }
}

// A table given as another's id: 3103 of the library is the import's 13224.
ZQRC asOnlyReferenced(ZQRC rc, const char* rule, const ZQ_Obj& target) {
    if (rc.GetCode() != qmd::kUnsetTarget) return rc;
    return tagFailure(tagcode::kOnlyReferenced, tagcode::kObjModule, rule, {target.typeText(), target.keyList.toString()});
}

// A fresh copy of the target table, read by its id; the index keeps it for
// the relations that come to point to it.
DataResource& freshTable(const ZQ_Obj& target) {
    DataResource* table = Euit_List::instance().keep(std::make_unique<DataResource>());
    DIRId id = target.this_obj->getDIRId();
    throwIfFailed(table->retrieveId(id));
    return *table;
}

// The process of the step's subject takes the table (already there is no
// failure).
void addToProcess(const ZQ_Obj& target, DataResource& table, const char* rule) {
    auto* process = static_cast<Process*>(target.related);
    if (process == nullptr) return;
    throwIfFailed(asOnlyReferenced(relateTolerant([&] { return process->addDataResource(&table); }), rule, target));
}

// The target table's settings that the step held until its table became
// known move to the table; the step keeps none of them.
void moveTargetSettings(BV& step, DataResource& table) {
    if (step.isPersistentBVOnly() != 0)
        table.makePersistent();
    else
        table.makeTransient();
    throwIfFailed(table.setMaxEditions(step.getMaxEditionsBVOnly()));
    (void)table.setAutoGenCreateStmt(step.getAutoGenCreateStmtBVOnly());
    ZQRC rc;
    const ZQSTRING create = step.getCreateStmtBVOnly(rc);
    throwIfFailed(rc);
    table.setCreateStmt(create);
    (void)table.setCreateTarTab(step.getCreateTarTabBVOnly());
    (void)table.setGrantToPublic(step.getGrantToPublicBVOnly());
    throwIfFailed(table.update(0));
    step.makeTransient();
    throwIfFailed(step.setMaxEditions(0));
    (void)step.setAutoGenCreateStmt(0);
    step.setCreateStmt(ZQSTRING());
    (void)step.setCreateTarTab(0);
    (void)step.setGrantToPublic(0);
}

BV& stepOf(DIRBase*& this_obj) { return static_cast<BV&>(*this_obj); }

template <class C>
C* targetAs(const ZQ_Obj& target) {
    return static_cast<C*>(target.this_obj);
}

}  // namespace

void BusinessView_set(ZQ_Obj* import_obj, DIRBase*& this_obj, const Euit_Parm& curr_parm) {
    BV& step = stepOf(this_obj);
    const ZQSTRING& name = curr_parm.name();
    if (name == ZQSTRING("RZTSQLEN")) return keepSideLength(*import_obj, curr_parm);
    if (name == ZQSTRING("RZTSQL")) return readStatementBytes(*import_obj, step, curr_parm);
    applyParm<BV>(kStepParms, step, curr_parm);
}

ZQRC BusinessView_store(ZQ_Obj*, DIRBase*& this_obj, int isNew) {
    BV& step = stepOf(this_obj);
    if (isNew != 0) {
        throwIfFailed(step.create(1));
        return ZQRC();
    }
    if (step.getStepType() == kRepublishedStep) throwIfFailed(step.setStatus(BV::Production));
    throwIfFailed(step.update());
    return ZQRC();
}

void BusinessView_addRel(DIRBase*& this_obj, ZQ_Obj* target) {
    BV& step = stepOf(this_obj);
    const int stateBefore = target->indexState;
    switch (target->objType) {
        case DIRBase::BVAliasType: {
            auto* alias = targetAs<BVAlias>(*target);
            // An alias named like its step would shadow the step's table.
            if (alias->getName() != step.getName()) throwIfFailed(step.createBVAlias(alias));
            break;
        }
        case DIRBase::BVScheduleType: throwIfFailed(step.createBVSchedule(targetAs<BVSchedule>(*target))); break;
        case DIRBase::InformationResourceType: {
            auto* source = targetAs<InformationResource>(*target);
            throwIfFailed(relateTolerant([&] { return step.setTargetIR(source); }));
            break;
        }
        case DIRBase::SecurityGroupType: break;
        case DIRBase::MapType: throwIfFailed(step.createMap(targetAs<Map>(*target))); break;
        case DIRBase::AgentSiteType: {
            auto* site = targetAs<AgentSite>(*target);
            throwIfFailed(relateTolerant([&] { return step.setAgentSite(site); }, Tolerated::DuplicateRowOnly));
            break;
        }
        case DIRBase::AggreFuncType: createProgramInstance(step, *target); break;
        case DIRBase::AttributeLinkType: relateLink(step, *targetAs<AttributeLink>(*target)); break;
        default: unhandledTarget("BusinessView_addRel", DIRBase::BusinessViewType, target->objType);
    }
    if (stateBefore == Euit_List::New && createdByStep(target->objType))
        Euit_List::instance().setCreatedFlag(target->objType, target->keyList);
}

void BVparent_add(DIRBase*&, ZQ_Obj*) {
    import_log("Obsolete relationship. Please ensure tag file is from the current release.");
}

void BVouttbl_add(DIRBase*& this_obj, ZQ_Obj* target) {
    if (target->objType != DIRBase::DataResourceType) return;
    BV& step = stepOf(this_obj);
    DataResource& table = freshTable(*target);
    if (target->related != nullptr) {
        addToProcess(*target, table, "BVouttbl_add");
        moveTargetSettings(step, table);
    }
    throwIfFailed(step.setTargetResource(&table));
}

void BVinptbl_add(DIRBase*& this_obj, ZQ_Obj* target) {
    if (target->objType != DIRBase::DataResourceType) return;
    BV& step = stepOf(this_obj);
    auto* table = targetAs<DataResource>(*target);
    addToProcess(*target, *table, "BVinptbl_add");
    throwIfFailed(
        asOnlyReferenced(relateTolerant([&] { return step.insertSourceResource(table); }), "BVinptbl_add", *target));
}

void BVudpout_add(DIRBase*& this_obj, ZQ_Obj* target) {
    if (target->objType != DIRBase::DataResourceType) return;
    BV& step = stepOf(this_obj);
    auto* table = targetAs<DataResource>(*target);
    DataResource stored;
    DIRId id = table->getDIRId();
    throwIfFailed(stored.retrieveId(id));
    addToProcess(*target, *table, "BVudpout_add");
    throwIfFailed(step.insertUDPManagedDR(table));
}

void BVpostbv_add(DIRBase*& this_obj, ZQ_Obj* target) {
    if (target->objType != DIRBase::BusinessViewType) return;
    throwIfFailed(stepOf(this_obj).insertPostCascadeToBV(targetAs<BV>(*target)));
}

void BVfailbv_add(DIRBase*& this_obj, ZQ_Obj* target) {
    if (target->objType != DIRBase::BusinessViewType) return;
    throwIfFailed(stepOf(this_obj).insertPostCascadeToBVFail(targetAs<BV>(*target)));
}

void BVntfysg_add(DIRBase*& this_obj, ZQ_Obj* target) {
    if (target->objType != DIRBase::SecurityGroupType) return;
    BV& step = stepOf(this_obj);
    auto* group = targetAs<SecurityGroup>(*target);
    throwIfFailed(relateTolerant([&] { return step.insertNotificationSecurityGroup(group); }));
}

void BVhidtbl_add(DIRBase*& this_obj, ZQ_Obj* target) {
    if (target->objType != DIRBase::DataResourceType) return;
    BV& step = stepOf(this_obj);
    auto* table = targetAs<DataResource>(*target);
    throwIfFailed(asOnlyReferenced(relateTolerant([&] { return step.insertHiddenDR(table); }), "BVhidtbl_add", *target));
}

void BVsrcir_add(DIRBase*& this_obj, ZQ_Obj* target) {
    if (target->objType != DIRBase::InformationResourceType) return;
    throwIfFailed(stepOf(this_obj).setSourceIR(targetAs<InformationResource>(*target)));
}

void BVtarir_add(DIRBase*& this_obj, ZQ_Obj* target) {
    if (target->objType != DIRBase::InformationResourceType) return;
    throwIfFailed(stepOf(this_obj).setTargetIR(targetAs<InformationResource>(*target)));
}
