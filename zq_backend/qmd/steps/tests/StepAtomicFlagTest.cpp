// Names for SQL literals, the step's atomic flag and the check for maps the
// step can run.
#include "sqltesting.h"

using namespace steptest;

namespace {

// Two quotes in a row count as a pair already prepared, so a prepared name can go through again
// unchanged. Three quotes are one pair and one lone quote and give four. The price is that O'Neil
// and O''Neil both come out as O''Neil, so the result does not tell the two names apart.
TEST(StepNameQuoting, LoneQuotesAreDoubledAndPairsKept) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"", ""},
        {"PAYROLL", "PAYROLL"},
        {"O'Neil", "O''Neil"},
        {"'", "''"},
        {"a'", "a''"},
        {"O''Neil", "O''Neil"},
        {"'''", "''''"},
        {"'a''b", "''a''b"},
        {"x'y'z", "x''y''z"},
    };
    for (const auto& c : cases) {
        const ZQSTRING once = BusinessView::getNameSingleQ(ZQSTRING(c.in));
        EXPECT_EQ(text(once), c.out) << c.in;
        EXPECT_EQ(text(BusinessView::getNameSingleQ(once)), c.out) << "prepared twice: " << c.in;
    }
    // Any step object serves, stored or not.
    BusinessView bv;
    EXPECT_EQ(text(bv.getNameSingleQ(ZQSTRING("it's"))), "it''s");
}

class StepAtomicFlag : public StepSqlDatabase {
protected:
    // The step reads from a source in database srcDb on srcHost and writes
    // to one in tgtDb on tgtHost.
    std::unique_ptr<BusinessView> between(const char* name, const char* srcDb, const char* srcHost,
                                          const char* tgtDb, const char* tgtHost) {
        auto bv = step(name);
        sources.push_back(warehouse((std::string(name) + " source").c_str(), srcDb, srcHost));
        targets.push_back(warehouse((std::string(name) + " target").c_str(), tgtDb, tgtHost));
        EXPECT_EQ(bv->setSourceIR(sources.back().get()), 0);
        EXPECT_EQ(bv->setTargetIR(targets.back().get()), 0);
        return bv;
    }
    // The flag as the step's row holds it.
    std::string stored(const BusinessView& bv) { return column("businessview", "atomic_flag", idOf(bv)); }
    // Flags the step's row as written by someone else since it was read: a
    // write through the object now fails with 3119.
    void touch(const BusinessView& bv) {
        exec("UPDATE " + text(db.table("businessview")) +
             " SET update_ts = '2001-02-03 04:05:06' WHERE rztid = '" + idOf(bv) + "'");
    }

    // Owns the warehouses for the length of the test, as the step is given only raw pointers. A
    // growing vector moves the pointers and not the objects, so references taken through back()
    // stay valid.
    std::vector<std::unique_ptr<InformationResource>> sources, targets;
};

TEST_F(StepAtomicFlag, TheFlagFollowsSourceTargetAndCommitCount) {
    enum Change { none, commitCount, otherSubType, sourceConnectString, targetConnectString };
    // Flag 0 needs the same database name, letter for letter, the same host and sub-type, no
    // connect string on either side and no commit count. Each row after the first breaks one of
    // these and must give 1: Sales against SALES already counts as another database.
    const struct {
        const char* name;
        const char* srcDb;
        const char* srcHost;
        const char* tgtDb;
        const char* tgtHost;
        Change change;
        int flag;
    } cases[] = {
        {"one database", "SALES", "h1", "SALES", "h1", none, 0},
        {"commit count", "SALES", "h1", "SALES", "h1", commitCount, 1},
        {"name case", "SALES", "h1", "Sales", "h1", none, 1},
        {"other host", "SALES", "h1", "SALES", "h2", none, 1},
        {"other sub-type", "SALES", "h1", "SALES", "h1", otherSubType, 1},
        {"source connect string", "SALES", "h1", "SALES", "h1", sourceConnectString, 1},
        {"target connect string", "SALES", "h1", "SALES", "h1", targetConnectString, 1},
    };
    for (const auto& c : cases) {
        auto bv = between(c.name, c.srcDb, c.srcHost, c.tgtDb, c.tgtHost);
        InformationResource& src = *sources.back();
        InformationResource& tgt = *targets.back();
        switch (c.change) {
            case none: break;
            case commitCount: ASSERT_EQ(bv->setCommitRowCount(500), 0); break;
            case otherSubType:
                ASSERT_EQ(tgt.setSubdbType(IR_SDBTYPE_KYLAR), 0);
                ASSERT_EQ(tgt.update(), 0);
                break;
            case sourceConnectString:
                ASSERT_EQ(src.setUseODBCConnectString(1), 0);
                ASSERT_EQ(src.update(), 0);
                break;
            case targetConnectString:
                ASSERT_EQ(tgt.setUseODBCConnectString(1), 0);
                ASSERT_EQ(tgt.update(), 0);
                break;
        }
        // The object holds the other value, so the step is written.
        if (c.flag == 0) bv->makeAtomic(); else bv->makeComposite();
        EXPECT_EQ(bv->adjustAtomicFlag(), 0) << c.name;
        EXPECT_EQ(bv->isAtomic(), c.flag) << c.name;
        EXPECT_EQ(stored(*bv), std::to_string(c.flag)) << c.name;
    }
}

