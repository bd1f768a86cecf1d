// The lists of the session and of its callers: the release codes, the two
// copy-outs of a cached list and the release of every slot when the session
// ends (the address sanitizer's leak check sees what a release misses).
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "CfgaTesting.h"
#include "cfgaslots.h"

namespace {

using cfgatest::call;
using cfgatest::session;

// Builds a list of `count` elements: each is appended by the list itself and then handed to `fill`
// with its zero-based index. The default `fill` leaves the elements as constructed, and a count of
// 0 gives a list with a header and no elements. The caller owns the result.
template <class T>
cfgList<T>* listOf(int count, const std::function<void(T&, int)>& fill = [](T&, int) {}) {
    auto* list = cfgList<T>::create();
    for (int i = 0; i < count; ++i) fill(*list->append(), i);
    return list;
}

// Names the nodes N0, N1 and so on, and gives each one TCP/IP data. That hangs a second record
// below every element, which a release has to free and a deep copy has to duplicate.
cfgList<cfgNode>* nodes(int count) {
    return listOf<cfgNode>(count, [](cfgNode& node, int i) {
        node.setName(("N" + std::to_string(i)).c_str());
        node.setTCPIPInfo("host.example", "svc", 0);
    });
}

// Returns a heap record that the caller must delete or hand over for release. The two parameters
// and the text give it contents of its own beneath the record.
cfgCliDsn* cliDsn() {
    auto* dsn = new cfgCliDsn;
    dsn->setName("SAMPLE");
    dsn->addParm("DBALIAS", "SAMPLE");
    dsn->addParm("TXNISOLATION", "2");
    dsn->text = "merged";
    return dsn;
}

class CfgReleaseCodes : public cfgatest::CfgaTest {};

TEST_F(CfgReleaseCodes, EachCodeReleasesWhatItIsGivenWholeAndAcceptsNull) {
    startSession();
    struct Case {
        int code;
        std::function<void*()> make;
    };
    // `make` returns a plain pointer, so the element type is lost and the code in the same row is
    // what says how to release it. A new row must pair the two correctly. The lambdas run inside
    // the loop, one at a time, so a row that is not reached allocates nothing.
    const Case cases[] = {
        {167, [] { return listOf<cfgDB>(3, [](cfgDB& db, int) { db.setName("SAMPLE"); }); }},
        {168, [] { return listOf<cfgInst>(2); }},
        {170, [] { return listOf<cfgSys>(1); }},
        {172, [] { return listOf<cfgReg>(2); }},
        {173, [] { return listOf<cfgDCS>(2); }},
        {176, [] { return listOf<cfgDsn>(2); }},
        {178, [] { return listOf<cfgINIparam>(2); }},
        {177, [] { return listOf<cfgODBC>(2); }},
        {169, [] { return nodes(3); }},
        {171, [] { return listOf<cfgString>(2, [](cfgString& s, int) { s = "a text"; }); }},
        {174, [] { return listOf<cfgAlias>(2, [](cfgAlias& a, int) { a.alias = "SAMPLE"; a.comment = "c"; }); }},
        {175, [] { return listOf<cfgDBMCFG>(2, [](cfgDBMCFG& p, int) { p.setName("SVCENAME"); p.setValue("x"); }); }},
        {208, [] { return listOf<cfgDBCCFG>(2, [](cfgDBCCFG& p, int) { p.setName("LOGPATH"); p.setValue("y"); }); }},
        // Either parameter release takes either parameter list.
        {175, [] { return listOf<cfgDBCCFG>(1, [](cfgDBCCFG& p, int) { p.setName("N"); p.setValue("v"); }); }},
        {179, [] { return static_cast<void*>(cliDsn()); }},
        {219, [] {
             // The original record is deleted right after the append, so the list must hold a full
             // copy. If the two shared parameters or text, the release by code 219 would touch
             // memory that is already gone.
             auto* list = cfgList<cfgCliDsn>::create();
             cfgCliDsn* dsn = cliDsn();
             list->append(*dsn);
             delete dsn;
             return static_cast<void*>(list);
         }},
        {180, [] { return cfgAllocate(100); }},
        // An empty list: only its header.
        {167, [] { return static_cast<void*>(cfgList<cfgDB>::create()); }},
    };
    for (const Case& c : cases) {
        void* made = c.make();
        ASSERT_NE(made, nullptr);
        // The call takes over what `made` points to, so nothing here frees it afterwards and the
        // pointer must not be used again.
        const cfgatest::Reply reply = call(c.code, made);
        EXPECT_EQ(reply.rc, 0) << "code " << c.code;
        EXPECT_EQ(reply.message, "") << "code " << c.code;
        // The same code is then given null, which has to succeed just as a real list does.
        EXPECT_EQ(call(c.code, nullptr).rc, 0) << "code " << c.code;
    }
}

TEST_F(CfgReleaseCodes, AListWithARemovalPendingIsReleasedWhole) {
    startSession();
    cfgList<cfgNode>* list = nodes(3);
    // `first` and `next` make N1 the current element, so the removal falls in the middle of N0,
    // N1, N2. The release must free the removed element too; the return code does not show a miss,
    // the leak check does.
    list->first();
    list->next();
    ASSERT_TRUE(list->removeCurrent());
    EXPECT_EQ(call(169, list).rc, 0);
}

class CfgReleaseCopyOut : public cfgatest::CfgaTest {};

TEST_F(CfgReleaseCopyOut, BothVariantsAnswerAMissingAnEmptyAndAFilledCache) {
    startSession();
    // A marker address that is compared but never dereferenced. It tells an output variable that
    // was left alone apart from one that was set to null.
    cfgList<cfgNode>* const was = reinterpret_cast<cfgList<cfgNode>*>(1);
    struct Case {
        const char* what;
        cfgList<cfgNode>* cache;
        bool emptyListVariant;
        int rc;
        int count;  // of the copy; -1 null, -2 the variable left as it was
    };
    // The holders own the two caches and the table below borrows their pointers, so they have to
    // outlive the loop.
    kvtcfgtest::ListHolder<cfgNode> empty(cfgList<cfgNode>::create());
    kvtcfgtest::ListHolder<cfgNode> filled(nodes(3));
    const Case cases[] = {
        {"missing, null-when-empty", nullptr, false, 0, -1},
        {"empty, null-when-empty", empty.get(), false, 0, -1},
        {"filled, null-when-empty", filled.get(), false, 0, 3},
        {"missing, empty-list", nullptr, true, CFGICA_RC_INTERNAL, -2},
        {"empty, empty-list", empty.get(), true, 0, 0},
        {"filled, empty-list", filled.get(), true, 0, 3},
    };
    for (const Case& c : cases) {
        // Reset for each case, so that a result of the case before cannot pass for one of this
        // case.
        cfgList<cfgNode>* out = was;
        sqlca ca{};
        const int rc = c.emptyListVariant ? cfga::copyOutEmptyList(c.cache, &out, "cfggNode", ca)
                                          : cfga::copyOutNullWhenEmpty(c.cache, &out, "cfggNode", ca);
        EXPECT_EQ(rc, c.rc) << c.what;
        if (c.count == -2) {
            EXPECT_EQ(out, was) << c.what;
            // The token is the text 73 closed by a 0xFF byte. Its length comes from `sqlerrml`,
            // because the token area is not read as a terminated string.
            EXPECT_EQ(std::string(ca.sqlerrmc, ca.sqlerrml), "73\xFF") << c.what;
            continue;
        }
        if (c.count == -1) {
            EXPECT_EQ(out, nullptr) << c.what;
            continue;
        }
        ASSERT_NE(out, nullptr) << c.what;
        // The holder takes the copy before the next assertion, so it is released even when that
        // assertion leaves the test.
        kvtcfgtest::ListHolder<cfgNode> copy(out);
        ASSERT_EQ(copy->count, c.count) << c.what;
        if (c.count == 0) continue;
        // A deep copy in the same order; the cache keeps its elements.
        cfgNode* mine = copy->first();
        cfgNode* cached = c.cache->first();
        // Both lists are walked in step, which works because the walk position belongs to the
        // list. Equal names with different `tcpip` addresses show that the nested record was
        // duplicated and not shared.
        for (int i = 0; i < c.count; ++i, mine = copy->next(), cached = c.cache->next()) {
            EXPECT_STREQ(mine->name, cached->name) << c.what;
            EXPECT_NE(mine->tcpip, cached->tcpip) << c.what;
            EXPECT_STREQ(mine->tcpip->hostName, "host.example") << c.what;
        }
        EXPECT_EQ(c.cache->count, 3) << c.what;
    }
}

TEST_F(CfgReleaseCopyOut, MemoryRunningOutHalfwayHandsOutNothing) {
    startSession();
    kvtcfgtest::ListHolder<cfgNode> filled(nodes(3));
    for (bool emptyListVariant : {false, true}) {
        // Fails the first allocation, then the second, up to the sixth, so the copy is interrupted
        // at different depths, also after some elements have been built. What was built until then
        // must be released again.
        for (unsigned failing = 1; failing <= 6; ++failing) {
            kvtFaultReset();
            kvtFaultFailAllocation(failing, nullptr, 0);
            cfgList<cfgNode>* out = reinterpret_cast<cfgList<cfgNode>*>(1);
            sqlca ca{};
            const int rc = emptyListVariant ? cfga::copyOutEmptyList(filled.get(), &out, "cfggNode", ca)
                                            : cfga::copyOutNullWhenEmpty(filled.get(), &out, "cfggNode", ca);
            // The fault is lifted before the checks, so that it cannot strike the code that
            // follows the copy.
            kvtFaultReset();
            if (rc == 0) {  // the failing allocation lay past the copy
                kvtcfgtest::ListHolder<cfgNode> copy(out);
                EXPECT_EQ(copy->count, 3);
                continue;
            }
            EXPECT_EQ(rc, CFGICA_RC_NO_MEMORY) << "allocation " << failing;
            // Exactly eight characters are compared, since `sqlerrp` is a fixed field without a
            // terminator.
            EXPECT_EQ(std::string(ca.sqlerrp, 8), "cfggNode");
            EXPECT_EQ(out, reinterpret_cast<cfgList<cfgNode>*>(1)) << "allocation " << failing;
            EXPECT_EQ(filled->count, 3);
        }
    }
}

class CfgReleaseSlots : public cfgatest::CfgaTest {};

TEST_F(CfgReleaseSlots, TheEndOfTheSessionReleasesEverySlotAlsoPartlyWalked) {
    startSession();
    // A reference into the session itself. The lists assigned below pass into its ownership, and
    // `s` must not be used once code 1 has ended the session.
    cfgSession& s = session();
    s.dbmConfigList = listOf<cfgDBMCFG>(2, [](cfgDBMCFG& p, int) { p.setName("SVCENAME"); p.setValue("50000"); });
    s.dbConfigList = listOf<cfgDBCCFG>(1, [](cfgDBCCFG& p, int) { p.setName("LOGPATH"); p.setValue("/x"); });
    s.systemOdbcList = listOf<cfgODBC>(2);
    s.userOdbcList = listOf<cfgODBC>(1);
    s.systemCliList = listOf<cfgCliDsn>(1, [](cfgCliDsn& d, int) { d.addParm("DBALIAS", "SAMPLE"); });
    s.userCliList = listOf<cfgCliDsn>(2);
    s.profile = new cfgIProfile;
    s.instanceList = listOf<cfgInst>(2);
    s.systemList = listOf<cfgSys>(1);
    s.dbDirList = listOf<cfgDB>(3);
    s.dcsList = listOf<cfgDCS>(1);
    s.nodeDirList = nodes(3);
    s.adminNodeDirList = nodes(2);
    s.userRegList = listOf<cfgReg>(1);
    s.instanceRegList = listOf<cfgReg>(2);
    s.globalRegList = listOf<cfgReg>(1);
    s.localTcpip = new cfgbTCPIP;
    s.localNetbios = new cfgbNETBIOS;
    s.localIpxspx = new cfgbIPXSPX;
    s.localNpipe = new cfgbNPIPE;
    s.localAppc = new cfgbAPPC;
    // A walk stopped halfway and a removal not yet unlinked.
    s.nodeDirList->first();
    s.dbDirList->first();
    s.dbDirList->next();
    // Leaves the second of three directory entries marked as removed.
    ASSERT_TRUE(s.dbDirList->removeCurrent());
    s.instanceRegList->first();
    s.instanceRegList->next();
    // Sets the pending state by hand: the count goes from 2 to 1 while both elements are still
    // linked. A release that went by the count would miss one of them.
    s.instanceRegList->removePending = 1;
    s.instanceRegList->count -= 1;
    EXPECT_EQ(call(1).rc, 0);
    EXPECT_EQ(cfga::currentSession(), nullptr);
}

}  // namespace
