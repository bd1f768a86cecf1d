// The natives of kvt_zq_qmd.QMDInformationResource in the real virtual
// machine beside a control database, on two sources, a target, an agent
// site and a security group: the 25 cursors to their end, the relation and
// text lists, the access check, the code page and name limits, the connect
// strings and logon parameters, the refused free-text search, the password
// in no trace line, and the sweep.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "AgentSite.h"
#include "NativeSweep.h"
#include "ProgFunc.h"
#include "SecurityGroup.h"
#include "ZQOdbcCursor.h"
#include "ZQUser.h"
#include "businessviewtesting.h"
#include "enumTable.h"
#include "kvt_zq_com_ZQRC.h"
#include "kvt_zq_qmd_QMDAgentSite.h"
#include "kvt_zq_qmd_QMDApp.h"
#include "kvt_zq_qmd_QMDDIRBase.h"
#include "kvt_zq_qmd_QMDDIRId.h"
#include "kvt_zq_qmd_QMDInformationResource.h"
#include "peers.h"
#include "qmdfailure.h"
#include "qmdjni.h"
#include "qmdtrace.h"

namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

// Tests that need related objects call makeFixture themselves; the others store a single source.
// Wrappers passed through kept are finalised in TearDown, so the tests need not do it. Changes to
// relations are checked on a newly loaded object, not on the one that was changed.
class QmdjniSource : public qmdjnitest::StepNativesTest {
protected:
    void SetUp() override {
        StepNativesTest::SetUp();
        // A fatal failure in the base SetUp returns only from there, so it has to be asked for
        // here before the setup goes on.
        if (HasFatalFailure()) return;
        // The persistence base's test classes claim the sites' kind too.
        ASSERT_TRUE(DIRBase::registerKind<AgentSite>(DIRBase::AgentSiteType));
    }
    void TearDown() override {
        // Runs before the base TearDown, while jenv still serves. A wrapper that a test has
        // already finalised comes by here a second time, so peerFinalize has to accept that.
        for (jobject o : made_) Java_kvt_1zq_1qmd_QMDDIRBase_peerFinalize(jenv, o);
        StepNativesTest::TearDown();
    }
    // Returns its argument, so it can be wrapped around the expression that makes the object.
    jobject kept(jobject o) {
        made_.push_back(o);
        return o;
    }
    jobject newSource() {
        return kept(
            owner("kvt_zq_qmd/QMDInformationResource", &Java_kvt_1zq_1qmd_QMDInformationResource_peerInitialize));
    }
    // Sets the fields before create writes the row. Later tests rely on these values: the password
    // Pw7q is what the connect string and trace tests search for, and host and database together
    // form the key of listFirstBySystemDB.
    jobject stored(const char* name, bool target, const char* host, const char* db) {
        jobject s = newSource();
        EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDInformationResource_setName(jenv, s, jstr(name))), 0);
        EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDInformationResource_setDbType(jenv, s, IR_DBTYPE_KVT_FAMILY)), 0);
        EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDInformationResource_setSubdbType(jenv, s, IR_SDBTYPE_NQW)), 0);
        EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDInformationResource_setHostName(jenv, s, jstr(host))), 0);
        EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDInformationResource_setDbName(jenv, s, jstr(db))), 0);
        EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDInformationResource_setUserId(jenv, s, jstr("zqjniuser"))), 0);
        EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDInformationResource_setPassword(jenv, s, jstr("Pw7q"))), 0);
        // This flag makes the row a target, which the warehouse cursors list, instead of a source.
        EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDInformationResource_setisWarehouse(jenv, s, target)), 0);
        // True asks for a new id; the test of create below covers false.
        EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDInformationResource_create(jenv, s, JNI_TRUE)), 0) << name;
        return s;
    }
    // Fills a new object from the database, so that a test sees what was stored and not what an
    // older object remembers.
    jobject loaded(const std::string& id) {
        jobject s = newSource();
        jobject wanted = kept(idWrapper(id));
        EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDInformationResource_retrieveId(jenv, s, wanted)), 0) << id;
        return s;
    }
    // Two sources, a target, an agent site, a security group of the
    // logged-on user and a program definition, tied together:
    // S1 runs on the site and is a source of the group, T1 a target of it,
    // the program reads S2.
    void makeFixture() {
        // S1 and T1 share the host H1 and differ in the database, so a lookup by system and
        // database has to use both parts to find T1 alone.
        s1 = stored("ZQJNI S1", false, "H1", "DB1");
        s2 = stored("ZQJNI S2", false, "H2", "DBS");
        t1 = stored("ZQJNI T1", true, "H1", "DBT");
        // Group, user and program are made with the library's C++ classes. An ASSERT that fails in
        // here ends makeFixture only, which is why its callers check HasFatalFailure right after
        // it.
        ASSERT_EQ(group.setName("ZQJNI group"), 0);
        ASSERT_EQ(group.create(1), 0);
        ASSERT_EQ(user.setName("zqjni_gui"), 0);
        ASSERT_EQ(user.setUserid("zqjni_gui"), 0);
        ASSERT_EQ(user.create(1), 0);
        // Ties the user to the group. The access cursors and checkUserAccess depend on it: S1 and
        // T1 are within the user's reach through the group, S2 is not.
        relate("User_TO_SecGr_Rel", user.getDIRId().toString().toAscii(), group.getDIRId().toString().toAscii());
        ASSERT_EQ(ZQUser::setLoggedOnUser(&user), 0);
        ASSERT_EQ(program.setName("ZQJNI program"), 0);
        ASSERT_EQ(program.create(true), 0);
        // The program is the source of this link and S2 its target, which gives
        // listFirstByProgFunc its one row.
        relate("UDP_TO_IR", program.getDIRId().toString().toAscii(), idOf(s2));
        siteWrapper = kept(owner("kvt_zq_qmd/QMDAgentSite", &Java_kvt_1zq_1qmd_QMDAgentSite_peerInitialize));
        ASSERT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDDIRBase_setName(jenv, siteWrapper, jstr("ZQJNI site"))), 0);
        ASSERT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDAgentSite_create(jenv, siteWrapper, JNI_TRUE)), 0);
        groupWrapper = wrapperOf("kvt_zq_qmd/QMDSecurityGroup", group, DIRBase::SecurityGroupType);
        programWrapper = wrapperOf("kvt_zq_qmd/QMDProgFunc", program, DIRBase::ProgFuncType);
        ASSERT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDInformationResource_addAgentSite(jenv, s1, siteWrapper)), 0);
        // Source and target links to the group are separate, so listFirstSourceSG finds S1 and
        // listFirstTargetSG finds T1.
        ASSERT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDInformationResource_addSourceSecurityGroup(jenv, s1, groupWrapper)),
                  0);
        ASSERT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDInformationResource_addTargetSecurityGroup(jenv, t1, groupWrapper)),
                  0);
    }
    // A wrapper of the stored object, loaded as its own class.
    jobject wrapperOf(const char* className, const DIRBase& object, DIRBase::objectType kind) {
        // Loads a second object by id and kind, so that the wrapper does not depend on the C++
        // member it was named after.
        jobject owner = retrieve(object.getDIRId().toString().toAscii(), kind);
        EXPECT_NE(owner, nullptr) << className;
        // The owning wrapper is kept for TearDown, while the alias is not, since both stand for
        // the same object. If the load failed, a wrapper without a peer is returned, so the test
        // goes on to fail in its checks instead of working with null.
        return owner ? aliasAs(className, kept(owner)) : allocWrapper(className);
    }
    // The names of the rows a cursor loads into a fresh receiver, to its end (rc then its code).
    std::vector<std::string> walk(const std::function<jobject(jobject)>& first, jobject (*next)(JNIEnv*, jobject),
                                  int& endCode) {
        std::vector<std::string> names;
        // A new receiver for each walk, so no open listing or loaded row is carried over from
        // another cursor.
        jobject receiver = newSource();
        int code = resultCode(first(receiver));
        // Reads the name first and then moves on. With three rows the loop runs three times and
        // the third call of next returns the end code. The guard stops after 20 rows, and the end
        // code is then still 0.
        for (int guard = 0; code == 0 && guard < 20; ++guard) {
            names.push_back(text(Java_kvt_1zq_1qmd_QMDDIRBase_getName(jenv, receiver)));
            code = resultCode(next(jenv, receiver));
        }
        endCode = code;
        return names;
    }
    std::vector<std::string> ours(std::vector<std::string> names) {
        // The search from position 0 matches at the start of the name only. It drops rows under
        // other names, so the expected lists hold what the test stored itself.
        std::erase_if(names, [](const std::string& n) { return n.rfind("ZQJNI ", 0) != 0; });
        return names;
    }

    // Null until makeFixture has run.
    jobject s1 = nullptr, s2 = nullptr, t1 = nullptr;
    jobject siteWrapper = nullptr, groupWrapper = nullptr, programWrapper = nullptr;
    SecurityGroup group;
    // Passed to setLoggedOnUser by address, so it is a member and not a local of makeFixture,
    // which would end before the test uses the log on.
    ZQUser user;
    ProgFunc program;

