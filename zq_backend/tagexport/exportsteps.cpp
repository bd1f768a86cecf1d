/*
 * Turns one step into tag-file records in three phases: exportNeeds writes the definitions the
 * step refers to, exportObject its own lines and statement, and exportRelations the records that
 * tie the two together. export_BV settles first whether the step is to be written at all, then
 * runs the phases in that order. The key list that addElem fills there is what the relation
 * records carry. A relation that is merely absent comes back as a null pointer and leaves out its
 * records, whereas other failures mostly travel as a thrown ZQRC.
 */
#include "exportsteps.h"

#include <cstddef>
#include <span>

#include "AgentSite.h"
#include "BusinessView.h"
#include "DataResource.h"
#include "InformationResource.h"
#include "NameNType.h"
#include "Process.h"
#include "SecurityGroup.h"
#include "Tag_ExpList.h"
#include "exportparms.h"
#include "exportprocesses.h"
#include "exportschedules.h"
#include "exportsecurity.h"
#include "exportsource.h"
#include "exportstepparts.h"
#include "exporttables.h"
#include "qmdfailure.h"
#include "tagframes.h"

namespace {

using BV = BusinessView;

constexpr int kStep = DIRBase::BusinessViewType, kProcess = DIRBase::ProcessType;

// What a step's lines are made of: the step and the run's options.
struct StepLines {
    BV& step;
    // Carried for HASSCHED, the one line whose presence depends on the run's switches as well as
    // on the step.
    const ExportOptions& options;
};

// A text of the step that must be read: a failed read is thrown.
template <ZQSTRING (BV::*text)(ZQRC&)>
ZQSTRING storedText(StepLines& l) {
    // The getter is a template argument, so each instantiation is a plain function that fits a
    // value slot of the constant table without a capture.
    ZQRC rc;
    ZQSTRING value = (l.step.*text)(rc);
    throwIfFailed(rc);
    return value;
}

// The retry settings: the step's own, else the configured one; a row that
// cannot be read is left out.
template <long (BV::*get)(ZQRC&)>
bool readable(StepLines& l) {
    // The value itself is dropped, since only the code decides whether the line is written;
    // retrySetting reads the value again.
    ZQRC rc;
    (void)(l.step.*get)(rc);
    return rc == 0;
}
template <long (BV::*get)(ZQRC&)>
ZQSTRING retrySetting(StepLines& l) {
    // The code is not looked at here: kStepParms pairs each retrySetting with readable on the same
    // getter, and a new line using it needs that pairing too.
    ZQRC rc;
    return tag_decimal((l.step.*get)(rc));
}

bool hasGroupByClause(StepLines& l) {
    ZQRC rc;
    const ZQSTRING clause = l.step.getGroupByClause(rc);
    return rc == 0 && !clause.empty();
}

// The RZTSAVU object's lines in file order, up to the statement's. The
// GROUP BY clause is read back as a long text: it is written as one, its
// parentheses encoded, so that "substr(a,1,2)" is not read as a parameter.
constexpr ExportParm<StepLines> kStepParms[] = {
    {u"NAME", [](StepLines& l) { return l.step.getName(); }, ValueForm::LongText},
    {u"SHRTDESC", [](StepLines& l) { return descriptionOf(l.step); }, ValueForm::LongText, Written::IfNotEmpty},
    {u"LONGDESC", [](StepLines& l) { return longDescriptionOf(l.step); }, ValueForm::LongText, Written::IfNotEmpty},
    {u"RZTCMPOS", [](StepLines& l) { return tag_inverse_flag(l.step.isAtomic() != 0); }, ValueForm::Raw},
    {u"RZTRQSCH", [](StepLines& l) { return yesNo(l.step.getByRequestSchedule()); }, ValueForm::Flag},
    {u"RZTCONTA", [](StepLines& l) { return l.step.getContact(); }, ValueForm::Text, Written::IfNotEmpty},
    {u"UGUSTFLG", [](StepLines& l) { return yesNo(l.step.getUserGenUpdateStmt()); }, ValueForm::Flag},
    {.name = u"UPDTSTMT",
     .value = storedText<&BV::getUpdateStmt>,
     .form = ValueForm::LongText,
     .present = [](StepLines& l) { return l.step.getUserGenUpdateStmt() != 0; }},
    {u"DEPDFLAG", [](StepLines& l) { return yesNo(l.step.getDependencyFlag()); }, ValueForm::Flag},
    {.name = u"RZTRTRYI",
     .value = retrySetting<&BV::getRetryInterval>,
     .form = ValueForm::Number,
     .present = readable<&BV::getRetryInterval>},
    {.name = u"RZTRTRYC",
     .value = retrySetting<&BV::getRetryCount>,
     .form = ValueForm::Number,
     .present = readable<&BV::getRetryCount>},
    {u"RZTSELGN", [](StepLines& l) { return yesNo(l.step.getAutoGenSelectStmt()); }, ValueForm::Flag},
    {.name = u"RZTSELST",
     .value = storedText<&BV::getSelectStmt>,
     .form = ValueForm::LongText,
     .present = [](StepLines& l) { return l.step.getAutoGenSelectStmt() == 0; }},
    {u"RZTEXPOP", [](StepLines& l) { return yesNo(l.step.getExternallyPopulated()); }, ValueForm::Flag},
    {u"RZTBVTYP", [](StepLines& l) { return tag_decimal(l.step.getBVType()); }, ValueForm::Number},
    {u"RZTSQLW", [](StepLines& l) { return tag_decimal(l.step.getSQLWarningBehavior()); }, ValueForm::Number},
    {u"RZTDIST", [](StepLines& l) { return yesNo(l.step.getSelectDistinct()); }, ValueForm::Flag},
    {u"RZTGROUP", [](StepLines& l) { return yesNo(l.step.getGroupBy()); }, ValueForm::Flag},
    {.name = u"RZTGBCLS",
     .value = [](StepLines& l) {
         ZQRC rc;
         return l.step.getGroupByClause(rc);
     },
     .form = ValueForm::LongText,
     .present = hasGroupByClause},
    {u"RZTAVING", [](StepLines& l) { return yesNo(l.step.getHaving()); }, ValueForm::Flag},
    {u"RZTRQDAT", [](StepLines& l) { return tag_decimal(l.step.getDataNotPresentBehavior()); }, ValueForm::Number},
    {u"RZTCOMIT", [](StepLines& l) { return yesNo(l.step.getCommitDelete()); }, ValueForm::Flag},
    {u"RZTCROWS", [](StepLines& l) { return tag_decimal(l.step.getCommitRowCount()); }, ValueForm::Number},
    {.name = u"HASSCHED",
     .value = [](StepLines&) { return tag_flag(true); },
     .form = ValueForm::Raw,
     .present = [](StepLines& l) { return l.step.hasSchedules() != 0 && l.options.schedules; }},
    {u"MULTDRFL", [](StepLines& l) { return yesNo(l.step.hasMultiDRLink()); }, ValueForm::Flag},
    {u"RZTSQLFR", storedText<&BV::getFromPartOfSelect>, ValueForm::LongText, Written::IfNotEmpty},
};

// The step's warehouse target and source; null for none (3713, and for a
// source 3714 or 3142), any other failure thrown.
InformationResource* targetOf(BV& step) {
    ZQRC rc;
    InformationResource* target = step.getTargetIR(rc);
    // Having no target arrives as a nonzero code as well, so it has to be singled out before
    // throwIfFailed would turn it into an exception.
    if (rc == qmd::kNoTargetSource) return nullptr;
    throwIfFailed(rc);
    return target;
}

InformationResource* sourceOf(BV& step) {
    ZQRC rc;
    InformationResource* source = step.getSourceIR(rc);
    // Wider than the test in targetOf: a source whose row is not found also counts as none, and
    // the step is then written without a BVSRCIR record.
    if (rc == qmd::kNoSourceSource || DIRBase::isNotFound(rc)) return nullptr;
    throwIfFailed(rc);
    return source;
}

// Null when there is no output table, so callers test the pointer before use.
DataResource* outputOf(BV& step) {
    ZQRC rc;
    return related_or_none(step.getOutputDataResource(rc), rc);
}

AgentSite* siteOf(BV& step) {
    ZQRC rc;
    return related_or_none(step.getAgentSite(rc), rc);
}

// A single DataResource serves as the cursor, so visit gets the same object for each row. A
// visitor must finish with it before returning and must not keep its address, as it is gone when
// the walk ends.
template <class Visit>
void walkHiddenTables(BV& step, Visit visit) {
    DataResource table;
    walk_listing([&] { return table.listFirstHiddenBV(&step); }, [&] { return table.listNext(); },
                 [&] { visit(table); });
}

// Uses one cursor object in the same way as walkHiddenTables. It runs twice for a step:
// exportNeeds writes the groups themselves, exportRelations the records to them.
template <class Visit>
void walkNotifiedGroups(BV& step, Visit visit) {
    SecurityGroup group;
    walk_listing([&] { return group.listFirstByNotificationBV(&step); }, [&] { return group.listNext(); },
                 [&] { visit(group); });
}

// What the step needs, each exported unless it was before.
void exportNeeds(Tag_File& file, BV& step, const TagObject& self, const ExportOptions& options) {
    // Each child goes through the whole of export_BV with forProcess false, so it brings its own
    // process and needs along. The step itself is already listed by now, which ends the recursion
    // when steps read from each other: if A reads a table of B and B one of A, the walk for B
    // finds A listed and returns at once.
    if (options.bvs) {
        BV child;
        walk_listing([&] { return child.listFirstChildBV(&step); }, [&] { return child.listNext(); },
                     [&] { throwIfFailed(export_BV(file, child, false, options)); });
    }
    if (InformationResource* target = targetOf(step)) throwIfFailed(export_InfoRes(file, *target));
    if (InformationResource* source = sourceOf(step)) throwIfFailed(export_InfoRes(file, *source));
    if (DataResource* output = outputOf(step)) throwIfFailed(export_DataRes(file, *output));
    walk_related(file, *step.getInputDataResourceList(), self, [&](DataResource& table) {
        // Only input tables are subject to the switch; output, program-managed and hidden tables
        // are written regardless. With the switch on, the short circuit also spares the read of
        // the table's source.
        if (options.sources || table_in_warehouse(table)) throwIfFailed(export_DataRes(file, table));
    });
    walk_related(file, *step.getUDPManagedOutputDRList(), self,
                 [&](DataResource& table) { throwIfFailed(export_DataRes(file, table)); });
    walkHiddenTables(step, [&](DataResource& table) { throwIfFailed(export_DataRes(file, table)); });
    if (AgentSite* site = siteOf(step)) throwIfFailed(export_AgentSite(file, *site));
    walkNotifiedGroups(step, [&](SecurityGroup& group) { throwIfFailed(export_SCG_root(file, group)); });
    export_step_program(file, step);
}

// The step's statement, as stored, into the next side file.
void exportStatement(Tag_File& file, BV& step, const TagObject& self) {
    ZQRC rc;
    const long length = step.getBLOBDATALength(rc);
    // Checked before the next read, which reuses rc and could otherwise hide this failure.
    throwIfFailed(rc);
    const unsigned char* bytes = step.getBLOBDATA(rc);
    throwIfFailed(rc);
    // Without bytes the step gets neither RZTSQLEN nor RZTSQL and no side file is asked for. The
    // test also keeps a negative length from becoming a huge size_t in the cast below.
    if (bytes == nullptr || length <= 0) return;
    export_side_data(file, self, "export_BV", std::as_bytes(std::span(bytes, static_cast<std::size_t>(length))),
                     u"RZTSQLEN", u"RZTSQL");
}

void exportObject(Tag_File& file, BV& step, const TagObject& self, const ExportOptions& options) {
    StepLines lines{step, options};
    export_objHeader(file, kStep);
    export_parms<StepLines>(file, kStepParms, lines, self);
    // Still inside the object: the two statement lines follow those of kStepParms, so this has to
    // run before the footer.
    exportStatement(file, step, self);
    export_objFooter(file, kStep);
}

// The records of a relation that passes through a relation object of its
// kind: the step to the object, the object to the target.
class StepRecords {
public:
    StepRecords(Tag_File& file, const TagObject& self, const Euit_ParmList& stepKeys)
        : file_(file), self_(self), stepKeys_(stepKeys) {}

