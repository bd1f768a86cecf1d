// Old subjects become subjects with processes. A free step (in no old
// subject) goes into the process of a subject named after its target
// database, or after the database's name + "(2)" where a subject has the
// database's name already; a step of one old subject into that subject's
// process; a step of several into the shared process of the shared
// subject. Each step joins one process only: a step in a process keeps it.
// The processes take the tables of their steps and the security groups of
// their targets and old subjects, or else the default groups; then the old
// subject links go. Subjects and processes made here carry the id of the
// database (the subject) they are made for.
#include <sqlext.h>

#include <string>

#include "BusinessView.h"
#include "Process.h"
#include "Subject.h"
#include "TimeStamp.h"
#include "cataloguetext.h"
#include "migrationsteps.h"
#include "releasesix.h"
#include "textbinding.h"

namespace {

using qmd::MigrationSteps;

constexpr std::int32_t kSharedSubject = 45304;
constexpr std::int32_t kProcessSuffix = 45305;
constexpr std::int32_t kSharedProcess = 45306;

const std::initializer_list<int> kInsertTolerated = {qmd::kMigrationDuplicate};

// Step b is in no old subject and in no process.
const std::string kFreeStep =
    "NOT EXISTS (SELECT 1 FROM {relationship} c WHERE c.relation_name = 'COLL_TO_BV' AND c.target_rztid = b.rztid)"
    " AND NOT EXISTS (SELECT 1 FROM {relationship} x WHERE x.relation_name = 'Process_TO_BV'"
    " AND x.target_rztid = b.rztid)";
// d is the target database of step b (through t).
const std::string kTargetOfStep =
    "t.relation_name = 'BV_TO_TargetIR' AND t.source_rztid = b.rztid AND d.rztid = t.target_rztid";
// Free steps b with their target databases d, for a subject s named as
// the database with the suffix given.
std::string freeStepsOf(const char* suffix) {
    return "{businessview} b, {relationship} t, {inforesource} d WHERE " + kTargetOfStep + " AND " + kFreeStep +
           " AND s.name = d.name" + suffix;
}

// The values of the statements: the time of the run and the process names' suffix.
struct Values {
    SQL_TIMESTAMP_STRUCT now{};
    WideParameter suffix{qmd::textOf(qmd::msg(kProcessSuffix))};
    Values() { TimeStamp().toOdbc(now); }
};

MigrationSteps::Binder bindTime(Values& v) {
    return [&v](ZQOdbcCursor& cursor) {
        return cursor.bindParameter(1, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 19, 0, &v.now, 0,
                                    nullptr);
    };
}
// The suffix bound as the statement's first `count` parameters.
MigrationSteps::Binder bindSuffix(Values& v, unsigned count) {
    return [&v, count](ZQOdbcCursor& cursor) {
        ZQRC rc;
        for (unsigned i = 1; i <= count && rc == 0; ++i) rc = v.suffix.bind(cursor, i, SQL_VARCHAR);
        return rc;
    };
}

// A subject named as the database (and suffix) for the target databases d
// of free steps, where `named` says whether a subject has d's name already.
std::string subjectsForDatabases(const char* suffix, bool named) {
    return "INSERT INTO {subject} (rztid, updated_by, update_ts, name, short_description, contact)"
           " SELECT d.rztid, d.updated_by, ?, d.name || '" + std::string(suffix) + "', '', '' FROM {inforesource} d"
           " WHERE EXISTS (SELECT 1 FROM {businessview} b, {relationship} t WHERE " + kTargetOfStep + " AND " +
           kFreeStep + ") AND " + (named ? "" : "NOT ") +
           "EXISTS (SELECT 1 FROM {subject} s WHERE s.name = d.name) AND NOT EXISTS (SELECT 1 FROM {subject} s"
           " WHERE s.name = d.name || '" + suffix + "')";
}

// For every subject s that `which` selects: its process "s.name + suffix"
// (the subject's id, writer and time), unless one has that name, and the
// subject's link to it.
void processesOf(MigrationSteps& steps, Values& v, const std::string& which) {
    steps.run("INSERT INTO {process} (rztid, updated_by, update_ts, name, short_description, SubjectName, contact,"
              " processType, scheduleActivated) SELECT s.rztid, s.updated_by, s.update_ts, s.name || ?, '', '', '',"
              " 1, 0 FROM {subject} s WHERE " + which +
                  " AND NOT EXISTS (SELECT 1 FROM {process} p WHERE p.name = s.name || ?)",
              bindSuffix(v, 2), kInsertTolerated)
        .run(qmd::missingLinks("COLL_TO_Process", "s.rztid", "p.rztid",
                               "{subject} s, {process} p WHERE p.name = s.name || ? AND " + which),
             bindSuffix(v, 1), kInsertTolerated);
}

// Steps b that `steps` selects for subject s join s's process "s.name + suffix".
void stepsIntoProcesses(MigrationSteps& steps, Values& v, const std::string& fromWhere) {
    steps.run(qmd::missingLinks("Process_TO_BV", "p.rztid", "b.rztid",
                                "{subject} s, {relationship} sp, {process} p, " + fromWhere +
                                    " AND sp.relation_name = 'COLL_TO_Process' AND sp.source_rztid = s.rztid"
                                    " AND p.rztid = sp.target_rztid AND p.name = s.name || ?"),
              bindSuffix(v, 1), kInsertTolerated);
}

// The steps of several old subjects into the shared process of the shared
// subject, both made when missing.
ZQRC sharedSteps(MigrationSteps& steps) {
    BusinessView shared;
    if (shared.listFirstMultiple() != 0) return ZQRC();
    Subject subject;
    ZQRC rc = subject.retrieve(qmd::textOf(qmd::msg(kSharedSubject)));
    if (DIRBase::isNotFound(rc)) {
        rc = subject.setName(qmd::textOf(qmd::msg(kSharedSubject)));
        if (rc == 0) rc = subject.create(1);
    }
    if (rc != 0) return rc;
    Process process;
    WideParameter name(qmd::textOf(qmd::msg(kSharedProcess)));
    rc = process.retrieve(qmd::textOf(qmd::msg(kSharedProcess)));
    if (DIRBase::isNotFound(rc)) {
        rc = process.setName(qmd::textOf(qmd::msg(kSharedProcess)));
        if (rc == 0) rc = process.create(1);
        if (rc == 0) rc = subject.addProcess(&process);
    }
    if (rc != 0) return rc;
    steps.run(qmd::missingLinks("Process_TO_BV", "p.rztid", "b.rztid",
                                "{process} p, {businessview} b WHERE p.name = ? AND (SELECT COUNT(*) FROM"
                                " {relationship} c WHERE c.relation_name = 'COLL_TO_BV' AND c.target_rztid ="
                                " b.rztid) > 1 AND NOT EXISTS (SELECT 1 FROM {relationship} x WHERE"
                                " x.relation_name = 'Process_TO_BV' AND x.target_rztid = b.rztid)"),
              [&name](ZQOdbcCursor& cursor) { return name.bind(cursor, 1, SQL_VARCHAR); }, kInsertTolerated);
    return steps.result();
}

// The tables and security groups of the processes' steps.
void processMembers(MigrationSteps& steps) {
    steps.run(qmd::missingLinks("Process_TO_DR", "pb.source_rztid", "r.target_rztid",
                                "{relationship} pb, {relationship} r WHERE pb.relation_name = 'Process_TO_BV'"
                                " AND r.source_rztid = pb.target_rztid AND r.relation_name IN ('BV_TO_Input_DR',"
                                " 'BV_TO_Output_DR', 'BV_TO_UDPManagedDR')"),
              kInsertTolerated)
        .run(qmd::missingLinks("Process_TO_SG", "pb.source_rztid", "g.target_rztid",
                               "{relationship} pb, {relationship} t, {relationship} g WHERE pb.relation_name ="
                               " 'Process_TO_BV' AND t.relation_name = 'BV_TO_TargetIR' AND t.source_rztid ="
                               " pb.target_rztid AND g.relation_name = 'IR_TO_SecGrTar_Rel' AND g.source_rztid ="
                               " t.target_rztid"),
             kInsertTolerated)
        .run(qmd::missingLinks("Process_TO_SG", "pb.source_rztid", "g.target_rztid",
                               "{relationship} pb, {relationship} c, {relationship} g WHERE pb.relation_name ="
                               " 'Process_TO_BV' AND c.relation_name = 'COLL_TO_BV' AND c.target_rztid ="
                               " pb.target_rztid AND g.relation_name = 'COLL_TO_SG' AND g.source_rztid ="
                               " c.source_rztid"),
             kInsertTolerated)
        .run(qmd::missingLinks("Process_TO_SG", "p.rztid", "g.rztid",
                               "{process} p, {securitygroup} g WHERE p.processType NOT IN (2, 3) AND"
                               " g.ZQdefault = 1 AND NOT EXISTS (SELECT 1 FROM {relationship} x WHERE"
                               " x.relation_name = 'Process_TO_SG' AND x.source_rztid = p.rztid)"),
             kInsertTolerated);
}

}  // namespace

