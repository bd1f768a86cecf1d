/*
 * Turns the parameters and relations of a process in the tag file into calls on Process.
 * Process_set routes each parameter: the two side-file parameters are handled apart, the others go
 * through one table, or two when the process is new in this run. Process_addRel chooses by the
 * target's class, while the five cascade rules share one template and differ only in target class
 * and insert method.
 */
#include "processrules.h"

#include "BVSchedule.h"
#include "BusinessView.h"
#include "DataResource.h"
#include "Euit_List.h"
#include "Process.h"
#include "SecurityGroup.h"
#include "ZQ_Obj.h"
#include "parmtable.h"
#include "relatetolerant.h"
#include "rulefailures.h"
#include "sidevalues.h"
#include "storerule.h"

namespace {

// The schedule flag's row ignores the setter's result, so a failure there does not stop the
// import; the other rows throw theirs.
constexpr ParmRow<Process> kProcessParms[] = {
    nameRow<Process>(),
    shortDescriptionRow<Process>(),
    longDescriptionRow<Process>(),
    flagRow<&Process::setScheduleActivated>("SCHACTVD", true),
    contactRow<Process>(),
    numberRow<&Process::setProcessType>("PRCTYPE"),
};

// What only a process new in this run takes ("RZTSQLEN" and "RZTSQL" are
// taken apart).
constexpr ParmRow<Process> kNewProcessParms[] = {
    {.name = "GUIPOSNS",
     .form = ValueForm::Text,
     .apply = [](Process& p, const TagValue& v) {
         p.setGUIPositions(valueText(v));
         return ZQRC();
     },
     .onlyWhenGiven = true},
};

// "RZTSQL": the graphics data from the side file its value names.
void readGraphicsData(const ZQ_Obj& import_obj, Process& process, const Euit_Parm& parm) {
    // When no bytes come back, the process's graphics data is left as it is.
    const std::optional<std::vector<std::byte>> bytes = readSideValue(import_obj, parm, "Process_set");
    if (bytes) throwIfFailed(process.setGraphicsData(static_cast<long>(bytes->size()), bytes->data()));
}

// The new process's positions name steps and tables: the run's end
// translates them.
void markTranslatable(const ZQ_Obj& import_obj) {
    // The entry is found by class and key list; if the index has none, nothing is marked.
    if (Euit_List::Entry* entry = Euit_List::instance().find(DIRBase::ProcessType, import_obj.keyList))
        entry->translateFlag = 1;
}

Process& processOf(DIRBase*& this_obj) { return static_cast<Process&>(*this_obj); }

// C and targetType must name the same class, since the cast relies on the comparison before it.
// Insert is a pointer to a Process method that takes a C*.
template <class C, class Insert>
void cascade(DIRBase*& this_obj, const ZQ_Obj& target, DIRBase::objectType targetType, Insert insert) {
    if (target.objType != targetType) return;
    Process& process = processOf(this_obj);
    auto* to = static_cast<C*>(target.this_obj);
    throwIfFailed(relateTolerant([&] { return (process.*insert)(to); }));
}

}  // namespace

void Process_set(ZQ_Obj* import_obj, DIRBase*& this_obj, const Euit_Parm& curr_parm) {
    Process& process = processOf(this_obj);
    // Newness comes from the object's state in the index, because a set rule gets no isNew
    // argument as the store rule does.
    const bool isNew = import_obj->indexState == Euit_List::New;
    // This runs again for each parameter of a new process; repeating it only sets the same flag to
    // 1.
    if (isNew) markTranslatable(*import_obj);
    const ZQSTRING& name = curr_parm.name();
    if (name == ZQSTRING("RZTSQLEN")) {
        // The length has to be kept on the import object before "RZTSQL" arrives, as that
        // parameter's value only names the file.
        if (isNew) keepSideLength(*import_obj, curr_parm);
        return;
    }
    if (name == ZQSTRING("RZTSQL")) {
        if (isNew) readGraphicsData(*import_obj, process, curr_parm);
        return;
    }
    // A name has a row in at most one of the two tables, so running both calls at most one setter.
    // For an existing process "GUIPOSNS" reaches only the second table, finds no row and is
    // ignored.
    if (isNew) applyParm<Process>(kNewProcessParms, process, curr_parm);
    applyParm<Process>(kProcessParms, process, curr_parm);
}

ZQRC Process_store(ZQ_Obj*, DIRBase*& this_obj, int isNew) { return createOrUpdate<Process>(this_obj, isNew); }

void Process_addRel(DIRBase*& this_obj, ZQ_Obj* target) {
    Process& process = processOf(this_obj);
    switch (target->objType) {
        case DIRBase::BusinessViewType: {
            auto* step = static_cast<BusinessView*>(target->this_obj);
            throwIfFailed(relateTolerant([&] { return process.addBusinessView(step); }));
            break;
        }
        case DIRBase::BVScheduleType:
            // No tolerance here: the schedule is created, not merely related, so a duplicate is
            // thrown like any other failure.
            throwIfFailed(process.createBVSchedule(static_cast<BVSchedule*>(target->this_obj)));
            break;
        case DIRBase::DataResourceType: {
            auto* table = static_cast<DataResource*>(target->this_obj);
            throwIfFailed(relateTolerant([&] { return process.addDataResource(table); }));
            break;
        }
        case DIRBase::SecurityGroupType: {
            auto* group = static_cast<SecurityGroup*>(target->this_obj);
            throwIfFailed(relateTolerant([&] { return process.addSecurityGroup(group); }));
            break;
        }
        default: unhandledTarget("Process_addRel", DIRBase::ProcessType, target->objType);
    }
}

// With a step as target the cascade is inserted; with a table as target, for example, cascade
// returns without a relation or a failure.
void PRpostbv_add(DIRBase*& this_obj, ZQ_Obj* target) {
    cascade<BusinessView>(this_obj, *target, DIRBase::BusinessViewType, &Process::insertPostCascadeToBV);
}

void PRfailbv_add(DIRBase*& this_obj, ZQ_Obj* target) {
    cascade<BusinessView>(this_obj, *target, DIRBase::BusinessViewType, &Process::insertPostCascadeToBVFail);
}

void PRpostpr_add(DIRBase*& this_obj, ZQ_Obj* target) {
    cascade<Process>(this_obj, *target, DIRBase::ProcessType, &Process::insertPostCascadeToPR);
}

void PRfailpr_add(DIRBase*& this_obj, ZQ_Obj* target) {
    cascade<Process>(this_obj, *target, DIRBase::ProcessType, &Process::insertPostCascadeToPRFail);
}

void PRuconpr_add(DIRBase*& this_obj, ZQ_Obj* target) {
    cascade<Process>(this_obj, *target, DIRBase::ProcessType, &Process::insertPostCascadeToPRUnconditional);
}