private:
    // In the order of their making, which is also the order in which TearDown finalises them.
    std::vector<jobject> made_;
};

TEST_F(QmdjniSource, CreatePassesTrueAsANewIdAndFalseAsTheObjectsOwn) {
    jobject s = stored("ZQJNI S1", false, "H1", "DB1");
    const std::string id = idOf(s);
    EXPECT_NE(id, "XXXXXXXXXX");
    // Loaded while the row still exists, because this object is what writes it back after the
    // removal.
    jobject again = loaded(id);
    jobject wanted = kept(idWrapper(id));
    // The row has to go first, or the create below would meet its own id in the table.
    ASSERT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDInformationResource_destroyID(
                  jenv, findClass("kvt_zq_qmd/QMDInformationResource"), wanted, JNI_TRUE)),
              0);
    // False keeps the id the object was loaded with, so the row returns under the old id and can
    // be found by it.
    ASSERT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDInformationResource_create(jenv, again, JNI_FALSE)), 0);
    EXPECT_EQ(idOf(again), id);
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDDIRBase_getName(jenv, loaded(id))), "ZQJNI S1");
}

TEST_F(QmdjniSource, EveryCursorGivesItsRowsToItsEnd) {
    makeFixture();
    ASSERT_FALSE(HasFatalFailure());
    using F = std::function<jobject(jobject)>;
    // Brings a native without an argument into the one form that walk takes. The function pointer
    // is captured by value, because the returned function outlives this call.
    const auto plain = [&](jobject (*f)(JNIEnv*, jobject)) { return F([=, this](jobject r) { return f(jenv, r); }); };
    // The same for natives that take one object, which is bound here together with the function.
    const auto of = [&](jobject (*f)(JNIEnv*, jobject, jobject), jobject arg) {
        return F([=, this](jobject r) { return f(jenv, r, arg); });
    };
    // Most cursors share this continuation; the warehouse, non-warehouse and unencrypted ones have
    // their own, and the table pairs them.
    auto* listNext = &Java_kvt_1zq_1qmd_QMDInformationResource_listNext;
    // Host and database joined by a dot. H1.DBT fits T1; S1 has the same host but the database
    // DB1.
    jstring hostDb = jstr("H1.DBT");
    // The native takes the type as text, so the stored spelling is fetched from the enum table
    // instead of being written out here.
    jstring typeText = jstr(enumTable::enumToStoredString(zqenum::dbaseType, IR_DBTYPE_KVT_FAMILY));
    // One cursor to try: first opens it and loads a row, next moves it on, and rows are the names
    // expected, in this order.
    struct Case {
        const char* name;
        F first;
        jobject (*next)(JNIEnv*, jobject);
        std::vector<std::string> rows;
    };
    const std::vector<std::string> all{"ZQJNI S1", "ZQJNI S2", "ZQJNI T1"};
    // Stored rows keep their secrets in the binary form; S2 as one stored before it.
    exec("UPDATE " + db().table("inforesource").toAscii() + " SET encrypted = 0 WHERE name = 'ZQJNI S2'");
    // With S2 marked as not encrypted, it is the one row of listFirstUnEncrypted. The cursor for
    // encrypted rows in another form has no row and must end with its first call.
    const Case cases[] = {
        {"listFirst", plain(&Java_kvt_1zq_1qmd_QMDInformationResource_listFirst), listNext, all},
        {"listFirstWarehouse",
         plain(&Java_kvt_1zq_1qmd_QMDInformationResource_listFirstWarehouse),
         &Java_kvt_1zq_1qmd_QMDInformationResource_listNextWarehouse,
         {"ZQJNI T1"}},
        {"listFirstNonWarehouse",
         plain(&Java_kvt_1zq_1qmd_QMDInformationResource_listFirstNonWarehouse),
         &Java_kvt_1zq_1qmd_QMDInformationResource_listNextNonWarehouse,
         {"ZQJNI S1", "ZQJNI S2"}},
        {"listFirstUnEncrypted",
         plain(&Java_kvt_1zq_1qmd_QMDInformationResource_listFirstUnEncrypted),
         &Java_kvt_1zq_1qmd_QMDInformationResource_listNextUnEncrypted,
         {"ZQJNI S2"}},
        {"listFirstEncryptedNonBinary",
         plain(&Java_kvt_1zq_1qmd_QMDInformationResource_listFirstEncryptedNonBinary),
         listNext,
         {}},
        {"listFirstWarehouseAccess()",
         plain(&Java_kvt_1zq_1qmd_QMDInformationResource_listFirstWarehouseAccess__),
         listNext,
         {"ZQJNI T1"}},
        {"listFirstWarehouseAccess(S1)",
         of(&Java_kvt_1zq_1qmd_QMDInformationResource_listFirstWarehouseAccess__Lkvt_1zq_1qmd_QMDInformationResource_2,
            s1),
         listNext,
         {"ZQJNI T1"}},
        {"listFirstWarehouseAccessTR(T1)",
         of(&Java_kvt_1zq_1qmd_QMDInformationResource_listFirstWarehouseAccessTR, t1),
         listNext,
         {"ZQJNI T1"}},
        {"listFirstNonWarehouseAccess()",
         plain(&Java_kvt_1zq_1qmd_QMDInformationResource_listFirstNonWarehouseAccess__),
         listNext,
         {"ZQJNI S1"}},
        {"listFirstNonWarehouseAccess(T1)",
         of(&Java_kvt_1zq_1qmd_QMDInformationResource_listFirstNonWarehouseAccess__Lkvt_1zq_1qmd_QMDInformationResource_2,
            t1),
         listNext,
         {"ZQJNI S1"}},
        {"listFirstdbType", F([&, this](jobject r) {
             // Written out because this native takes a string, which does not fit the helper for
             // object arguments.
             return Java_kvt_1zq_1qmd_QMDInformationResource_listFirstdbType(jenv, r, typeText);
         }),
         listNext, all},
        {"listFirstByProgFunc",
         of(&Java_kvt_1zq_1qmd_QMDInformationResource_listFirstByProgFunc, programWrapper),
         listNext,
         {"ZQJNI S2"}},
        {"listFirstSourceSG",
         of(&Java_kvt_1zq_1qmd_QMDInformationResource_listFirstSourceSG, groupWrapper),
         listNext,
         {"ZQJNI S1"}},
        {"listFirstTargetSG",
         of(&Java_kvt_1zq_1qmd_QMDInformationResource_listFirstTargetSG, groupWrapper),
         listNext,
         {"ZQJNI T1"}},
        {"listFirstBySystemDB",
         F([&, this](jobject r) {
             // Written out because this native takes two arguments, the system and database text
             // and the subtype.
             return Java_kvt_1zq_1qmd_QMDInformationResource_listFirstBySystemDB(jenv, r, hostDb, IR_SDBTYPE_NQW);
         }),
         listNext,
         {"ZQJNI T1"}},
        {"listFirstByAgent",
         of(&Java_kvt_1zq_1qmd_QMDInformationResource_listFirstByAgent, siteWrapper),
         listNext,
         {"ZQJNI S1"}},
    };
    for (const Case& c : cases) {
        // Adds the cursor's name to a failure message, as the checks are the same for all cases.
        SCOPED_TRACE(c.name);
        int end = -1;
        EXPECT_EQ(ours(walk(c.first, c.next, end)), c.rows);
        // kNotFound separates a true end from an error that cut the list short and from a walk
        // stopped by its guard, which would leave 0.
        EXPECT_EQ(end, qmd::kNotFound);
    }
}