ZQRC migrateR6BVs(ZQOdbcConnect* connection, const ZQSTRING& prefix) {
    Values values;
    MigrationSteps steps(*connection, prefix);
    const std::string twin = "EXISTS (SELECT 1 FROM " + freeStepsOf(" || '(2)'") + ")";
    const std::string named = "EXISTS (SELECT 1 FROM " + freeStepsOf("") + ")";
    const std::string old =
        "EXISTS (SELECT 1 FROM {relationship} c WHERE c.relation_name = 'COLL_TO_BV' AND c.source_rztid = s.rztid)";
    steps.run(subjectsForDatabases("(2)", true), bindTime(values), kInsertTolerated);
    processesOf(steps, values, twin);
    stepsIntoProcesses(steps, values, freeStepsOf(" || '(2)'"));
    steps.run(subjectsForDatabases("", false), bindTime(values), kInsertTolerated);
    processesOf(steps, values, named);
    stepsIntoProcesses(steps, values, freeStepsOf(""));
    processesOf(steps, values, old);
    stepsIntoProcesses(steps, values,
                       "{relationship} c, {businessview} b WHERE c.relation_name = 'COLL_TO_BV' AND c.source_rztid ="
                       " s.rztid AND c.target_rztid = b.rztid AND (SELECT COUNT(*) FROM {relationship} c2 WHERE"
                       " c2.relation_name = 'COLL_TO_BV' AND c2.target_rztid = b.rztid) = 1 AND NOT EXISTS"
                       " (SELECT 1 FROM {relationship} x WHERE x.relation_name = 'Process_TO_BV' AND"
                       " x.target_rztid = b.rztid)");
    steps.then([&steps] { return sharedSteps(steps); });
    processMembers(steps);
    steps.run("DELETE FROM {relationship} WHERE relation_name = 'COLL_TO_BV'")
        .run("DELETE FROM {relationship} WHERE relation_name = 'COLL_TO_SG'");
    return steps.result();
}
