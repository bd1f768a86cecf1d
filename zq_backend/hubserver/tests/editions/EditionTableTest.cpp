// The edition record's rows: written and read back field by field, updated,
// deleted with their links, the deletions of many editions with what they
// announce, and the rows as the metadata library reads them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "ZQClient.h"
#include "ZQKernel.h"
#include "editiontesting.h"
#include "kerneltrace.h"
#include "servercodes.h"
#include "sqlerrors.h"
#include "wipqueue.h"

namespace {

using servertest::EditionDatabase;
using servertest::EditionSpec;

// Adds two probes to the database fixture: what an attached client was told, and how many editions
// the scheduler holds. The tests use them to see effects of a deletion that the rows alone do not
// show.
class EditionTable : public EditionDatabase {
protected:
    // The statuses of the announcements that reached the client.
    static std::vector<int> announced(WipQueue& client) {
        // Draining empties the queue, so a second call returns only what arrived in between.
        std::vector<int> statuses;
        for (const ZQWipMessage& m : client.drain()) statuses.push_back(m.BEStatus);
        return statuses;
    }
    static std::size_t scheduled() { return ZQKernel::Instance()->GetScheduler().Scheduled().entries(); }
};

// A record with every stored field off its default.
ZQBusinessEdition filled() {
    // Related fields get different values, such as 21 and 22 for the two types and 3, 15 and 2 for
    // the retry settings, so that swapped columns show. The edition number is left unset for
    // Create to assign.
    ZQBusinessEdition e;
    e.setBusinessView("LOAD ORDERS");
    e.setBusinessViewId("ABCDEFGHIJ");
    e.setStatus(ZQBusinessEdition::kWarning);
    e.setScheduleTS(TimeStamp(1700000000));
    e.setScheduleId("SCHEDULE01");
    e.setReschedule(2);
    e.setCompletedTS(TimeStamp(1700003600));
    e.setSourceIRName("SOURCE DB");
    e.setSourceIRType(21);
    e.setTargetIRName("TARGET DB");
    e.setTargetIRType(22);
    e.setNumberOfRetries(3);
    e.setRetryDelay(15);
    e.setRetries(2);
    // Letters outside ASCII show whether the text survives the conversion to the database and
    // back.
    e.setAgentSiteName("Ünïcode site");
    e.setTargetIRQMDName("Target definition");
    e.setBVType(4);
    e.setStepGroupType(5);
    e.setProcessName("NIGHTLY");
    e.setTargetTableID("TABLE00001");
    e.setEditionProcess(77);
    return e;
}

// Leaves out the re-run flag and the saved status, which have no column. A new stored field has to
// be added both here and in filled(), or its loss goes unnoticed. EXPECT lets one run show all
// fields that differ.
void expectSameStoredFields(const ZQBusinessEdition& a, const ZQBusinessEdition& b) {
    EXPECT_EQ(a.getBusinessView(), b.getBusinessView());
    EXPECT_EQ(a.getBusinessViewId(), b.getBusinessViewId());
    EXPECT_EQ(a.getEditionNumber(), b.getEditionNumber());
    EXPECT_EQ(a.getStatus(), b.getStatus());
    EXPECT_EQ(a.getScheduleTS().get_Stamp(), b.getScheduleTS().get_Stamp());
    EXPECT_EQ(a.getScheduleId(), b.getScheduleId());
    EXPECT_EQ(a.getReschedule(), b.getReschedule());
    EXPECT_EQ(a.getCompletedTS().get_Stamp(), b.getCompletedTS().get_Stamp());
    EXPECT_EQ(a.getSourceIRName(), b.getSourceIRName());
    EXPECT_EQ(a.getSourceIRType(), b.getSourceIRType());
    EXPECT_EQ(a.getTargetIRName(), b.getTargetIRName());
    EXPECT_EQ(a.getTargetIRType(), b.getTargetIRType());
    EXPECT_EQ(a.getNumberOfRetries(), b.getNumberOfRetries());
    EXPECT_EQ(a.getRetryDelay(), b.getRetryDelay());
    EXPECT_EQ(a.getRetries(), b.getRetries());
    EXPECT_EQ(a.getAgentSiteName(), b.getAgentSiteName());
    EXPECT_EQ(a.getTargetIRQMDName(), b.getTargetIRQMDName());
    EXPECT_EQ(a.getBVType(), b.getBVType());
    EXPECT_EQ(a.getStepGroupType(), b.getStepGroupType());
    EXPECT_EQ(a.getProcessName(), b.getProcessName());
    EXPECT_EQ(a.getTargetTableID(), b.getTargetTableID());
    EXPECT_EQ(a.getEditionProcess(), b.getEditionProcess());
}

TEST_F(EditionTable, EveryFieldIsWrittenAndReadBackAndTheInMemoryFieldsStay) {
    ZQBusinessEdition written = filled();
    ASSERT_EQ(written.Create(), 0);
    EXPECT_EQ(written.getEditionNumber(), 1);
    // Two columns are checked by SQL as well, since a mistake made alike in writing and reading
    // would cancel out in the comparison below.
    EXPECT_EQ(editions("targetTableID = 'TABLE00001' AND editionprocess = 77"), 1);

    ZQBusinessEdition read;
    // Set before the read, so that a Retrieve that reset the whole record would be noticed.
    read.setRerunFlag(1);
    read.setSavedStatus(ZQBusinessEdition::kFailed);
    ASSERT_EQ(read.Retrieve(written.getEditionNumber()), 0);
    expectSameStoredFields(read, written);
    EXPECT_EQ(read.getRerunFlag(), 1);
    EXPECT_EQ(read.getSavedStatus(), ZQBusinessEdition::kFailed);
    EXPECT_TRUE(reported().empty());
}

TEST_F(EditionTable, ANumberSetIsWrittenAsItIsAndNoneTakesTheNext) {
    ZQBusinessEdition first, given, next;
    ASSERT_EQ(first.Create(), 0);
    given.setEditionNumber(500);
    ASSERT_EQ(given.Create(), 0);
    ASSERT_EQ(next.Create(), 0);
    EXPECT_EQ(first.getEditionNumber(), 1);
    EXPECT_EQ(given.getEditionNumber(), 500);
    // The number after 1 is 2, not 501: a number set by the caller does not move the counter.
    EXPECT_EQ(next.getEditionNumber(), 2);

    // A number of its own that is taken fails on the key, and is kept.
    ZQBusinessEdition again;
    again.setEditionNumber(500);
    // Create replaces a taken number only when it chose the number itself. Here the caller chose
    // it, so the duplicate key comes back as the secondary code.
    const ZQRC rc = again.Create();
    EXPECT_EQ(rc.GetSecondaryCode(), kSqlDuplicateKey);
    EXPECT_THAT(rc.GetComment().toAscii(), testing::HasSubstr("ZQBusinessEdition::Create"));
    EXPECT_EQ(again.getEditionNumber(), 500);
    EXPECT_EQ(editions(), 3);
}

TEST_F(EditionTable, AMissingEditionIs7900TracedOnceAndLeavesTheRecord) {
    // Tracing has to be on before the read, or there would be no lines to count.
    setKernelTraceSettings(1, "hostA", "HUBSERVER");
    ZQBusinessEdition e = filled();
    std::vector<std::string> lines;
    ZQRC rc;
    {
        CapturedTrace trace;
        rc = e.Retrieve(999);
        // The lines are copied out while the capture still exists; it ends with this block.
        lines = trace.lines();
    }
    EXPECT_EQ(rc.GetCode(), srvcode::kEditionNotFound);
    EXPECT_EQ(rc.GetMethodName(), ZQSTRING("ZQBusinessEdition::Retrieve"));
    EXPECT_THAT(rc.GetComment().toAscii(), testing::HasSubstr("ZQBusinessEdition::Retrieve"));
    // Exactly one error block is expected, so no second layer may trace the same failure again.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "*** KERNEL ERROR ***"), 1);
    EXPECT_THAT(lines, testing::Contains("Edition number:  999"));
    EXPECT_TRUE(reported().empty()) << "a missing edition is no log message";
    // The failed read must not leave the record half filled or holding the number 999.
    expectSameStoredFields(e, filled());

    // The reporter's own read reports nothing at all.
    {
        CapturedTrace trace;
        EXPECT_EQ(e.Retrieve(999, ZQBusinessEdition::quietly).GetCode(), srvcode::kEditionNotFound);
        EXPECT_THAT(trace.lines(), testing::IsEmpty());
    }
}

TEST_F(EditionTable, AnUpdateWritesTheRowAndFindsNoneOnceItIsDeleted) {
    ZQBusinessEdition e = filled();
    ASSERT_EQ(e.Create(), 0);
    e.setStatus(ZQBusinessEdition::kFailed);
    e.setRetries(3);
    // An emptied text has to overwrite the stored name; an update that skipped empty fields would
    // leave NIGHTLY in the row.
    e.setProcessName("");
    ASSERT_EQ(e.Update(), 0);
    ZQBusinessEdition read;
    ASSERT_EQ(read.Retrieve(e.getEditionNumber()), 0);
    expectSameStoredFields(read, e);

    ASSERT_EQ(e.Delete(), 0);
    // An update that matches no row is an error and does not create the row again. A second
    // deletion fails with the same pair of codes.
    const ZQRC rc = e.Update();
    EXPECT_EQ(rc.GetCode(), 2011);
    EXPECT_EQ(rc.GetSecondaryCode(), 100);
    EXPECT_THAT(rc.GetComment().toAscii(), testing::HasSubstr("ZQBusinessEdition::Update"));
    const ZQRC again = e.Delete();
    EXPECT_EQ(again.GetCode(), 2011);
    EXPECT_EQ(again.GetSecondaryCode(), 100);
}

TEST_F(EditionTable, DeletingAnEditionTakesTheLinksThatNameIt) {
    ZQBusinessEdition parent, middle, child;
    // The loop goes over pointers because a braced list of the records themselves would hold
    // copies, and the numbers would never reach the originals.
    for (ZQBusinessEdition* e : {&parent, &middle, &child}) ASSERT_EQ(e->Create(), 0);
    ASSERT_EQ(middle.SetParentEdition(parent.getEditionNumber()), 0);
    // The links form a chain in which both name the middle edition, once as the child and once as
    // the parent.
    ASSERT_EQ(child.SetParentEdition(middle.getEditionNumber()), 0);
    EXPECT_EQ(db.number("SELECT COUNT(*) FROM " + table("editionrel")), 2);

    // A link to an edition that does not exist is refused.
    EXPECT_NE(child.SetParentEdition(999), 0);
    // Deleting the middle edition must remove both links, whichever side it stands on; the parent
    // and the child keep their rows.
    ASSERT_EQ(middle.Delete(), 0);
    EXPECT_EQ(middle.getStatus(), ZQBusinessEdition::kDeleted);
    EXPECT_EQ(db.number("SELECT COUNT(*) FROM " + table("editionrel")), 0);
    EXPECT_EQ(editions(), 2);
}

TEST_F(EditionTable, TheDeletionsOfManyTakeTheirRowsAndAnnounceEachAsDeleted) {
    auto nightly = process("nightly");
    auto other = process("other");
    auto s = step("S", 5, nightly.get());
    auto t = step("T", 5);
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas below capture nothing. All share
        // one signature, so each ignores the argument it does not need.
        ZQRC (*remove)(const BusinessView& s, const Process& p);
        long long rowsLeft;
        std::vector<int> announced;
        std::size_t stillScheduled;  // S's scheduled edition, when its deletion did not take it
    };
    // Each case starts from seven rows: three of S, one of T, two of the process nightly and one
    // of the process other. Taking S's scheduled edition leaves 6, taking all of S's leaves 4, and
    // taking nightly's scheduled one leaves 6. One status 8 is announced for each row deleted.
    const Case cases[] = {
        {"the step's scheduled editions",
         [](const BusinessView& s, const Process&) { return ZQBusinessEdition::DeleteAllScheduledForBV(s); }, 6,
         {8}, 0},
        {"all of the step's editions",
         [](const BusinessView& s, const Process&) { return ZQBusinessEdition::DeleteAllForBV(s); }, 4, {8, 8, 8},
         0},
        {"the process's scheduled editions",
         [](const BusinessView&, const Process& p) { return ZQBusinessEdition::DeleteAllScheduledForProc(p); }, 6,
         {8}, 1},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(db.exec("DELETE FROM " + table("edition")), 0);
        // S: scheduled (the scheduler holds it), successful, failed; T scheduled; the process
        // "nightly" scheduled and successful; the step S of "nightly" counts as no process edition.
        ZQBusinessEdition first = stored(s.get(), {.status = ZQBusinessEdition::kNew});
        // The change goes through ChangeStatus because that gives the scheduler its copy. The
        // editions stored below with status 1 are rows only, so the scheduler holds one edition at
        // most.
        first.ChangeStatus(ZQBusinessEdition::kScheduled);
        // ChangeStatus alters the record only; without this update the row would still be new and
        // the deletion of scheduled editions would miss it.
        ASSERT_EQ(first.Update(), 0);
        stored(s.get(), {.status = ZQBusinessEdition::kSuccessful});
        stored(s.get(), {.status = ZQBusinessEdition::kFailed});
        stored(t.get(), {.status = ZQBusinessEdition::kScheduled});
        stored(nullptr, {.status = ZQBusinessEdition::kScheduled}, nullptr, nightly.get());
        stored(nullptr, {.status = ZQBusinessEdition::kSuccessful}, nullptr, nightly.get());
        stored(nullptr, {.status = ZQBusinessEdition::kScheduled}, nullptr, other.get());
        WipQueue client;
        // The client is attached after the rows are stored, so it hears nothing but the deletions.
        ZQClient::Attach(client.client());

        ASSERT_EQ(c.remove(*s, *nightly), 0) << c.name;
        EXPECT_EQ(editions(), c.rowsLeft) << c.name;
        EXPECT_EQ(announced(client), c.announced) << c.name;
        // Deleting the process's editions must leave S's edition in the scheduler, hence the 1 in
        // the third case.
        EXPECT_EQ(scheduled(), c.stillScheduled) << c.name;
        // The client is detached before its queue goes out of scope at the end of this round. The
        // edition is then taken out of the scheduler for the case that did not do so, or it would
        // be counted in the next round.
        ZQClient::Detach(client.client());
        (void)ZQKernel::Instance()->Unschedule(first);
    }
    // Nothing to delete is success, announced to nobody.
    WipQueue client;
    ZQClient::Attach(client.client());
    ASSERT_EQ(db.exec("DELETE FROM " + table("edition")), 0);
    EXPECT_EQ(ZQBusinessEdition::DeleteAllScheduledForBV(*t), 0);
    EXPECT_EQ(ZQBusinessEdition::DeleteAllScheduledForProc(*nightly), 0);
    EXPECT_TRUE(announced(client).empty());
}