TEST_F(QmdjniSource, TheSearchNativesRunNoFreeTextAndOpenNoList) {
    makeFixture();
    ASSERT_FALSE(HasFatalFailure());
    jobject s = newSource();
    // The library counts its executed statements, so an unchanged count shows that the refusal
    // came before the database was asked.
    const std::uint32_t before = ZQOdbcCursor::executeCount.load();
    jobject refused = Java_kvt_1zq_1qmd_QMDInformationResource_listFirstByAttribute(jenv, s, jstr("1=1) OR (1=1"));
    EXPECT_EQ(ZQOdbcCursor::executeCount.load(), before) << "no statement ran";
    // Flags of 1 mark a record that the wrapper owns.
    EXPECT_EQ(flagsOf(refused), 1);
    EXPECT_EQ(codeOf(refused), qmd::kNameRefused) << recordTexts(refused);
    // The refused call has opened no listing, so there is nothing to continue.
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDInformationResource_listNextByAttribute(jenv, s)), qmd::kNoListing);

    jobject none = Java_kvt_1zq_1qmd_QMDInformationResource_listFirstByTable(jenv, s, jstr("X"));
    EXPECT_NE(peerOf(none), 0) << "an owning record, not a wrapper of none";
    EXPECT_EQ(codeOf(none), qmd::kNotFound);
    EXPECT_EQ(domainOf(none), 2);
    // Either code is accepted: the search by table may be refused for want of a listing or of a
    // row buffer.
    const int next = resultCode(Java_kvt_1zq_1qmd_QMDInformationResource_listNextByTable(jenv, s));
    EXPECT_TRUE(next == qmd::kNoListing || next == qmd::kNoListRowBuffer) << next;
}

