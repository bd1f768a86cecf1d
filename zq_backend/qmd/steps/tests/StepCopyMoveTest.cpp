// A step's values copied into another step object, the removal of a copy
// that failed, and the move of a step's target table to another warehouse.
#include <string>
#include <vector>

#include "queries.h"
#include "stepcopytesting.h"
#include "steptesting.h"

using namespace steptest;

namespace {

// Each long text of a step with its setter, walked as pairs rather than by
// index into an array of member pointers.
struct TextField {
    const char* name;
    void (BusinessView::*set)(const ZQSTRING&);
};
const TextField kTextFields[] = {
    {"BVcreate", &BusinessView::setCreateStmt},         {"BVselect", &BusinessView::setSelectStmt},
    {"BVinsert", &BusinessView::setInsertStmt},         {"BVdelete", &BusinessView::setDeleteStmt},
    {"BValter", &BusinessView::setAlterStmt},           {"BVgroupBy", &BusinessView::setGroupByClause},
    {"BVfrompart", &BusinessView::setFromPartOfSelect}, {"BVupdate", &BusinessView::setUpdateStmt}};

class StepCopyMove : public StepDatabase {
protected:
    // Every copied setting away from its default, each long text "<prefix> <name>".
    static void fill(BusinessView& bv, const std::string& prefix) {
        ASSERT_EQ(bv.setShortDescription(prefix + " short"), 0);
        bv.setLongDescription(prefix + " long");
        bv.makePersistent();
        ASSERT_EQ(bv.setVersion(7), 0);
        ASSERT_EQ(bv.setContact(prefix + " contact"), 0);
        bv.makeAtomic();
        bv.setExternallyPopulated(1);
        ASSERT_EQ(bv.setDataNotPresentBehavior(2), 0);
        ASSERT_EQ(bv.setByRequestSchedule(1), 0);
        ASSERT_EQ(bv.setAutoGenSelectStmt(1), 0);
        ASSERT_EQ(bv.setGrantToPublic(1), 0);
        ASSERT_EQ(bv.setRetryInterval(30), 0);
        ASSERT_EQ(bv.setRetryCount(4), 0);
        ASSERT_EQ(bv.setCreateTarTab(1), 0);
        bv.setBVType(0x10000);
        ASSERT_EQ(bv.setSQLWarningBehavior(3), 0);
        ASSERT_EQ(bv.setSelectDistinct(1), 0);
        ASSERT_EQ(bv.setGroupBy(1), 0);
        ASSERT_EQ(bv.setHaving(1), 0);
        ASSERT_EQ(bv.setAutoGenCreateStmt(1), 0);
        ASSERT_EQ(bv.setCommitDelete(1), 0);
        ASSERT_EQ(bv.setCommitRowCount(500), 0);
        ASSERT_EQ(bv.setHasSchedules(1), 0);
        ASSERT_EQ(bv.setUserGenUpdateStmt(1), 0);
        ASSERT_EQ(bv.setTraceLevel(3), 0);
        ASSERT_EQ(bv.setEnableTrace(1), 0);
        ASSERT_EQ(bv.setDependencyFlag(0), 0);
        for (const TextField& f : kTextFields) (bv.*f.set)(ZQSTRING(prefix + " " + f.name));
        ASSERT_EQ(bv.setEUIJoinXY(ZQSTRING(prefix + " layout")), 0);
    }
    // What copy carries, as text.
    static std::vector<std::string> copied(BusinessView& bv) {
        ZQRC rc;
        std::vector<std::string> p = {
            text(bv.getName()), text(bv.getShortDescription()), text(bv.getLongDescription(rc)),
            std::to_string(bv.getStatus()), std::to_string(bv.getVersion()), text(bv.getContact()),
            std::to_string(bv.isAtomic()), std::to_string(bv.getExternallyPopulated()),
            std::to_string(bv.getDataNotPresentBehavior()), std::to_string(bv.getByRequestSchedule()),
            std::to_string(bv.getAutoGenSelectStmt()), std::to_string(bv.getGrantToPublicBVOnly()),
            std::to_string(bv.getRetryInterval(rc)), std::to_string(bv.getRetryCount(rc)),
            std::to_string(bv.getCreateTarTabBVOnly()), std::to_string(bv.getBVType()),
            std::to_string(bv.getSQLWarningBehavior()), std::to_string(bv.getSelectDistinct()),
            std::to_string(bv.getGroupBy()), std::to_string(bv.getHaving()), text(bv.getStepSubType()),
            std::to_string(bv.getAutoGenCreateStmtBVOnly()), std::to_string(bv.getCommitDelete()),
            std::to_string(bv.getCommitRowCount()), std::to_string(bv.getStepType()),
            std::to_string(bv.hasSchedules()), std::to_string(bv.hasMultiDRLink()),
            std::to_string(bv.getUserGenUpdateStmt()), std::to_string(bv.getTraceLevel()),
            std::to_string(bv.getEnableTrace()), std::to_string(bv.getDependencyFlag()), text(bv.getEUIJoinXY())};
        for (const TextField& f : kTextFields) p.push_back(text(bv.getLongText(f.name, rc)));
        p.push_back(blobOf(bv));
        EXPECT_EQ(rc, 0);
        return p;
    }
    static std::string blobOf(BusinessView& bv) {
        ZQRC rc;
        const long length = bv.getBLOBDATALength(rc);
        const unsigned char* bytes = bv.getBLOBDATA(rc);
        EXPECT_EQ(rc, 0);
        return bytes ? std::string(reinterpret_cast<const char*>(bytes), length) : std::string();
    }
    // A stored step read anew by id: its long values not loaded yet.
    std::unique_ptr<BusinessView> fresh(const BusinessView& bv) {
        auto read = std::make_unique<BusinessView>();
        DIRId id = bv.getDIRId();
        EXPECT_EQ(read->retrieveId(id), 0);
        return read;
    }
    std::string targetOf(const BusinessView& bv, const char* relation) {
        const auto r = zqtest::queryRows(db.connection(), ZQSTRING("SELECT target_rztid FROM " +
                                                                   text(db.table("relationship")) +
                                                                   " WHERE relation_name = '" + relation +
                                                                   "' AND source_rztid = '" + idOf(bv) + "'"));
        return r.size() == 1 ? r[0][0] : "<" + std::to_string(r.size()) + " rows>";
    }
    // A table object read anew by id. The tests link steps with such
    // objects: the object that created a table still takes its first
    // update for a rename.
    std::unique_ptr<DataResource> reread(const DataResource& dr) {
        auto read = std::make_unique<DataResource>();
        DIRId id = dr.getDIRId();
        EXPECT_EQ(read->retrieveId(id), 0);
        return read;
    }
    std::string ownerOf(const DataResource& dr) {
        const auto r = zqtest::queryRows(db.connection(), ZQSTRING("SELECT source_rztid FROM " +
                                                                   text(db.table("relationship")) +
                                                                   " WHERE relation_name = 'IR_TO_DR_Rel'"
                                                                   " AND target_rztid = '" + idOf(dr) + "'"));
        return r.size() == 1 ? r[0][0] : "<" + std::to_string(r.size()) + " rows>";
    }
};

TEST_F(StepCopyMove, ACopyTakesTheValuesAndKeepsItsOwnIdentityAndLinks) {
    auto src = step("source step", BusinessView::Test);
    fill(*src, "src");
    const std::string blob("\x01\x00\x02 binary", 9);
    ASSERT_EQ(src->setBLOBDATA(static_cast<long>(blob.size()), blob.data()), 0);
    ASSERT_EQ(src->update(), 0);

    auto copy = step("copy step");
    ASSERT_EQ(copy->setPrimaryKeyNew(1), 0);
    ASSERT_EQ(copy->setForeignKeyNew(1), 0);
    ASSERT_EQ(copy->setProgFuncId(idFrom("P000000042")), 0);
    auto ir = warehouse("W", "SALES", "h1");
    auto table = reread(*this->table(*ir, "S.T"));
    ASSERT_EQ(copy->setTargetResource(table.get()), 0);
    const DIRId copyId = copy->getDIRId();
    const TimeStamp created = copy->getCreationTS();

    // From a step read anew: every value comes from the control database.
    auto stored = fresh(*src);
    ASSERT_EQ(copy->copy(stored.get()), 0);
    const std::vector<std::string> expected = copied(*stored);
    EXPECT_EQ(copied(*copy), expected);
    EXPECT_EQ(copy->getDIRId(), copyId);
    EXPECT_EQ(copy->getCreationTS().get_Stamp(), created.get_Stamp());
    EXPECT_EQ(copy->getPrimaryKeyNew(), 1);
    EXPECT_EQ(copy->getForeignKeyNew(), 1);
    EXPECT_EQ(copy->getProgFuncId().getValue(), std::string("P000000042"));
    EXPECT_TRUE(copy->isStored());
    EXPECT_EQ(targetOf(*copy, "BV_TO_Output_DR"), idOf(*table)) << "the copy keeps its links";
    EXPECT_EQ(rows("BV_TO_Output_DR", idOf(*src)), 0) << "and gains none of the source's";

    // Stored under a name of its own, the copy's row and long values are the source's.
    ASSERT_EQ(copy->setName("copy step"), 0);
    ASSERT_EQ(copy->update(), 0);
    auto reread = fresh(*copy);
    std::vector<std::string> renamed = expected;
    renamed[0] = "copy step";
    EXPECT_EQ(copied(*reread), renamed);
    EXPECT_EQ(column("businessview", "status", idOf(*copy)), "Test");
}

TEST_F(StepCopyMove, EmptyTextsLeaveTheCopysOwnAndAnEmptyBinaryValueIsCopied) {
    auto src = step("plain");
    auto copy = step("holder");
    copy->setSelectStmt("SELECT 1");
    ASSERT_EQ(copy->setBLOBDATA(3, "xyz"), 0);
    ASSERT_EQ(copy->update(), 0);
    auto holder = fresh(*copy);
    ASSERT_EQ(holder->copy(fresh(*src).get()), 0);
    ZQRC rc;
    EXPECT_EQ(text(holder->getLongText("BVselect", rc)), "SELECT 1");
    EXPECT_EQ(holder->getBLOBDATALength(rc), 0);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(text(holder->getName()), "plain");
}

TEST_F(StepCopyMove, AFailedReadOfTheSourceLeavesTheCopyAsItWas) {
    auto src = step("damaged");
    fill(*src, "src");
    ASSERT_EQ(src->update(), 0);
    // A binary value whose only chunk is number 2 does not join: 3121 on read.
    exec("INSERT INTO " + text(db.table("binarydata")) + " (name, rztid, seqno, data) VALUES ('BLOBDATA', '" +
         idOf(*src) + "', 2, NULL)");
    auto copy = step("untouched");
    fill(*copy, "own");
    const std::vector<std::string> before = copied(*copy);
    ZQRC rc = copy->copy(fresh(*src).get());
    EXPECT_EQ(rc, qmd::kDamagedValue);
    EXPECT_NE(text(rc.GetComment()).find("BusinessView::Copy"), std::string::npos) << text(rc.GetComment());
    EXPECT_EQ(copied(*copy), before);

    rc = copy->copy(nullptr);
    EXPECT_EQ(rc, qmd::kNoLinkToCopy);
    EXPECT_EQ(copied(*copy), before);
    EXPECT_EQ(copy->copy(copy.get()), 0) << "a copy from itself changes nothing";
    EXPECT_EQ(copied(*copy), before);
}

TEST_F(StepCopyMove, DeletingAFailedCopyRemovesItAndHandsBackTheCallersFailure) {
    auto copy = step("half made");
    auto other = step("other");
    relate("BV_POSTCASCADE_TO_BV", idOf(*copy), idOf(*other));
    copy->setSelectStmt("SELECT 2");
    ASSERT_EQ(copy->update(), 0);
    ZQRC failure = qmd::failure(qmd::kNotFound, "TEST", "Test::caller", {"a", "b"});
    const ZQSTRING callerComment = failure.GetComment();

    ZQRC rc = StepCopyAccess::deleteCopiedBV(*copy, failure);
    EXPECT_EQ(rc, qmd::kNotFound);
    EXPECT_EQ(text(rc.GetMethodName()), "Test::caller");
    ZQSTRING t1, t2, t3, t4, t5, t6, t7, t8, t9, t10;
    rc.GetZQMessage(t1, t2, t3, t4, t5, t6, t7, t8, t9, t10);
    EXPECT_EQ(text(t1) + text(t2), "ab");
    EXPECT_NE(text(rc.GetComment()).find("BusinessView::deleteCopiedBV"), std::string::npos);
    EXPECT_EQ(failure.GetComment(), callerComment) << "the caller's own code stays as it was";
    EXPECT_EQ(count("businessview", "WHERE rztid = '" + idOf(*copy) + "'"), 0);
    EXPECT_EQ(rowsNaming(idOf(*copy)), 0);
    EXPECT_EQ(count("businessview", "WHERE rztid = '" + idOf(*other) + "'"), 1);
    EXPECT_FALSE(copy->isStored());
    EXPECT_EQ(text(copy->getName()), "half made") << "the object keeps its values";

    // The deletion failing (nothing left to delete, or never stored) changes nothing of the answer.
    BusinessView never;
    for (BusinessView* bv : {copy.get(), &never}) {
        rc = StepCopyAccess::deleteCopiedBV(*bv, failure);
        EXPECT_EQ(rc, qmd::kNotFound);
        EXPECT_NE(text(rc.GetComment()).find("BusinessView::deleteCopiedBV"), std::string::npos);
    }
}

// A step S writes table T of warehouse A; steps R1 and R2 read T
// ("BV_TO_ChildBV" rows to S) from A and write to a warehouse on the
// database MART. Moving T to B, a warehouse on MART, makes the readers'
// source and target one database: their atomic flags drop to 0.
class StepMove : public StepCopyMove {
protected:
    void SetUp() override {
        StepCopyMove::SetUp();
        a = warehouse("A", "SALES", "h1");
        b = warehouse("B", "MART", "h2");
        mart = warehouse("M", "MART", "h2");
        t = reread(*table(*a, "S.T"));
        s = step("S");
        ASSERT_EQ(s->setTargetResource(t.get()), 0);
        ASSERT_EQ(s->setTargetIR(a.get()), 0);
        // S itself reads from MART: after the move it is atomic too.
        ASSERT_EQ(s->setSourceIR(mart.get()), 0);
        ASSERT_EQ(s->update(), 0);
        for (const char* name : {"R1", "R2"}) {
            readers.push_back(step(name));
            BusinessView& r = *readers.back();
            source(r, *t);
            relate("BV_TO_ChildBV", idOf(r), idOf(*s));
            ASSERT_EQ(r.setSourceIR(a.get()), 0);
            ASSERT_EQ(r.setTargetIR(mart.get()), 0);
            ASSERT_EQ(r.update(), 0);  // the flag computed: two databases
        }
        ASSERT_EQ(atomicFlags(), "1 1 1");
    }
    // The stored flags of S, R1 and R2.
    std::string atomicFlags() {
        std::string flags = column("businessview", "atomic_flag", idOf(*s));
        for (const auto& r : readers) flags += " " + column("businessview", "atomic_flag", idOf(*r));
        return flags;
    }
    // Where everything points, as text.
    std::string links() {
        std::string l = "table in " + ownerOf(*t) + ", irname " + column("dataresource", "irname", idOf(*t)) +
                        ", S target " + targetOf(*s, "BV_TO_TargetIR");
        for (const auto& r : readers) l += ", " + text(r->getName()) + " source " + targetOf(*r, "BV_TO_SourceIR");
        return l + ", flags " + atomicFlags();
    }
    std::string linksIn(const InformationResource& ir) {
        const std::string id = idOf(ir), name = text(ir.getName());
        return "table in " + id + ", irname " + name + ", S target " + id + ", R1 source " + id + ", R2 source " +
               id;
    }

