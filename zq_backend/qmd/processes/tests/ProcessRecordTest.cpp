// A process's record on a control database: its fields and long values, the
// loads, the lists, update with the rename into the run history (all or
// nothing), and destroyId with the process's run editions.
#include <cstring>

#include "commoncontroltables.h"
#include "proctesting.h"

namespace proctest {
namespace {

// Rows of the run history that carry a process name: an edition of type
// (bvtype, stepgrouptype), a log message, a statistics row.
class ProcessRecord : public ProcessDatabase {
protected:
    // Writes the row with plain SQL, so a test can set up run history without the Process class.
    // The defaults of 0 for bvtype and groupType stand for a step's run; the destroyId tests pass
    // 6 and 17 for a run of the process itself. A null processName is stored as NULL.
    void edition(int number, const char* processName, int bvtype = 0, int groupType = 0) {
        exec("INSERT INTO " + text(db.table("edition")) +
             " (businessview, editionNumber, status, reschedule, retries, bvtype, processName,"
             " StepGroupType) VALUES ('step', " + std::to_string(number) + ", 0, 0, 0, " +
             std::to_string(bvtype) + ", " + quoted(processName) + ", " + std::to_string(groupType) +
             ")");
    }
    void logMessage(int number, const char* processName) {
        exec("INSERT INTO " + text(db.table("logmsgs")) + " (MsgRecNum, processName) VALUES (" +
             std::to_string(number) + ", " + quoted(processName) + ")");
    }
    void statistic(const char* processName) {
        exec("INSERT INTO " + text(db.table("statistics")) + " (processName) VALUES (" +
             quoted(processName) + ")");
    }
    // Puts one row under the name into each table that a rename must follow. The number serves as
    // both edition number and message number, so a test that adds a second set gives it its own,
    // as with "another" and 2.
    void allThree(const char* processName, int number = 1) {
        edition(number, processName);
        logMessage(number, processName);
        statistic(processName);
    }
    // The rows of each run-history table that carry the name.
    std::vector<long long> carrying(const char* processName) {
        // The counts come in the fixed order edition, logmsgs, statistics, so {1, 1, 1} means one
        // row in each. All three tables must exist when this runs.
        const std::string where = "WHERE processName = '" + std::string(processName) + "'";
        return {count("edition", where), count("logmsgs", where), count("statistics", where)};
    }
    // The assertion leaves only this helper when it fails: the test is marked as failed but runs
    // on.
    void commit() { ASSERT_EQ(db.connection().commit(), 0); }

private:
    // A null pointer becomes the bare keyword NULL, other text goes between quotes as it is. Names
    // used in these tests must therefore hold no single quote.
    static std::string quoted(const char* s) { return s ? "'" + std::string(s) + "'" : "NULL"; }
};

// Makes validateAttributes callable from a test, so the check of the name can be seen by itself,
// without a create or an update around it. It adds no state of its own.
class ExposedProcess : public Process {
public:
    using Process::validateAttributes;
};

TEST_F(ProcessRecord, ANewProcessIsOrdinaryEmptyAndCannotBeUpdated) {
    Process p;
    EXPECT_EQ(p.isValid(), 0);
    EXPECT_EQ(p.getProcessType(), 1);
    EXPECT_TRUE(p.getContact().empty());
    EXPECT_TRUE(p.getSubjectName().empty());
    // The name is set although nothing is stored, because the refusal has to carry it as token 1.
    ASSERT_EQ(p.setName("never stored"), 0);
    const ZQRC rc = p.update();
    EXPECT_EQ(rc, qmd::kNotStored);
    EXPECT_EQ(text(rc.GetMethodName()), "Process::update");
    EXPECT_EQ(text(rc.token(1)), "never stored");
}

TEST_F(ProcessRecord, TheContactTakesAtMost64Characters) {
    Process p;
    ASSERT_EQ(p.setContact(ZQSTRING(std::string(64, 'c'))), 0);
    // 64 is the last length taken and 65 the first refused. The second value uses another letter
    // so that a cut-off copy would show: it would read as 64 times d instead of the old c's.
    EXPECT_EQ(p.setContact(ZQSTRING(std::string(65, 'd'))), qmd::kTooLong);
    EXPECT_EQ(text(p.getContact()), std::string(64, 'c'));
}

TEST_F(ProcessRecord, AnEmptyNameIsRefusedByValidateAttributes) {
    ExposedProcess p;
    EXPECT_EQ(p.validateAttributes(), qmd::kNoNameGiven);
    ASSERT_EQ(p.setName("named"), 0);
    EXPECT_EQ(p.validateAttributes(), 0);
}

TEST_F(ProcessRecord, FieldsAndLongValuesComeBackByEveryLoad) {
    auto p = std::make_unique<Process>();
    ASSERT_EQ(p->setName("loads"), 0);
    ASSERT_EQ(p->setSubjectName("area"), 0);
    ASSERT_EQ(p->setContact("someone"), 0);
    ASSERT_EQ(p->setProcessType(7), 0);
    ASSERT_EQ(p->setScheduleActivated(1), 0);
    // The zero in the middle tells a copy by length from a copy as a C string, which would stop
    // after the g. The array has no terminator, so the length 3 must be passed along.
    const char bytes[] = {'g', 0, 'x'};
    ASSERT_EQ(p->setGraphicsData(3, bytes), 0);
    p->setGUIPositions("layout");
    ASSERT_EQ(p->create(1), 0);
    EXPECT_EQ(p->isValid(), 1);
    DIRId id = p->getDIRId();

    // The load runs while the arguments are evaluated, and loaded is a reference, so the body sees
    // the object already filled. A failed assertion leaves only the lambda, and the remaining
    // loads are still checked.
    auto check = [&](Process& loaded, ZQRC rc) {
        ASSERT_EQ(rc, 0);
        EXPECT_EQ(loaded.isValid(), 1);
        EXPECT_EQ(text(loaded.getSubjectName()), "area");
        EXPECT_EQ(text(loaded.getContact()), "someone");
        EXPECT_EQ(loaded.getProcessType(), 7);
        EXPECT_EQ(loaded.getScheduleActivated(), 1);
        ZQRC read;
        // This has to be an assertion that stops: with a shorter value the memcmp below would read
        // past its end.
        ASSERT_EQ(loaded.getGraphicsDataLength(read), 3);
        EXPECT_EQ(std::memcmp(loaded.getGraphicsData(read), bytes, 3), 0);
        EXPECT_EQ(text(loaded.getGUIPositions(read)), "layout");
        EXPECT_EQ(read, 0);
    };
    Process byId, byName, bySubject, byType;
    check(byId, byId.retrieveId(id));
    check(byName, byName.retrieve("loads"));
    check(bySubject, bySubject.retrieve("area", "loads"));
    // Only one stored process has type 7 here, so the load by type can have just one result.
    check(byType, byType.retrieveByProcessType(7));
    // The name exists, but in the subject "area": both subject and name have to match.
    EXPECT_EQ(bySubject.retrieve("elsewhere", "loads"), qmd::kNotFound);

    // A kind's class loads it by id.
    ZQRC rc;
    // The caller owns the object that comes back, hence the unique_ptr. The return code arrives
    // through rc and is checked before the pointer is used.
    std::unique_ptr<DIRBase> byKind(DIRBase::retrieveIdBase(id, DIRBase::ProcessType, rc));
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(text(byKind->getName()), "loads");
}

TEST_F(ProcessRecord, ScheduleActivatedIsStoredAsASmallint) {
    // A smallint keeps 16 bits. 65536 is 2 to the power of 16, so its low 16 bits are all zero and
    // it reads back as 0, while -1 and 1 fit and come back unchanged.
    const struct {
        int set;
        int readBack;
    } cases[] = {{65536, 0}, {-1, -1}, {1, 1}};
    for (const auto& c : cases) {
        Process p;
        // Each round needs a name of its own, since a second process with the same name would be
        // refused by create.
        ASSERT_EQ(p.setName(ZQSTRING("sa " + std::to_string(c.set))), 0);
        ASSERT_EQ(p.setScheduleActivated(c.set), 0);
        ASSERT_EQ(p.create(1), 0);
        Process back;
        DIRId id = p.getDIRId();
        ASSERT_EQ(back.retrieveId(id), 0);
        EXPECT_EQ(back.getScheduleActivated(), c.readBack) << c.set;
    }
}

TEST_F(ProcessRecord, ASecondProcessOfTheNameIsRefusedWith3105) {
    auto first = process("twice");
    Process second;
    ASSERT_EQ(second.setName("twice"), 0);
    const ZQRC rc = second.create(1);
    EXPECT_EQ(rc, qmd::kDuplicateName);
    // The secondary code is compared too, so a refusal for some other reason does not pass for a
    // duplicate name.
    EXPECT_EQ(rc.GetSecondaryCode(), -803);
    EXPECT_EQ(text(rc.token(1)), "twice");
    // The refused object must not count as stored, and the single row shows that nothing was
    // written for it.
    EXPECT_EQ(second.isValid(), 0);
    EXPECT_EQ(count("Process"), 1);
}

TEST_F(ProcessRecord, AnUpdateLostToAnotherWriterIs3119AndValidateTimeStampSeesIt) {
    auto p = process("contested");
    Process other;
    DIRId id = p->getDIRId();
    // Both objects now hold the same time stamp. The update through other moves the stored one on,
    // which leaves the stamp in p out of date: validateTimeStamp then gives 0, and 1 again after p
    // is reloaded.
    ASSERT_EQ(other.retrieveId(id), 0);
    ASSERT_EQ(other.setContact("first writer"), 0);
    ASSERT_EQ(other.update(), 0);
    EXPECT_EQ(p->validateTimeStamp(), 0);
    ASSERT_EQ(p->setContact("second writer"), 0);
    EXPECT_EQ(p->update(), qmd::kChangedSinceRead);
    // A third object reads the row afresh, to show that the refused update did not overwrite the
    // first writer's contact.
    Process check;
    ASSERT_EQ(check.retrieveId(id), 0);
    EXPECT_EQ(text(check.getContact()), "first writer");
    ASSERT_EQ(p->retrieveId(id), 0);
    EXPECT_EQ(p->validateTimeStamp(), 1);
}

TEST_F(ProcessRecord, RetrieveOfAnUnknownNameKeepsTheObject) {
    auto p = process("kept");
    const ZQRC rc = p->retrieve("unknown");
    EXPECT_EQ(rc, qmd::kNotFound);
    // Token 1 is the name that was looked for, not the name the object still holds.
    EXPECT_EQ(text(rc.token(1)), "unknown");
    EXPECT_EQ(text(p->getName()), "kept");
    EXPECT_EQ(p->isValid(), 1);
}

TEST_F(ProcessRecord, AnEmptyGUIPositionsTextLeavesTheOldOne) {
    Process p;
    p.setGUIPositions("drawn");
    // Empty text counts as no change, so this setter cannot be used to clear a layout.
    p.setGUIPositions("");
    ZQRC rc;
    EXPECT_EQ(text(p.getGUIPositions(rc)), "drawn");
}

TEST_F(ProcessRecord, ListFirstLeavesOutTheBuiltInProcessesAndGoesByName) {
    // Types 2 and 3 are the ones listFirst passes over. With only these two stored, the first
    // listing below must find nothing.
    for (long type : {2L, 3L}) {
        Process builtIn;
        ASSERT_EQ(builtIn.setName(ZQSTRING("built-in " + std::to_string(type))), 0);
        ASSERT_EQ(builtIn.setProcessType(type), 0);
        ASSERT_EQ(builtIn.create(1), 0);
    }
    Process lister;
    ZQRC rc = lister.listFirst();
    EXPECT_EQ(rc, qmd::kNotFound);
    // The comparison is exact, leading space included.
    EXPECT_EQ(text(rc.GetMethodName()), " Process::listFirst");
    // A listing that found nothing is not left open, so going on gives kNoListing and not a second
    // kNotFound.
    EXPECT_EQ(lister.listNext(), qmd::kNoListing);

    // Stored in reverse, so that the result "a", "b" can only come from ordering by name and not
    // from the order of creation.
    process("b");
    process("a");
    ZQRC end;
    EXPECT_EQ(walk(lister, lister.listFirst(), &end), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(end, qmd::kNotFound);
    EXPECT_EQ(text(end.GetMethodName()), "Process::ListNext");
    EXPECT_EQ(lister.listNext(), qmd::kNoListing);

    Process builtIn;
    // A process that is left out of the list can still be loaded by its type.
    ASSERT_EQ(builtIn.retrieveByProcessType(2), 0);
    EXPECT_EQ(text(builtIn.getName()), "built-in 2");
}

TEST_F(ProcessRecord, ListNextReadsEachProcesssOwnLongValuesAndRelations) {
    auto a = process("a");
    auto b = process("b");
    // Only "a" gets a layout and a step. When the lister moves on to "b", what it read for "a"
    // must be gone: the entries go from 1 to 0 and the layout from "a's layout" to empty.
    a->setGUIPositions("a's layout");
    ASSERT_EQ(a->update(), 0);
    auto s = step("S1");
    relate("Process_TO_BV", idOf(*a), "S1");
    Process lister;
    ASSERT_EQ(lister.listFirst(), 0);
    ZQRC rc;
    EXPECT_EQ(text(lister.getGUIPositions(rc)), "a's layout");
    EXPECT_EQ(lister.getBusinessViewList()->entries(rc), 1);
    ASSERT_EQ(lister.listNext(), 0);
    EXPECT_EQ(text(lister.getName()), "b");
    EXPECT_TRUE(lister.getGUIPositions(rc).empty());
    EXPECT_EQ(lister.getBusinessViewList()->entries(rc), 0);
}

TEST_F(ProcessRecord, IsInUseCountsStepsOnly) {
    auto p = process("used");
    // These three relations point to ids for which the test creates no object. They must leave the
    // process free; only the Process_TO_BV row added later makes it count as in use.
    relate("Process_TO_DR", idOf(*p), "T000000001");
    relate("Process_TO_BVSchedul", idOf(*p), "H000000001");
    relate("Process_TO_SG", idOf(*p), "G000000001");
    EXPECT_EQ(p->isInUse(), 0);
    auto s = step("S1");
    relate("Process_TO_BV", idOf(*p), "S1");
    const ZQRC rc = p->isInUse();
    EXPECT_EQ(rc, qmd::kObjectInUse);
    EXPECT_EQ(text(rc.GetMethodName()), "Process::isInUse");
    Process fresh;
    EXPECT_EQ(fresh.isInUse(), qmd::kNotStored);
}

// --- rename into the run history --------------------------------------------------------

TEST_F(ProcessRecord, ARenameCarriesTheNewNameIntoEditionsLogAndStatistics) {
    auto p = process("old name");
    allThree("old name");
    // A control set under another name: the rename must change rows by the old name only, so this
    // one has to stay at {1, 1, 1}.
    allThree("another", 2);
    ASSERT_EQ(p->setName("new name"), 0);
    ASSERT_EQ(p->update(), 0);
    EXPECT_EQ(carrying("new name"), (std::vector<long long>{1, 1, 1}));
    EXPECT_EQ(carrying("old name"), (std::vector<long long>{0, 0, 0}));
    EXPECT_EQ(carrying("another"), (std::vector<long long>{1, 1, 1}));
    // Nothing to rename is no failure.
    ASSERT_EQ(p->setName("newer name"), 0);
    EXPECT_EQ(p->update(), 0);
}

TEST_F(ProcessRecord, AnUpdateWithoutRenameRunsNoneOfTheThreeStatements) {
    auto p = process("same");
    // Were any of the three statements run, its missing table would fail it.
    ASSERT_EQ(qmdtest::dropCommonControlTables(db), 0);
    ASSERT_EQ(p->setContact("changed"), 0);
    EXPECT_EQ(p->update(), 0);
}

TEST_F(ProcessRecord, ARenameWhoseLastStatementFailsChangesNothingAndCanBeRepeated) {
    auto p = process("before");
    edition(1, "before");
    logMessage(1, "before");
    // statistics belongs to the last of the three statements, so edition and logmsgs have been
    // renamed by the time the update fails. Finding "before" in both afterwards shows that their
    // changes were undone.
    exec("DROP TABLE " + text(db.table("statistics")));
    // Fixes the process, its history rows and the dropped table before the update. Uncommitted,
    // they could be undone along with the failed update, and the counts below would prove nothing.
    commit();
    ASSERT_EQ(p->setName("after"), 0);
    EXPECT_NE(p->update(), 0);
    // Counted one by one, because carrying() would also query the missing statistics table.
    EXPECT_EQ(count("edition", "WHERE processName = 'before'"), 1);
    EXPECT_EQ(count("logmsgs", "WHERE processName = 'before'"), 1);
    // p itself still holds "after" in memory, so the stored name has to be read through another
    // object.
    Process stored;
    DIRId id = p->getDIRId();
    ASSERT_EQ(stored.retrieveId(id), 0);
    EXPECT_EQ(text(stored.getName()), "before");

    // With the table back the same update succeeds: the object's lock still holds.
    ASSERT_EQ(qmdtest::dropCommonControlTables(db), 0);
    ASSERT_EQ(qmdtest::createCommonControlTables(db), 0);
    // The tables were created anew and are empty, so the history rows have to be written again
    // before the rename is repeated.
    allThree("before");
    ASSERT_EQ(p->update(), 0);
    EXPECT_EQ(carrying("after"), (std::vector<long long>{1, 1, 1}));
    ASSERT_EQ(stored.retrieveId(id), 0);
    EXPECT_EQ(text(stored.getName()), "after");
}

// --- destroyId -----------------------------------------------------------------------------

TEST_F(ProcessRecord, DestroyIdRefusesAProcessWithStepsAndAnUnknownId) {
    auto p = process("busy");
    auto s = step("S1");
    relate("Process_TO_BV", idOf(*p), "S1");
    DIRId id = p->getDIRId();
    // The second argument 1 asks for the relations to go too, yet a step still blocks the
    // deletion. The process and its link must both be there afterwards.
    ZQRC rc = Process::destroyId(id, 1);
    EXPECT_EQ(rc, qmd::kObjectInUse);
    EXPECT_NE(text(rc.GetComment()).find("Process::destroyId"), std::string::npos);
    EXPECT_EQ(count("Process"), 1);
    EXPECT_EQ(rows("Process_TO_BV"), 1);

    DIRId unknown;
    unknown.setValue("0000000042");
    // With 1 an id without a row is reported as not found. With 0 the same id gives 0, as a later
    // test expects.
    rc = Process::destroyId(unknown, 1);
    EXPECT_EQ(rc, qmd::kNotFound);
    EXPECT_NE(text(rc.GetComment()).find("Process::destroyId"), std::string::npos);
}

TEST_F(ProcessRecord, DestroyIdWithRelationsTakesLinksLongValuesAndOwnRunEditions) {
    auto p = process("doomed");
    p->setGUIPositions("layout");
    const char bytes[] = {'b'};
    ASSERT_EQ(p->setGraphicsData(1, bytes), 0);
    // Writes the long values to their tables, so that the zero counts at the end mean they were
    // deleted.
    ASSERT_EQ(p->update(), 0);
    relate("Process_TO_DR", idOf(*p), "T000000001");
    relate("Process_TO_BVSchedul", idOf(*p), "H000000001");
    // Here the process stands on the second side of the relation. Links have to go from both sides
    // for the relationship count to reach 0.
    relate("Process_TO_PRPOSTCAS", "P000000009", idOf(*p));
    edition(1, "doomed", 6, 17);  // a run of the process
    edition(2, "doomed");         // a run of one of its steps
    edition(3, nullptr, 6, 17);   // a process run without a name
    DIRId id = p->getDIRId();
    ASSERT_EQ(Process::destroyId(id, 1), 0);
    EXPECT_EQ(count("Process"), 0);
    EXPECT_EQ(count("relationship"), 0);
    EXPECT_EQ(count("rztstrings"), 0);
    EXPECT_EQ(count("binarydata"), 0);
    // Edition 1 matches by name and by type and goes. Edition 2 has the name but the types 0 and
    // 0, edition 3 has the types but no name, so two rows stay.
    EXPECT_EQ(count("edition"), 2);
    EXPECT_EQ(count("edition", "WHERE editionNumber = 1"), 0);
}

TEST_F(ProcessRecord, DestroyIdWithoutRelationsDeletesOnlyTheNamedProcesssRunEditions) {
    auto p = process("plain");
    edition(1, "plain", 6, 17);
    edition(2, nullptr, 6, 17);
    edition(3, "", 6, 17);
    // No such process: none of the nameless process runs is its.
    DIRId unknown;
    unknown.setValue("0000000042");
    // With 0 as second argument an unknown id is no failure, but no edition may go: the rows with
    // a null and an empty name are there to catch a match on a missing name.
    ASSERT_EQ(Process::destroyId(unknown, 0), 0);
    EXPECT_EQ(count("edition"), 3);
    DIRId id = p->getDIRId();
    ASSERT_EQ(Process::destroyId(id, 0), 0);
    EXPECT_EQ(count("Process"), 0);
    EXPECT_EQ(count("edition"), 2);
    EXPECT_EQ(count("edition", "WHERE editionNumber = 1"), 0);
}

TEST_F(ProcessRecord, ADestroyIdWhoseLastStatementFailsDeletesNothing) {
    auto p = process("survivor");
    relate("Process_TO_DR", idOf(*p), "T000000001");
    exec("DROP TABLE " + text(db.table("editionrel")));
    // Without this table the deletion of the run editions fails after the earlier statements have
    // run. The process and its link being there afterwards shows that those were undone.
    exec("DROP TABLE " + text(db.table("edition")));
    // The process and its relation must be committed first, or undoing the failed deletion could
    // remove them as well.
    commit();
    DIRId id = p->getDIRId();
    EXPECT_NE(Process::destroyId(id, 1), 0);
    EXPECT_EQ(count("Process"), 1);
    EXPECT_EQ(rows("Process_TO_DR"), 1);
}

}  // namespace
}  // namespace proctest