TEST_F(QmdjniSource, AgentSiteListIsNullWithItsCodeOrBorrowedElementsThatEndWithTheReceiver) {
    makeFixture();
    ASSERT_FALSE(HasFatalFailure());
    jobject rc = newRc();
    // A source that was never stored gives null together with kNotStored, so the caller has to
    // read the rc to learn why there is no list.
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDInformationResource_getAgentSiteList(jenv, newSource(), rc), nullptr);
    EXPECT_EQ(codeOf(rc), qmd::kNotStored);

    jobject receiver = loaded(idOf(s1));
    jobject list = Java_kvt_1zq_1qmd_QMDInformationResource_getAgentSiteList(jenv, receiver, rc);
    ASSERT_NE(list, nullptr);
    std::vector<jobject> sites = elements(list);
    ASSERT_EQ(sites.size(), 1u);
    // The elements are local references of their own and stay usable when the one to the Vector is
    // dropped.
    jenv->DeleteLocalRef(list);
    EXPECT_EQ(flagsOf(sites[0]), 0);
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDDIRBase_getName(jenv, sites[0])), "ZQJNI site");
    // The borrowed site belongs to its receiver and ends with it. The wrapper taken from the list
    // must notice that and answer with an empty name instead of reaching into freed memory.
    Java_kvt_1zq_1qmd_QMDInformationResource_peerFinalize(jenv, receiver);
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDDIRBase_getName(jenv, sites[0])), "") << "stale";

    jobject blackOut = Java_kvt_1zq_1qmd_QMDInformationResource_getBlackOutPeriodList(jenv, s1, rc);
    EXPECT_EQ(blackOut, nullptr) << "the library builds no such collection";
}