    // Writes the relation object and then the step's record to it. The object has no keys of its
    // own but borrows the step's, so both ends of the record carry stepKeys_ and only the kinds
    // tell them apart. isContain false gives a LINK record.
    void toObject(int kind, bool isContain) const {
        export_relation_object(file_, self_, kind, stepKeys_);
        export_relation(file_, kStep, stepKeys_, kind, stepKeys_, isContain);
    }
    // The second half of a relation, from the relation object to the target. For kinds that have
    // an object, toObject must have run first.
    void fromObject(int kind, DIRBase& target, bool isContain) const {
        export_relation_to(file_, kind, stepKeys_, target, isContain);
    }
    // BVTARIR and BVSRCIR have no object of their own.
    void toSource(int kind, InformationResource& source) const {
        export_relation(file_, kStep, stepKeys_, kind, stepKeys_, true);
        fromObject(kind, source, true);
    }
    // Writes a relation object for each call, so two input tables give two BVINPTBL objects, each
    // followed by its own pair of records. Hidden tables and notified groups share one object
    // instead and therefore do not come through here.
    void toTable(int kind, DataResource& table) const {
        toObject(kind, true);
        fromObject(kind, table, true);
    }

private:
    // References, not copies: an instance must not outlive the exportRelations call whose
    // arguments it holds.
    Tag_File& file_;
    const TagObject& self_;
    const Euit_ParmList& stepKeys_;
};

void exportRelations(Tag_File& file, BV& step, const TagObject& self, const Euit_ParmList& stepKeys,
                     const ExportOptions& options) {
    ZQRC rc;
    Process* process = related_or_none(step.getProcess(rc), rc);
    // export_BV goes on only for a step that has a process; the process is read afresh here
    // because its keys are needed for the owner's end of the record.
    if (process != nullptr) {
        Euit_ParmList processKeys;
        Tag_ExpList::getKeys(process, processKeys);
        export_relation(file, kProcess, processKeys, kStep, stepKeys, true);
    }
    const StepRecords records(file, self, stepKeys);
    if (InformationResource* target = targetOf(step)) records.toSource(NameNType2::BVTARIR, *target);
    if (InformationResource* source = sourceOf(step)) records.toSource(NameNType2::BVSRCIR, *source);
    if (DataResource* output = outputOf(step)) records.toTable(NameNType2::BVOUTTBL, *output);
    walk_related(file, *step.getInputDataResourceList(), self,
                 [&](DataResource& table) { records.toTable(NameNType2::BVINPTBL, table); });
    walk_related(file, *step.getUDPManagedOutputDRList(), self,
                 [&](DataResource& table) { records.toTable(NameNType2::BVUDPOUT, table); });
    // Set once the shared relation object is out. Three hidden tables give one object, one record
    // to it and three records from it; a step without hidden tables gets no object at all.
    bool hidden = false;
    walkHiddenTables(step, [&](DataResource& table) {
        if (!hidden) records.toObject(NameNType2::BVHIDTBL, true);
        hidden = true;
        records.fromObject(NameNType2::BVHIDTBL, table, true);
    });
    export_step_parts(file, step, stepKeys);
    // The site is tied straight to the step, with no relation object between them; false makes it
    // a LINK record.
    if (AgentSite* site = siteOf(step)) export_relation_to(file, kStep, stepKeys, *site, false);
    // Notifications hang on the same switch as schedules, so nothing below is written when it is
    // off, although exportNeeds has written the groups themselves.
    if (!options.schedules) return;
    export_schedules(file, step, stepKeys);
    bool notifies = false;
    walkNotifiedGroups(step, [&](SecurityGroup& group) {
        if (!notifies) records.toObject(NameNType2::BVNTFYSG, false);
        notifies = true;
        records.fromObject(NameNType2::BVNTFYSG, group, false);
    });
}

}  // namespace