    std::unique_ptr<InformationResource> a, b, mart;
    std::unique_ptr<DataResource> t;
    std::unique_ptr<BusinessView> s;
    std::vector<std::unique_ptr<BusinessView>> readers;
};

TEST_F(StepMove, TheTableTheStepAndTheReadersMoveToTheNewWarehouse) {
    ASSERT_EQ(links(), linksIn(*a) + ", flags 1 1 1");
    const ZQRC rc = s->move(b.get());
    ASSERT_EQ(rc, 0) << text(rc.GetMethodName()) << ": " << text(rc.GetComment());
    EXPECT_EQ(links(), linksIn(*b) + ", flags 0 0 0");
    EXPECT_EQ(s->isAtomic(), 0);
    ZQRC read;
    InformationResource* now = s->getTargetIR(read);
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(idOf(*now), idOf(*b));
}

TEST_F(StepMove, AFailureAtTheLastStepUndoesTheWholeMove) {
    // Another writer changed S's row since it was read: the update of its
    // atomic flag, the move's last write, fails with 3119.
    exec("UPDATE " + text(db.table("businessview")) + " SET update_ts = '2001-02-03 04:05:06' WHERE rztid = '" +
         idOf(*s) + "'");
    const std::string before = links();
    ZQRC rc = s->move(b.get());
    EXPECT_EQ(rc, qmd::kChangedSinceRead);
    EXPECT_EQ(links(), before) << "nothing of the move stays";
    EXPECT_EQ(s->isAtomic(), 1);
    // The step reads its links anew: the table's warehouse is A again.
    ZQRC read;
    InformationResource* target = s->getTargetIR(read);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(idOf(*target), idOf(*a));
}

TEST_F(StepMove, AFailureHalfWayThroughTheReadersUndoesTheWholeMove) {
    // The second reader's new source link is refused: by then the table has
    // moved, S points to B and R1 reads from B.
    ASSERT_EQ(db.refuseLinks("INSERT", "source_rztid", "businessview", "R2"), 0);
    const std::string before = links();
    ZQRC rc = s->move(b.get());
    EXPECT_NE(rc, 0);
    EXPECT_NE(text(rc.GetComment()).find("BusinessView::move"), std::string::npos) << text(rc.GetComment());
    EXPECT_EQ(links(), before);
    EXPECT_EQ(s->isAtomic(), 1);
}

TEST_F(StepMove, RefusalsChangeNothing) {
    const std::string before = links();
    BusinessView unstored;
    ASSERT_EQ(unstored.setName("loose"), 0);
    ZQRC rc = unstored.move(b.get());
    EXPECT_EQ(rc, qmd::kNotStored);
    ZQSTRING t1, t2, t3, t4, t5, t6, t7, t8, t9, t10;
    rc.GetZQMessage(t1, t2, t3, t4, t5, t6, t7, t8, t9, t10);
    EXPECT_EQ(text(t1) + "/" + text(t2), "BusinessView/loose");
    EXPECT_EQ(text(rc.GetMethodName()), "BusinessView::move");

    rc = s->move(nullptr);
    EXPECT_EQ(rc, qmd::kNullObject);
    EXPECT_NE(text(rc.GetComment()).find("BusinessView::move"), std::string::npos);

    // A table whose highest state is Production stays where it is.
    ASSERT_EQ(t->setHighestStatus(BusinessView::Production), 0);
    ASSERT_EQ(t->update(0), 0);
    rc = s->move(b.get());
    EXPECT_EQ(rc, qmd::kTableInProduction);
    EXPECT_NE(text(rc.GetComment()).find("BusinessView::move"), std::string::npos);
    EXPECT_EQ(links(), before);

    // A step without a target warehouse: 3713.
    auto lone = step("no target");
    rc = lone->move(b.get());
    EXPECT_EQ(rc, qmd::kNoTargetSource);
    EXPECT_NE(text(rc.GetComment()).find("BusinessView::move"), std::string::npos);
}

}  // namespace
