#include "groupsubjectrules.h"

#include <memory>

#include "BusinessView.h"
#include "DataResource.h"
#include "Euit_List.h"
#include "Process.h"
#include "ProgFunc.h"
#include "SecurityGroup.h"
#include "Subject.h"
#include "UDPGrouping.h"
#include "ZQ_Obj.h"
#include "parmtable.h"
#include "relatetolerant.h"
#include "rulefailures.h"
#include "storerule.h"
#include "tagescapes.h"

namespace {

constexpr ParmRow<UDPGrouping> kGroupParms[] = {
    nameRow<UDPGrouping>(),
    shortDescriptionRow<UDPGrouping>(),
    longDescriptionRow<UDPGrouping>(),
    contactRow<UDPGrouping>(),
    {.name = "PGRTYPE",
     .form = ValueForm::Number,
     .apply = [](UDPGrouping& g, const TagValue& v) { return g.setGroupType(static_cast<gType>(valueNumber(v))); }},
};

constexpr ParmRow<Subject> kSubjectParms[] = {
    nameRow<Subject>(),
    shortDescriptionRow<Subject>(),
    longDescriptionRow<Subject>(),
    contactRow<Subject>(),
};

// A new process of the subject, with a default name and the subject's
// security groups. The object index keeps it for the rest of the run, from
// the start: the subject's relation collection points to it.
Process* newSubjectProcess(Subject& subject) {
    Process* process = Euit_List::instance().keep(std::make_unique<Process>());
    ZQRC rc;
    ZQSTRING name = process->getDefaultName(rc, 1, 0);
    throwIfFailed(rc);
    (void)process->setName(unquote_parens(name));  // a default name fits
    throwIfFailed(process->create(1));
    throwIfFailed(subject.addProcess(process));
    SecurityGroup group;
    DIRId subjectId = subject.getDIRId();
    for (rc = group.listFirstBySubject(subjectId); rc == 0; rc = group.listNext())
        throwIfFailed(process->addSecurityGroup(&group));
    throwUnlessEnd(rc);
    return process;
}

// The step's own process, else the subject's of this run, else a new one.
// The step's process is read into an object of the index's own: the one
// that the step's relation holds goes when that relation is read again.
Process* processForStep(Subject& subject, BusinessView& step, ZQ_Obj& target) {
    ZQRC rc;
    Process* own = step.getProcess(rc);
    throwUnlessEnd(rc);
    if (own != nullptr) {
        Process* kept = Euit_List::instance().keep(std::make_unique<Process>());
        DIRId id = own->getDIRId();
        throwIfFailed(kept->retrieveId(id));
        return kept;
    }
    if (target.related != nullptr) return static_cast<Process*>(target.related);
    return newSubjectProcess(subject);
}

// Adds every table of a listing to the process; listFirst opens it on
// tables, which is its own cursor.
template <class OpenList>
void addListedTables(Process& process, OpenList listFirst) {
    DataResource tables;
    ZQRC rc;
    for (rc = listFirst(tables); rc == 0; rc = tables.listNext()) {
        rc = process.addDataResource(&tables);
        if (rc != 0) break;
    }
    throwUnlessEnd(rc);
}

// The step's target table, source tables and the tables its program
// manages, with their cascade.
void addStepTables(Process& process, BusinessView& step) {
    ZQRC rc;
    DataResource* target = step.getTargetResource(rc);
    if (rc == 0 && target != nullptr) rc = process.addDataResource(target);
    throwUnlessEnd(rc);
    DIRId stepId = step.getDIRId();
    addListedTables(process, [&](DataResource& t) { return t.listFirstByBVSourceTables(&step); });
    addListedTables(process, [&](DataResource& t) { return t.listFirstUDPManaged(stepId); });
    addListedTables(process, [&](DataResource& t) { return t.listFirstUDPManagedCascade(stepId); });
}

void placeStep(Subject& subject, ZQ_Obj& target) {
    auto& step = static_cast<BusinessView&>(*target.this_obj);
    Process* process = processForStep(subject, step, target);
    target.setRelated(process);
    throwIfFailed(relateTolerant([&] { return process->addBusinessView(&step); }));
    addStepTables(*process, step);
}

// The group joins the subject and, once the subject has a process, the
// process, which may hold it already: a new process takes the subject's
// groups as the control database holds them.
void admitGroup(Subject& subject, ZQ_Obj& target) {
    auto* group = static_cast<SecurityGroup*>(target.this_obj);
    throwIfFailed(relateTolerant([&] { return subject.addSecurityGroup(group); }));
    auto* process = static_cast<Process*>(target.related);
    if (process != nullptr) throwIfFailed(relateTolerant([&] { return process->addSecurityGroup(group); }));
}

}  // namespace

void UDPGroup_set(ZQ_Obj*, DIRBase*& this_obj, const Euit_Parm& curr_parm) {
    applyParm<UDPGrouping>(kGroupParms, *this_obj, curr_parm);
}

ZQRC UDPGroup_store(ZQ_Obj*, DIRBase*& this_obj, int isNew) { return createOrUpdate<UDPGrouping>(this_obj, isNew); }

void UDPGroup_addRel(DIRBase*& this_obj, ZQ_Obj* target) {
    auto& group = static_cast<UDPGrouping&>(*this_obj);
    if (target->objType != DIRBase::ProgFuncType)
        unhandledTarget("UDPGroup_addRel", DIRBase::UDPGroupingType, target->objType);
    auto* program = static_cast<ProgFunc*>(target->this_obj);
    throwIfFailed(relateTolerant([&] { return program->setUDPGrouping(&group); }));
    if (group.getJQZDefined() == 0 || program->getJQZDefined() != 0) return;
    // The program was stored with its own tag set: its row takes the flag now.
    (void)program->setJQZDefined(1);  // in memory only; always succeeds
    throwIfFailed(program->update());
}

void Subject_set(ZQ_Obj*, DIRBase*& this_obj, const Euit_Parm& curr_parm) {
    applyParm<Subject>(kSubjectParms, *this_obj, curr_parm);
}

ZQRC Subject_store(ZQ_Obj*, DIRBase*& this_obj, int isNew) { return createOrUpdate<Subject>(this_obj, isNew); }

void Subject_addRel(DIRBase*& this_obj, ZQ_Obj* target) {
    auto& subject = static_cast<Subject&>(*this_obj);
    switch (target->objType) {
        case DIRBase::BusinessViewType: placeStep(subject, *target); break;
        case DIRBase::SecurityGroupType: admitGroup(subject, *target); break;
        case DIRBase::ProcessType: {
            auto* process = static_cast<Process*>(target->this_obj);
            throwIfFailed(relateTolerant([&] { return subject.addProcess(process); }));
            break;
        }
        default: unhandledTarget("Subject_addRel", DIRBase::SubjectType, target->objType);
    }
}