ZQRC export_BV(Tag_File& file, BusinessView& step, bool forProcess, const ExportOptions& options) {
    Tag_ExpList& list = Tag_ExpList::getList();
    // An early way out for a listed step, before its process is read or exported.
    if (list.qmdInList(&step) != 0) return ZQRC();
    const TagObject self{kStep, step.getName()};
    ZQRC rc;
    Process* process = related_or_none(step.getProcess(rc), rc);
    if (process == nullptr) {
        // The importing control database would take a step of no process
        // only by a relation from one.
        export_warning(file, "skipping the " + describe(step, self.name) + ": it belongs to no process");
        // Reports success so that the run goes on. The step has not been listed, so another call
        // for it comes back here and warns again.
        return ZQRC();
    }
    if (!forProcess) throwIfFailed(export_Process(file, *process, options));
    Euit_ParmList stepKeys;
    // Fills stepKeys and lists the step; nonzero means it was listed meanwhile, as when
    // export_Process above has just written it. Listing has to come before exportNeeds, because a
    // child step may lead back to this one.
    if (list.addElem(&step, stepKeys) != 0) return ZQRC();
    // Needs such as tables and child steps end with checkpoints of their own, so they are finished
    // before the step's object is opened.
    exportNeeds(file, step, self, options);
    exportObject(file, step, self, options);
    exportRelations(file, step, self, stepKeys, options);
    file.write_chkpid();
    return ZQRC();
}