TEST_F(StepAtomicFlag, AnUnchangedFlagIsNotWritten) {
    auto bv = between("S", "SALES", "h1", "SALES", "h1");
    bv->makeAtomic();
    ASSERT_EQ(bv->adjustAtomicFlag(), 0);
    ASSERT_EQ(bv->isAtomic(), 0);
    // The row and the object both hold 0 now. With the row's stamp changed, a write would return
    // 3119, so success in the next call proves that none was tried.
    touch(*bv);
    EXPECT_EQ(bv->adjustAtomicFlag(), 0) << "a write would have met the newer row";

    // A change is written, and its failure returned as the update gave it.
    bv->makeAtomic();
    // The new flag is compared with the object's, not with the row's: the row already holds 0, yet
    // the object's 1 is enough to start a write. The object takes the new flag and does not go
    // back when the write fails.
    const ZQRC rc = bv->adjustAtomicFlag();
    EXPECT_EQ(rc, 3119);
    EXPECT_EQ(bv->isAtomic(), 0) << "the object holds the new flag";
    EXPECT_EQ(stored(*bv), "0") << "the row the one written before";
}

TEST_F(StepAtomicFlag, WithoutSourceOrTargetTheStepIsAtomic) {
    auto onlyTarget = step("ONLY TARGET");
    auto wh = warehouse("WH", "SALES", "h1");
    ASSERT_EQ(onlyTarget->setTargetIR(wh.get()), 0);
    auto nothing = step("NOTHING");
    for (BusinessView* bv : {onlyTarget.get(), nothing.get()}) {
        bv->makeComposite();
        EXPECT_EQ(bv->adjustAtomicFlag(), 0) << text(bv->getName());
        EXPECT_EQ(bv->isAtomic(), 1);
        EXPECT_EQ(stored(*bv), "1");
    }
}

TEST_F(StepAtomicFlag, AStepNotStoredIsRefused) {
    BusinessView bv;
    bv.makeComposite();
    // The refusal leaves the flag alone, so the object keeps its 0; a stored step without source
    // and target would have become 1.
    const ZQRC rc = bv.adjustAtomicFlag();
    EXPECT_EQ(rc, 3104);
    EXPECT_NE(text(rc.GetComment()).find("BusinessView::adjustAtomicFlag"), std::string::npos);
    EXPECT_EQ(bv.isAtomic(), 0) << "untouched";
}

TEST_F(StepAtomicFlag, TokenMapsCountOnlyForAStepThatIsNotAtomic) {
    auto tokens = step("TOKENS");
    map(*tokens, Map::Token, 1, "&cur_edtn", "", "");
    auto none = step("NONE");
    // A map of no kind cannot be created through its class.
    exec("INSERT INTO " + text(db.table("map")) +
         " (rztid, updated_by, update_ts, name, typeOfMap, seqNo, BVName) VALUES ('M000000001', 'test',"
         " CURRENT_TIMESTAMP, 'm', 'None', 1, 'NONE')");
    // The map carries the step's name and is related to it as well, so the 0 expected below comes
    // from its kind and not from a map that was not found.
    relate("BV_TO_Map", "M000000001", idOf(*none));
    for (int atomic : {0, 1}) {
        // The flag is changed in the object only and not stored, so checkMapsOK has to go by the
        // object: with the one token map it answers 1 at flag 0 and 0 at flag 1.
        if (atomic) tokens->makeAtomic(); else tokens->makeComposite();
        ZQRC rc;
        EXPECT_EQ(tokens->checkMapsOK(rc), atomic ? 0 : 1) << atomic;
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(none->checkMapsOK(rc), 0) << "a map of no kind never counts";
        EXPECT_EQ(rc, 0);
    }
}

TEST_F(StepAtomicFlag, MapsAreFoundByTheStepsOwnNameWhateverItsQuotes) {
    auto plain = step("O");
    auto quoted = step("O'Neil");
    auto doubled = step("O''Neil");
    auto bare = step("BARE");
    map(*quoted, Map::AttributeMap, 1, "", "", "");
    map(*doubled, Map::Literal, 1, "'x'", "", "");
    // O has no map and equals two of the other names up to their first quote, so it must stay at
    // 0. The steps are atomic, where token maps do not count; the attribute map and the literal
    // still do.
    for (BusinessView* bv : {plain.get(), quoted.get(), doubled.get(), bare.get()}) {
        bv->makeAtomic();
        ZQRC rc;
        const int expected = bv == quoted.get() || bv == doubled.get() ? 1 : 0;
        EXPECT_EQ(bv->checkMapsOK(rc), expected) << text(bv->getName());
        EXPECT_EQ(rc, 0);
    }
}

TEST_F(StepAtomicFlag, AFailedReadIsNoAnswer) {
    auto bv = step("S");
    map(*bv, Map::AttributeMap, 1, "", "", "");
    // Gone for this unit of work only.
    ASSERT_EQ(db.exec("DROP TABLE " + db.table("map")), 0);
    ZQRC rc;
    // 0 is also the answer for a step without maps, so a caller has to look at rc to tell a failed
    // read from an empty one.
    EXPECT_EQ(bv->checkMapsOK(rc), 0);
    EXPECT_NE(rc, 0);
    // The drop was not committed, so the rollback brings the table back for whatever uses this
    // database next.
    EXPECT_EQ(db.connection().rollback(), 0);
}

}  // namespace