TEST_F(QmdjniSource, GroupListsHoldWhatTheLinksAddedAndRemoved) {
    makeFixture();
    ASSERT_FALSE(HasFatalFailure());
    const auto names = [&](jobject list) {
        std::vector<std::string> out;
        for (jobject e : elements(list)) {
            EXPECT_EQ(flagsOf(e), 0);
            out.push_back(text(Java_kvt_1zq_1qmd_QMDDIRBase_getName(jenv, e)));
        }
        return out;
    };
    jobject rc = newRc();
    // Each list is read from a newly loaded object, so it shows the links as stored and not as s1
    // or t1 hold them.
    EXPECT_THAT(names(Java_kvt_1zq_1qmd_QMDInformationResource_getSecurityGroupSourceList(jenv, loaded(idOf(s1)), rc)),
                ElementsAre("ZQJNI group"));
    EXPECT_THAT(names(Java_kvt_1zq_1qmd_QMDInformationResource_getSecurityGroupTargetList(jenv, loaded(idOf(t1)), rc)),
                ElementsAre("ZQJNI group"));
    // S2 has no link to the group, which gives an empty list and, as the check of the rc shows, no
    // error.
    EXPECT_THAT(names(Java_kvt_1zq_1qmd_QMDInformationResource_getSecurityGroupSourceList(jenv, loaded(idOf(s2)), rc)),
                IsEmpty());
    EXPECT_EQ(codeOf(rc), 0) << recordTexts(rc);
    ASSERT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDInformationResource_removeSourceSecurityGroup(jenv, s1, groupWrapper)),
              0);
    // Loaded again after the removal: the empty list shows that the link has gone from the
    // database too.
    EXPECT_THAT(names(Java_kvt_1zq_1qmd_QMDInformationResource_getSecurityGroupSourceList(jenv, loaded(idOf(s1)), rc)),
                IsEmpty());
}

