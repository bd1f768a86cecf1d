/*
 * Writes processes and subject areas to the tag file, with the tables, steps and security groups
 * that hang on them. An exporter first enters its definition in the shared Tag_ExpList, which also
 * fills in its key list, and returns 0 at once when the entry was already there. Where an object
 * is written, it goes out ahead of the records that name it, so key lists are kept until then.
 * Failures travel as thrown ZQRC values; a returned 0 does not tell whether anything was written.
 */
#include "exportprocesses.h"

#include <cstddef>
#include <initializer_list>
#include <span>

#include "BusinessView.h"
#include "DataResource.h"
#include "InformationResource.h"
#include "NameNType.h"
#include "Process.h"
#include "SecurityGroup.h"
#include "Subject.h"
#include "Tag_ExpList.h"
#include "exportparms.h"
#include "exportschedules.h"
#include "exportsecurity.h"
#include "exportsteps.h"
#include "exporttables.h"
#include "guipositions.h"
#include "tagframes.h"

namespace {

constexpr int kProcess = DIRBase::ProcessType, kSubject = DIRBase::SubjectType;

// RZTSQLEN, RZTSQL and GUIPOSNS are not in this table because they take more than one getter;
// exportOrdinary adds them after these lines and before the footer.
constexpr ExportParm<Process> kProcessParms[] = {
    {u"NAME", [](Process& p) { return p.getName(); }, ValueForm::LongText},
    shortDescriptionParm<Process>(),
    longDescriptionParm<Process>(),
    {u"CONTACT", [](Process& p) { return p.getContact(); }, ValueForm::Text, Written::IfNotEmpty},
    {u"SCHACTVD", [](Process& p) { return yesNo(p.getScheduleActivated()); }, ValueForm::Flag},
    {u"PRCTYPE", [](Process& p) { return tag_decimal(p.getProcessType()); }, ValueForm::Number},
};

constexpr ExportParm<Subject> kSubjectParms[] = {
    {u"NAME", [](Subject& s) { return s.getName(); }, ValueForm::LongText},
    shortDescriptionParm<Subject>(),
    longDescriptionParm<Subject>(),
    {u"CONTACT", [](Subject& s) { return s.getContact(); }, ValueForm::Text, Written::IfNotEmpty},
};

// Opens a new listing on every call, so exportOrdinary can walk the groups once for their objects
// and again for their records. One SecurityGroup is refilled from row to row: a visitor must be
// done with it when it returns and keep no reference.
template <class Visit>
void walkGroups(Process& process, Visit visit) {
    SecurityGroup group;
    DIRId id = process.getDIRId();
    walk_listing([&] { return group.listFirstByProcess(id); }, [&] { return group.listNext(); },
                 [&] { visit(group); });
}

// The process's subject area, loaded into subject; false, with a warning,
// when the control database holds none for it.
bool subjectOf(Tag_File& file, Process& process, Subject& subject) {
    DIRId id = process.getDIRId();
    const ZQRC rc = subject.listFirstByProcess(id);
    if (rc == 0) return true;
    // Past this line the listing was simply empty. A failed read has been thrown, so it cannot
    // pass for a missing subject area.
    throwUnlessEnd(rc);
    export_warning(file, "the " + describe(process, process.getName()) +
                             " is written without its subject area: none is in the control database");
    return false;
}

// The graphics data, as stored, into the next side file.
void exportGraphics(Tag_File& file, Process& process, const TagObject& self) {
    ZQRC rc;
    // The same rc serves both reads, so it is checked after each one, before the next overwrites
    // it.
    const long length = process.getGraphicsDataLength(rc);
    throwIfFailed(rc);
    const auto* bytes = static_cast<const std::byte*>(process.getGraphicsData(rc));
    throwIfFailed(rc);
    // Without data there is no side file and neither of the two lines. The length test also keeps
    // a negative value from becoming a huge size_t in the span below.
    if (bytes == nullptr || length <= 0) return;
    export_side_data(file, self, "export_Process", std::span(bytes, static_cast<std::size_t>(length)), u"RZTSQLEN",
                     u"RZTSQL");
}

// The positions text rewritten to names; its warnings are written at once,
// ahead of the object.
ZQSTRING positionsOf(Tag_File& file, Process& process, const TagObject& self) {
    ZQRC rc;
    const ZQSTRING stored = process.getGUIPositions(rc);
    throwIfFailed(rc);
    // An empty text, returned here or left over by the rewriting, makes exportOrdinary leave out
    // GUIPOSNS.
    if (stored.empty()) return stored;
    RewrittenPositions rewritten = rewrite_positions(stored);
    for (const ZQSTRING& warning : rewritten.warnings)
        export_warning(file, warning + " in the " + describe(process, self.name));
    return rewritten.text;
}

// The subject area, the groups and the PROCESS object of an ordinary process.
void exportOrdinary(Tag_File& file, Process& process, const Euit_ParmList& processKeys, const TagObject& self) {
    Subject subject;
    const bool hasSubject = subjectOf(file, process, subject);
    // When two processes share a subject area, the second call finds it listed and writes no
    // object, but hasSubject is still true, so the second process gets its own record below.
    if (hasSubject) throwIfFailed(export_Sub(file, subject));
    walkGroups(process, [&](SecurityGroup& group) { throwIfFailed(export_SCG_root(file, group)); });

    // Must stay ahead of the header: it may write warning comments, which would otherwise land
    // inside the PROCESS object.
    const ZQSTRING positions = positionsOf(file, process, self);
    export_objHeader(file, kProcess);
    export_parms<Process>(file, kProcessParms, process, self);
    exportGraphics(file, process, self);
    if (!positions.empty()) export_parm(file, self, u"GUIPOSNS", tag_encode(positions, ValueForm::Text));
    export_objFooter(file, kProcess);

    if (hasSubject) {
        // export_Sub keeps its key list to itself, so the keys are taken again from the loaded
        // subject.
        Euit_ParmList subjectKeys;
        Tag_ExpList::getKeys(&subject, subjectKeys);
        export_relation(file, kSubject, subjectKeys, kProcess, processKeys, true);
    }
    // The groups went out before the process and their records must follow it, hence the second
    // walk.
    walkGroups(process, [&](SecurityGroup& group) { export_relation_to(file, kProcess, processKeys, group, false); });
}

void exportTables(Tag_File& file, Process& process, const Euit_ParmList& processKeys, const ExportOptions& options) {
    DataResource table;
    DIRId id = process.getDIRId();
    walk_listing([&] { return table.listFirstByProcess(id); }, [&] { return table.listNext(); }, [&] {
        // With options.sources off, a table outside the warehouse gets no object, yet the record
        // below is still written for it.
        if (options.sources || table_in_warehouse(table)) throwIfFailed(export_DataRes(file, table));
        export_relation_to(file, kProcess, processKeys, table, false);
    });
}

void exportSteps(Tag_File& file, Process& process, const ExportOptions& options) {
    BusinessView step;
    DIRId id = process.getDIRId();
    walk_listing([&] { return step.listFirstByProcess(id); }, [&] { return step.listNext(); },
                 [&] { throwIfFailed(export_BV(file, step, true, options)); });
}

using NotificationList = ZQRC (BusinessView::*)(Process*);

// The notification steps the process starts on success only, on failure
// only, and either way: the last are in neither of the first two lists.
constexpr NotificationList kOnSuccess = &BusinessView::listFirstNotificationBVSuccessProcess;
constexpr NotificationList kOnFailure = &BusinessView::listFirstNotificationBVFailProcess;
constexpr NotificationList kEitherWay = &BusinessView::listFirstNotificationBVUnconditionalProcess;

// The member pointer decides which list is opened, and listNext then continues that one. As in
// walkGroups, the visitor sees one reused object.
template <class Visit>
void walkNotified(Process& process, NotificationList first, Visit visit) {
    BusinessView step;
    walk_listing([&] { return (step.*first)(&process); }, [&] { return step.listNext(); }, [&] { visit(step); });
}

// The relation object of the kind and the records to the notification
// steps of the lists that the file holds, and a checkpoint; nothing for none.
void exportNotificationRecords(Tag_File& file, Process& process, const Euit_ParmList& processKeys, int kind,
                               std::initializer_list<NotificationList> lists) {
    const TagObject self{kProcess, process.getName()};
    const Tag_ExpList& list = Tag_ExpList::getList();
    // Shared by all lists of a call, so that they fill a single relation object. If the first list
    // is empty and the second has one exported step, the object is opened during the second pass.
    bool opened = false;
    for (NotificationList first : lists) {
        walkNotified(process, first, [&](BusinessView& step) {
            if (list.qmdInList(&step) == 0) return;  // passed over by the step exporter, with its warning
            if (!opened) {
                export_relation_object(file, self, kind, processKeys);
                // The relation object goes by the process's own key list and differs from it by
                // type, which is why processKeys stands on both sides.
                export_relation(file, kProcess, processKeys, kind, processKeys, false);
                opened = true;
            }
            export_relation_to(file, kind, processKeys, step, false);
        });
    }
    if (opened) file.write_chkpid();
}

}  // namespace

