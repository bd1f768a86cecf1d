// Subjects on a control database: the record and its life cycle, isInUse
// and destroyId, the lists, the members, the user's access and the
// subject's processes.
#include <algorithm>

#include "proctesting.h"

namespace proctest {
namespace {

using Names = std::vector<std::string>;

using SubjectTest = ProcessDatabase;

TEST_F(SubjectTest, TheContactTakesAtMost64Characters) {
    Subject s;
    ASSERT_EQ(s.setContact(ZQSTRING(std::string(64, 'c'))), 0);
    EXPECT_EQ(s.setContact(ZQSTRING(std::string(65, 'd'))), qmd::kTooLong);
    EXPECT_EQ(text(s.getContact()), std::string(64, 'c'));
}

TEST_F(SubjectTest, CreateRetrieveAndUpdate) {
    auto s = subject("area");
    ASSERT_EQ(s->setContact("owner"), 0);
    ASSERT_EQ(s->update(), 0);
    Subject byName, byId;
    ASSERT_EQ(byName.retrieve("area"), 0);
    EXPECT_EQ(text(byName.getContact()), "owner");
    EXPECT_EQ(byName.isValid(), 1);
    DIRId id = s->getDIRId();
    ASSERT_EQ(byId.retrieveId(id), 0);
    EXPECT_EQ(text(byId.getName()), "area");
    ZQRC rc;
    std::unique_ptr<DIRBase> byKind(DIRBase::retrieveIdBase(id, DIRBase::SubjectType, rc));
    EXPECT_EQ(rc, 0);
}

TEST_F(SubjectTest, ASecondSubjectOfTheNameIs3105AndKeepsItsFlag) {
    auto first = subject("twice");
    Subject second;
    ASSERT_EQ(second.setName("twice"), 0);
    const ZQRC rc = second.create(1);
    EXPECT_EQ(rc, qmd::kDuplicateName);
    EXPECT_EQ(text(rc.token(0)), "Subject");
    EXPECT_EQ(text(rc.token(1)), "twice");
    EXPECT_EQ(second.isValid(), 0);
}

TEST_F(SubjectTest, UpdateNeedsAStoredSubjectAndTheRowAsRead) {
    Subject fresh;
    EXPECT_EQ(fresh.update(), qmd::kNotStored);
    auto s = subject("contested");
    Subject other;
    DIRId id = s->getDIRId();
    ASSERT_EQ(other.retrieveId(id), 0);
    ASSERT_EQ(other.update(), 0);
    EXPECT_EQ(s->update(), qmd::kChangedSinceRead);
}

TEST_F(SubjectTest, RetrieveOfAnUnknownNameKeepsTheFlag) {
    auto s = subject("kept");
    const ZQRC rc = s->retrieve("unknown");
    EXPECT_EQ(rc, qmd::kNotFound);
    EXPECT_EQ(rc.GetDomain(), ZQRC::WhsQMD);
    EXPECT_EQ(s->isValid(), 1);
    DIRId unknown;
    unknown.setValue("0000000042");
    EXPECT_EQ(s->retrieveId(unknown), qmd::kNotFound);
    EXPECT_EQ(s->isValid(), 0);
}

TEST_F(SubjectTest, ListsRunToTheirEnd) {
    Subject lister;
    ZQRC rc = lister.listFirst();
    EXPECT_EQ(rc, qmd::kNotFound);
    EXPECT_EQ(text(rc.GetMethodName()), " Subject::listFirst");
    EXPECT_EQ(text(rc.token(1)), "");
    EXPECT_EQ(lister.listNext(), qmd::kNoListing);
    auto b = subject("b");
    auto a = subject("a");
    ZQRC end;
    EXPECT_EQ(walk(lister, lister.listFirst(), &end), (Names{"a", "b"}));
    EXPECT_EQ(text(end.GetMethodName()), "Subject::ListNext");
    EXPECT_EQ(lister.listNext(), qmd::kNoListing);
}

TEST_F(SubjectTest, TheListsByLinkedObject) {
    auto a = subject("a");
    auto b = subject("b");
    auto g = group("group");
    auto s = step("S1");
    auto p = process("p");
    ASSERT_EQ(a->addSecurityGroup(g.get()), 0);
    ASSERT_EQ(b->addSecurityGroup(g.get()), 0);
    ASSERT_EQ(b->addBusinessView(s.get()), 0);
    ASSERT_EQ(a->addProcess(p.get()), 0);
    relate("Process_TO_DR", idOf(*p), "T000000001");
    relate("IR_TO_DR_Rel", "I000000001", "T000000001");
    Subject lister;
    DIRId gid = g->getDIRId(), sid = s->getDIRId(), pid = p->getDIRId(), iid;
    iid.setValue("I000000001");
    Names bySG = walk(lister, lister.listFirstBySG(gid));
    std::sort(bySG.begin(), bySG.end());
    EXPECT_EQ(bySG, (Names{"a", "b"}));
    EXPECT_EQ(walk(lister, lister.listFirstByBV(sid)), Names{"b"});
    EXPECT_EQ(walk(lister, lister.listFirstByProcess(pid)), Names{"a"});
    // Started twice, a list starts afresh.
    ASSERT_EQ(lister.listFirstByProcess(pid), 0);
    ASSERT_EQ(lister.listFirstByProcess(pid), 0);
    EXPECT_EQ(text(lister.getName()), "a");
    EXPECT_EQ(walk(lister, lister.listFirstByIR(iid)), Names{"a"});
    const ZQRC rc = lister.listFirstBySG(pid);
    EXPECT_EQ(rc, qmd::kNotFound);
    EXPECT_EQ(text(rc.GetMethodName()), " Subject::listFirstBySG");
}

TEST_F(SubjectTest, ListNextReadsEachSubjectsOwnRelations) {
    auto a = subject("a");
    auto b = subject("b");
    auto s = step("S1");
    ASSERT_EQ(a->addBusinessView(s.get()), 0);
    Subject lister;
    ASSERT_EQ(lister.listFirst(), 0);
    ZQRC rc;
    EXPECT_EQ(lister.getBusinessViewList()->entries(rc), 1);
    ASSERT_EQ(lister.listNext(), 0);
    EXPECT_EQ(lister.getBusinessViewList()->entries(rc), 0);
}

TEST_F(SubjectTest, TheAccessListAndCheckFollowTheLoggedOnUsersGroups) {
    auto open = subject("open");
    auto closed = subject("closed");
    auto g = group("members");
    auto other = group("others");
    auto u = user("someone");
    ASSERT_EQ(g->addUser(u.get()), 0);
    ASSERT_EQ(open->addSecurityGroup(g.get()), 0);
    ASSERT_EQ(closed->addSecurityGroup(other.get()), 0);

    Subject lister;
    int access = 7;
    EXPECT_EQ(lister.listFirstAccess(), qmd::kNoLoggedOnUser);
    EXPECT_EQ(open->checkUserAccess(access), qmd::kNoLoggedOnUser);
    EXPECT_EQ(access, 7);

    ASSERT_EQ(ZQUser::setLoggedOnUser(u.get()), 0);
    EXPECT_EQ(walk(lister, lister.listFirstAccess()), Names{"open"});
    ASSERT_EQ(open->checkUserAccess(access), 0);
    EXPECT_EQ(access, 1);
    ASSERT_EQ(closed->checkUserAccess(access), 0);
    EXPECT_EQ(access, 0);
    Subject never;
    access = 7;
    ASSERT_EQ(never.checkUserAccess(access), 0);
    EXPECT_EQ(access, 0);
}

TEST_F(SubjectTest, IsInUseAndDestroyIdCountStepsThenProcesses) {
    auto withStep = subject("with step");
    auto withProcess = subject("with process");
    auto withGroup = subject("with group");
    auto s = step("S1");
    auto p = process("p");
    auto g = group("g");
    ASSERT_EQ(withStep->addBusinessView(s.get()), 0);
    ASSERT_EQ(withStep->addProcess(p.get()), 0);
    ASSERT_EQ(withProcess->addProcess(process("q").get()), 0);
    ASSERT_EQ(withGroup->addSecurityGroup(g.get()), 0);
    EXPECT_EQ(withStep->isInUse(), qmd::kSubjectHasSteps);
    EXPECT_EQ(withProcess->isInUse(), qmd::kSubjectHasProcesses);
    EXPECT_EQ(withGroup->isInUse(), 0);
    EXPECT_EQ(Subject().isInUse(), qmd::kNotStored);

    DIRId stepId = withStep->getDIRId(), processId = withProcess->getDIRId(),
          groupId = withGroup->getDIRId();
    EXPECT_EQ(Subject::destroyId(stepId, 1), qmd::kSubjectHasSteps);
    EXPECT_EQ(Subject::destroyId(processId, 1), qmd::kSubjectHasProcesses);
    EXPECT_EQ(count("Subject"), 3);
    ASSERT_EQ(Subject::destroyId(groupId, 1), 0);
    EXPECT_EQ(count("Subject"), 2);
    EXPECT_EQ(rows("COLL_TO_SG"), 0);

    DIRId unknown;
    unknown.setValue("0000000042");
    EXPECT_EQ(Subject::destroyId(unknown, 0), 0);
    EXPECT_EQ(Subject::destroyId(unknown, 1), qmd::kNotFound);
}

TEST_F(SubjectTest, MembersAreLinkedOnceAndAProcessMovesBetweenSubjects) {
    auto first = subject("first");
    auto second = subject("second");
    auto g = group("g");
    auto p = process("p");
    ASSERT_EQ(first->addSecurityGroup(g.get()), 0);
    EXPECT_EQ(first->addSecurityGroup(g.get()), qmd::kDuplicateTarget);
    ASSERT_EQ(first->addProcess(p.get()), 0);
    ASSERT_EQ(second->addProcess(p.get()), 0);
    EXPECT_EQ(rows("COLL_TO_Process"), 1);
    EXPECT_EQ(rows("COLL_TO_Process", idOf(*second), idOf(*p)), 1);
    ASSERT_EQ(second->removeProcess(p.get()), 0);
    EXPECT_EQ(second->removeProcess(p.get()), 0);
    EXPECT_EQ(rows("COLL_TO_Process"), 0);

    Subject unstored;
    Process never;
    const ZQRC rc = first->addProcess(&never);
    EXPECT_EQ(rc, qmd::kNotStored);
    EXPECT_EQ(text(rc.GetMethodName()), " Subject::addProcess");
    EXPECT_EQ(first->addBusinessView(nullptr), qmd::kNotStored);
    EXPECT_EQ(unstored.addSecurityGroup(g.get()), qmd::kNotStored);
    EXPECT_EQ(unstored.removeSecurityGroup(g.get()), qmd::kNotStored);
}

TEST_F(SubjectTest, ASubjectCreatesAndReadsItsProcesses) {
    auto area = subject("area");
    Process created;
    ASSERT_EQ(created.setName("made here"), 0);
    ASSERT_EQ(area->createProcess(&created), 0);
    EXPECT_EQ(text(created.getSubjectName()), "area");
    EXPECT_EQ(rows("COLL_TO_Process", idOf(*area), idOf(created)), 1);
    Process read;
    ASSERT_EQ(area->retrieveProcess("made here", &read), 0);
    EXPECT_EQ(idOf(read), idOf(created));
    EXPECT_EQ(area->retrieveProcess("unknown", &read), qmd::kNotFound);

    Subject unstored;
    EXPECT_EQ(unstored.createProcess(&created), qmd::kNotStored);
    EXPECT_EQ(area->createProcess(nullptr), qmd::kNotStored);
    EXPECT_EQ(area->retrieveProcess("made here", nullptr), qmd::kNotStored);
}

}  // namespace
}  // namespace proctest