TEST_F(QmdjniSource, TextListsAreEmptyNotNull) {
    jclass cls = findClass("kvt_zq_qmd/QMDInformationResource");
    // Removes the rows the database may have brought along. Without this neither the empty list
    // nor the exact three names below could be expected.
    exec("DELETE FROM " + db().table("inforesource").toAscii());
    jobject rc = newRc();
    jobject names = Java_kvt_1zq_1qmd_QMDInformationResource_getZQDefinedDatabaseNames(jenv, cls, rc);
    ASSERT_NE(names, nullptr);
    EXPECT_THAT(textsOf(names), IsEmpty());
    EXPECT_EQ(codeOf(rc), 0) << recordTexts(rc);
    // Has to follow the DELETE, which would otherwise take these rows as well.
    makeFixture();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_THAT(textsOf(Java_kvt_1zq_1qmd_QMDInformationResource_getZQDefinedDatabaseNames(jenv, cls, rc)),
                ElementsAre(u"DB1", u"DBS", u"DBT"));
}

TEST_F(QmdjniSource, CheckUserAccessIsTrueOnlyForTheLibrarysOne) {
    makeFixture();
    ASSERT_FALSE(HasFatalFailure());
    // Flag 1 for a source of the user's group, 0 for one outside it, and 0
    // written when nobody is logged on and the library sets no flag. (Any
    // other flag, such as 2, is false by the boolean-array kind: its probe
    // test covers it.)
    const struct {
        const char* name;
        jobject source;
        bool loggedOn;
        jboolean granted;
    } cases[] = {{"a source of the group", s1, true, JNI_TRUE},
                 {"a source outside it", s2, true, JNI_FALSE},
                 {"nobody logged on", s1, false, JNI_FALSE}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set anew for each case, as the last one needs nobody logged on; null stands for that.
        ASSERT_EQ(ZQUser::setLoggedOnUser(c.loggedOn ? &user : nullptr), 0);
        jbooleanArray flag = jenv->NewBooleanArray(1);
        // The flag starts as the opposite of what is expected, so a native that leaves the array
        // alone fails. For S1 with the user logged on it starts false and must become true.
        const jboolean before = c.granted ? JNI_FALSE : JNI_TRUE;
        jenv->SetBooleanArrayRegion(flag, 0, 1, &before);
        const int code = resultCode(Java_kvt_1zq_1qmd_QMDInformationResource_checkUserAccess(jenv, c.source, flag));
        // The code tells whether the check could be made, not its outcome: S2 is denied with code
        // 0, and only the missing log on gives another code.
        EXPECT_EQ(code == 0, c.loggedOn) << code;
        // Neither true nor false, so a flag that was not copied back shows as a failure.
        jboolean after = 2;
        jenv->GetBooleanArrayRegion(flag, 0, 1, &after);
        EXPECT_EQ(after, c.granted);
    }
}