TEST_F(EditionTable, NullColumnsReadAsEmptyOrZero) {
    // The columns not named here stay null, among them the process name, the target table and the
    // source type.
    exec("INSERT INTO " + table("edition") +
         " (businessview, editionNumber, status, reschedule, retries, bvtype, StepGroupType)"
         " VALUES ('S', 7, 4, 0, 0, 0, 0)");
    ZQBusinessEdition e;
    ASSERT_EQ(e.Retrieve(7), 0);
    EXPECT_TRUE(e.getProcessName().empty());
    EXPECT_TRUE(e.getTargetTableID().empty());
    EXPECT_EQ(e.getSourceIRType(), 0);
    EXPECT_EQ(e.getEditionProcess(), 0);
}

TEST_F(EditionTable, TheMetadataLibraryReadsTheServersRows) {
    auto s = step("S", 5);
    ASSERT_EQ(s->setStatus(BusinessView::Test), 0);
    ASSERT_EQ(s->update(), 0);
    stored(s.get(), {.status = ZQBusinessEdition::kSuccessful, .scheduledIn = -7200});
    // Planned a minute ago against two hours for the one before, so this is the current edition;
    // the failed one stored next must not take its place.
    const ZQBusinessEdition latest = stored(s.get(), {.status = ZQBusinessEdition::kSuccessful, .scheduledIn = -60});
    stored(s.get(), {.status = ZQBusinessEdition::kFailed});
    ZQRC rc;
    EXPECT_EQ(s->getCurrentEdition(s->getDIRId(), rc), static_cast<std::uint32_t>(latest.getEditionNumber()));
    EXPECT_EQ(rc, 0);

    // Edition rows carry the step's name as well as its id, so renaming the step has to reach them
    // too.
    ASSERT_EQ(s->setName("S RENAMED"), 0);
    ASSERT_EQ(s->update(), 0);
    ZQBusinessEdition read;
    ASSERT_EQ(read.Retrieve(latest.getEditionNumber()), 0);
    EXPECT_EQ(read.getBusinessView(), ZQSTRING("S RENAMED"));
    // All three rows follow the new name, the failed one included.
    EXPECT_EQ(editions("businessview = 'S RENAMED'"), 3);
}

}  // namespace
