#include "exportcascades.h"

#include <cstddef>

#include "BusinessView.h"
#include "NameNType.h"
#include "Process.h"
#include "Tag_ExpList.h"
#include "exportparms.h"
#include "exportprocesses.h"
#include "exportsteps.h"
#include "tagframes.h"

namespace {

constexpr int kStep = DIRBase::BusinessViewType, kProcess = DIRBase::ProcessType;

void export_owner_rel(Tag_File& file, int ownerType, const Euit_ParmList& ownerKeys, int relType) {
    const TagObject owner{ownerType, key_text(ownerKeys, "NAME")};
    export_relation_object(file, owner, relType, ownerKeys);
    export_relation(file, ownerType, ownerKeys, relType, ownerKeys, true);
}

// The records of one kind: the first half once, before the first target.
class CascadeRecords {
public:
    CascadeRecords(Tag_File& file, int ownerType, const Euit_ParmList& ownerKeys, int relType)
        : file_(file), ownerType_(ownerType), ownerKeys_(ownerKeys), relType_(relType) {}

    void to(DIRBase& target) {
        if (!opened_) export_owner_rel(file_, ownerType_, ownerKeys_, relType_);
        opened_ = true;
        export_relation_to(file_, relType_, ownerKeys_, target, true);
    }

private:
    Tag_File& file_;
    const int ownerType_;
    const Euit_ParmList& ownerKeys_;
    const int relType_;
    bool opened_ = false;
};

bool recorded(DIRBase& target, const ExportOptions& options) {
    return options.cascrel || Tag_ExpList::getList().qmdInList(&target) != 0;
}

// --- processes ---------------------------------------------------------------------------

using ProcessList = ZQRC (Process::*)(Process*);

struct ProcessCascade {
    ProcessList first;
    int relType;
};

constexpr ProcessCascade kProcessCascades[] = {
    {&Process::listFirstByPostCascadeGUI, NameNType2::PRPOSTPR},
    {&Process::listFirstByPostCascadeFailGUI, NameNType2::PRFAILPR},
    {&Process::listFirstByPostCascadeUnconditionalGUI, NameNType2::PRUCONPR},
};

template <class Visit>
void walkTargets(Process& process, ProcessList first, Visit visit) {
    Process target;
    walk_listing([&] { return (target.*first)(&process); }, [&] { return target.listNext(); },
                 [&] { visit(target); });
}

// --- steps -------------------------------------------------------------------------------

using StepList = RelationCollection<BusinessView>* (BusinessView::*)();

struct StepCascade {
    StepList targets;
    int relType;
};

constexpr StepCascade kStepCascades[] = {
    {&BusinessView::getPostCascadeToBVList, NameNType2::BVPOSTBV},
    {&BusinessView::getPostCascadeToBVListFail, NameNType2::BVFAILBV},
};

// The target's process; null, with a warning the first time, for a step of
// no process: the importing control database could not take it.
Process* processOf(Tag_File& file, BusinessView& step, BusinessView& target, bool warn) {
    ZQRC rc;
    Process* process = related_or_none(target.getProcess(rc), rc);
    if (process == nullptr && warn)
        export_warning(file, "skipping the cascade from the " + describe(step, step.getName()) + " to the " +
                                 describe(target, target.getName()) + ": it belongs to no process");
    return process;
}

template <class Visit>
void walkTargets(Tag_File& file, BusinessView& step, StepList targets, Visit visit) {
    walk_related(file, *(step.*targets)(), {kStep, step.getName()}, visit);
}

// The listed entry that a walk has just passed, read back by its id.
template <class T>
void readBack(const Tag_ExpList& list, int idx, T& object) {
    DIRId id = list.at(static_cast<std::size_t>(idx - 1)).getId();
    throwIfFailed(object.retrieveId(id));
}

}  // namespace

void export_BVRel(Tag_File& file, const Euit_ParmList& stepKeys, int relType) {
    export_owner_rel(file, kStep, stepKeys, relType);
}

void export_ProcessRel(Tag_File& file, const Euit_ParmList& processKeys, int relType) {
    export_owner_rel(file, kProcess, processKeys, relType);
}

ZQRC export_Process_cascades(Tag_File& file, Process& process, const ExportOptions& options) {
    Tag_ExpList& list = Tag_ExpList::getList();
    if (list.isCascadeDone(&process) != 0) return ZQRC();
    Euit_ParmList processKeys;
    Tag_ExpList::getKeys(&process, processKeys);
    if (options.cascades) {
        for (const ProcessCascade& kind : kProcessCascades)
            walkTargets(process, kind.first,
                        [&](Process& target) { throwIfFailed(export_Process(file, target, options)); });
    }
    for (const ProcessCascade& kind : kProcessCascades) {
        CascadeRecords records(file, kProcess, processKeys, kind.relType);
        walkTargets(process, kind.first, [&](Process& target) {
            if (recorded(target, options)) records.to(target);
        });
        file.write_chkpid();
    }
    list.setCascadeDone(&process);
    return ZQRC();
}

ZQRC export_BV_cascades(Tag_File& file, BusinessView& step, const ExportOptions& options) {
    Tag_ExpList& list = Tag_ExpList::getList();
    if (list.isCascadeDone(&step) != 0) return ZQRC();
    Euit_ParmList stepKeys;
    Tag_ExpList::getKeys(&step, stepKeys);
    for (const StepCascade& kind : kStepCascades) {
        walkTargets(file, step, kind.targets, [&](BusinessView& target) {
            Process* process = processOf(file, step, target, true);
            if (process == nullptr) return;
            if (options.cascades || process->getProcessType() == Process::BuiltInSecond)
                throwIfFailed(export_BV(file, target, false, options));
        });
    }
    for (const StepCascade& kind : kStepCascades) {
        CascadeRecords records(file, kStep, stepKeys, kind.relType);
        walkTargets(file, step, kind.targets, [&](BusinessView& target) {
            if (processOf(file, step, target, false) != nullptr && recorded(target, options)) records.to(target);
        });
        file.write_chkpid();
    }
    list.setCascadeDone(&step);
    return ZQRC();
}

ZQRC export_all_cascades(Tag_File& file, const ExportOptions& options) {
    Tag_ExpList& list = Tag_ExpList::getList();
    Euit_ParmList keys;
    for (int idx = 0;;) {
        list.getNextProcess(idx, keys);
        if (idx == -1) break;
        Process process;
        readBack(list, idx, process);
        throwIfFailed(export_Process_cascades(file, process, options));
    }
    for (int idx = 0;;) {
        list.getNextBV(idx, keys);
        if (idx == -1) break;
        BusinessView step;
        readBack(list, idx, step);
        throwIfFailed(export_BV_cascades(file, step, options));
    }
    return ZQRC();
}