ZQRC export_Process(Tag_File& file, Process& process, const ExportOptions& options) {
    Euit_ParmList processKeys;
    // The entry is made before any writing, so a second call for the same process, even one made
    // while this one is still running, ends here.
    if (Tag_ExpList::getList().addElem(&process, processKeys) != 0) return ZQRC();
    const TagObject self{kProcess, process.getName()};
    const long type = process.getProcessType();
    if (type == Process::Ordinary) exportOrdinary(file, process, processKeys, self);
    exportTables(file, process, processKeys, options);
    // An ordinary process gets its object, tables and steps; BuiltInSecond gets tables but no
    // steps; the other built-in one gets tables and steps without an object.
    if (type != Process::BuiltInSecond) exportSteps(file, process, options);
    if (options.schedules) export_schedules(file, process, processKeys);
    file.write_chkpid();
    return export_process_notification_cascades(file, process, options);
}

ZQRC export_Sub(Tag_File& file, Subject& subject) {
    Euit_ParmList subjectKeys;
    if (Tag_ExpList::getList().addElem(&subject, subjectKeys) != 0) return ZQRC();
    export_objHeader(file, kSubject);
    export_parms<Subject>(file, kSubjectParms, subject, {kSubject, subject.getName()});
    export_objFooter(file, kSubject);
    // Here the groups come after the object, so each record can directly follow its group.
    SecurityGroup group;
    DIRId id = subject.getDIRId();
    walk_listing([&] { return group.listFirstBySubject(id); }, [&] { return group.listNext(); }, [&] {
        throwIfFailed(export_SCG_root(file, group));
        export_relation_to(file, kSubject, subjectKeys, group, true);
    });
    file.write_chkpid();
    return ZQRC();
}

ZQRC export_process_notification_cascades(Tag_File& file, Process& process, const ExportOptions& options) {
    // All three lists pass through the step exporter before any record is written, because
    // exportNotificationRecords leaves out steps it does not find in the export list.
    for (NotificationList first : {kOnSuccess, kOnFailure, kEitherWay})
        walkNotified(process, first, [&](BusinessView& step) { throwIfFailed(export_BV(file, step, false, options)); });
    Euit_ParmList processKeys;
    Tag_ExpList::getKeys(&process, processKeys);
    // kEitherWay is in both calls: such a step gets a record from PRPOSTBV and another from
    // PRFAILBV, while a success-only step gets just the first.
    exportNotificationRecords(file, process, processKeys, NameNType2::PRPOSTBV, {kOnSuccess, kEitherWay});
    exportNotificationRecords(file, process, processKeys, NameNType2::PRFAILBV, {kOnFailure, kEitherWay});
    return ZQRC();
}