TEST_F(QmdjniSource, ANullSourceReachesTheOneArgumentAccessList) {
    makeFixture();
    ASSERT_FALSE(HasFatalFailure());
    // Null as the source must be passed on to the library. The code would be the same if the
    // binding had refused it, so the comment of the record decides.
    jobject rc =
        Java_kvt_1zq_1qmd_QMDInformationResource_listFirstWarehouseAccess__Lkvt_1zq_1qmd_QMDInformationResource_2(
            jenv, newSource(), nullptr);
    EXPECT_EQ(codeOf(rc), qmd::kNullObject);
    EXPECT_NE(commentOf(rc), "invalid native handle") << "the library's refusal, not the binding's";
}

TEST_F(QmdjniSource, CodePageKeepsItsSignAndLowBitsAndNameLimitsAreNeverNegative) {
    jobject s = stored("ZQJNI S1", false, "H1", "DB1");
    // Written by SQL, so the negative value is tested on the way from the row to the getter,
    // without the setter.
    exec("UPDATE " + db().table("inforesource").toAscii() + " SET codePage = -437 WHERE name = 'ZQJNI S1'");
    jobject l = loaded(idOf(s));
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDInformationResource_getCodePage(jenv, l), -437);
    // 2^31 + 1 is 2147483649, one bit too wide for a signed 32-bit number. Its low 32 bits are
    // 0x80000001, which read as signed give -2147483647.
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDInformationResource_setCodePage(jenv, l, (jlong{1} << 31) + 1)), 0);
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDInformationResource_getCodePage(jenv, l), -2147483647);

    jclass cls = findClass("kvt_zq_qmd/QMDInformationResource");
    jobject rc = newRc();
    // This subtype returns a code other than 0 together with a usable limit, so the limit is
    // compared with what the library gives when it is asked directly.
    const jlong limit = Java_kvt_1zq_1qmd_QMDInformationResource_getTrgDRNameLenMax(jenv, cls, IR_SDBTYPE_SAP, rc);
    EXPECT_EQ(codeOf(rc), 3491);
    EXPECT_GE(limit, 0);
    ZQRC direct;
    EXPECT_EQ(limit, jlong{InformationResource::getTrgDRNameLenMax(IR_SDBTYPE_SAP, direct)});
    // A new rc, so that the code left by the call before cannot be mistaken for this one's.
    jobject fresh = newRc();
    EXPECT_GT(Java_kvt_1zq_1qmd_QMDInformationResource_getTrgDRNameLenMax(jenv, cls, IR_SDBTYPE_NQW, fresh), 0);
    EXPECT_EQ(codeOf(fresh), 0);
}

TEST_F(QmdjniSource, ConnectStringsDifferOnlyInThePasswordAndLogonParametersAreStored) {
    jobject s = stored("ZQJNI S1", false, "H1", "DB1");
    // False gives the string with the password in clear, true the one with it masked.
    const std::string clear = text(Java_kvt_1zq_1qmd_QMDInformationResource_getODBCConnectString(jenv, s, JNI_FALSE));
    const std::string masked = text(Java_kvt_1zq_1qmd_QMDInformationResource_getODBCConnectString(jenv, s, JNI_TRUE));
    EXPECT_THAT(clear, HasSubstr("Pw7q"));
    EXPECT_THAT(masked, Not(HasSubstr("Pw7q")));
    const std::size_t at = clear.find("Pw7q");
    ASSERT_NE(at, std::string::npos);
    // Compares the two strings up to the place where the password starts; what follows it is not
    // compared.
    EXPECT_EQ(clear.substr(0, at), masked.substr(0, at));
    // Building the masked string has left the source's own password as it was.
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDInformationResource_getPassword(jenv, s)), "Pw7q");

    // The setter changes the object in memory. The update after it writes the parameters, and
    // reading them from a newly loaded source proves that they were stored.
    Java_kvt_1zq_1qmd_QMDInformationResource_setSAPLogonParam(jenv, s, jstr("client=800 lang=EN"));
    ASSERT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDInformationResource_update(jenv, s)), 0);
    jobject fresh = loaded(idOf(s));
    jobject rc = newRc();
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDInformationResource_getSAPLogonParam(jenv, fresh, rc)), "client=800 lang=EN");
    EXPECT_EQ(codeOf(rc), 0) << recordTexts(rc);
}

TEST_F(QmdjniSource, ThePasswordIsInNoTraceLineAlsoAtLevelFive) {
    jclass app = findClass("kvt_zq_qmd/QMDApp");
    setenv("QMDTRACE", "1", 1);
    // The native reads the variable set just before; it is removed again at once so that later
    // tests do not start with the trace on.
    Java_kvt_1zq_1qmd_QMDApp_setQMDTrace(jenv, app);
    unsetenv("QMDTRACE");
    ASSERT_EQ(getDebugQMD(), 5);
    testing::internal::CaptureStdout();
    // Storing the source after the trace is on brings setPassword and create under the trace as
    // well.
    jobject s = stored("ZQJNI traced", false, "H1", "DB1");
    // A password many times as long, tried for the text of its record. The value read back later
    // is still the short one, so this one was not taken.
    std::string records = recordTexts(
        Java_kvt_1zq_1qmd_QMDInformationResource_setPassword(jenv, s, jstr("Pw7qPw7qPw7qPw7qPw7qPw7qPw7qPw7qPw7q")));
    records += recordTexts(Java_kvt_1zq_1qmd_QMDInformationResource_setWebPassword(jenv, s, jstr("Pw7q")));
    records += recordTexts(Java_kvt_1zq_1qmd_QMDInformationResource_update(jenv, s));
    // Goes through the getter, the way on which the password is meant to appear, and shows that it
    // was stored at all.
    const std::string read = text(Java_kvt_1zq_1qmd_QMDInformationResource_getPassword(jenv, loaded(idOf(s))));
    (void)Java_kvt_1zq_1qmd_QMDInformationResource_getODBCConnectString(jenv, s, JNI_FALSE);
    const std::string out = testing::internal::GetCapturedStdout();
    // Switched off in both places before the checks, so the trace does not run on into the next
    // test.
    debugQMD = 0;
    setDebugQMD(0);
    EXPECT_EQ(read, "Pw7q");
    EXPECT_THAT(out, HasSubstr("qmd: ts=")) << "the trace ran";
    EXPECT_THAT(out, Not(HasSubstr("Pw7q")));
    EXPECT_THAT(records, Not(HasSubstr("Pw7q")));
}

TEST_F(QmdjniSource, Sweep) {
    // An empty list of findings is a pass; a failure prints the findings.
    EXPECT_THAT(qmdjnitest::sweepNatives(jenv, {"kvt_zq_qmd.QMDInformationResource"}), IsEmpty());
}

}  // namespace
