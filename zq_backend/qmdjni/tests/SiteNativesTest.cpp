// The natives of kvt_zq_qmd.QMDAgentSite and QMDAggreFunc in the real
// virtual machine beside a control database: a site's life cycle with its
// password (never in a trace line), whether it is local, its relation
// Vectors, the defined host names and the listing of available sites; and
// the six natives of a step's aggregate program. And their sweeps.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>

#include "AggreFunc.h"
#include "BusinessView.h"
#include "DIRBase.h"
#include "NativeSweep.h"
#include "ProgFunc.h"
#include "ZQOdbc.h"
#include "dirtesting.h"
#include "kvt_zq_com_ZQRC.h"
#include "kvt_zq_qmd_QMDAgentSite.h"
#include "kvt_zq_qmd_QMDAggreFunc.h"
#include "kvt_zq_qmd_QMDApp.h"
#include "kvt_zq_qmd_QMDDIRBase.h"
#include "kvt_zq_qmd_QMDDIRId.h"
#include "qmdfailure.h"
#include "qmdjni.h"
#include "qmdtrace.h"

namespace {

using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

// The tests call the exported JNI functions directly as C++ functions with jenv, so a receiver of
// the wrong kind or a null can be passed where Java code could not. The fixture keeps no list of
// the wrappers it makes: a test hands its own to peerFinalize, and some tests prove that by
// comparing the library's instance counter before and after.
class QmdjniSiteNatives : public qmdjnitest::DirFixture<qmdjnitest::JvmControlDbTest> {
protected:
    void SetUp() override {
        DirFixture::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, so without this
        // check findClass would run on a virtual machine or database that never came up.
        if (HasFatalFailure()) return;
        siteClass = findClass("kvt_zq_qmd/QMDAgentSite");
    }

    // The wrapper gets its native object through peerInitialize and keeps it until peerFinalize is
    // called on it.
    jobject newSite() { return owner("kvt_zq_qmd/QMDAgentSite", &Java_kvt_1zq_1qmd_QMDAgentSite_peerInitialize); }
    // A site stored through the natives.
    jobject storedSite(const char* name, const char* host, const char* password) {
        // The steps use EXPECT, so a failing one is reported and the wrapper is still returned;
        // the caller goes on with a site that may not be stored. The name is set through the base
        // class's native, the other fields through the site's own.
        jobject s = newSite();
        EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDDIRBase_setName(jenv, s, jstr(name))), 0);
        EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDAgentSite_setSiteHostName(jenv, s, jstr(host))), 0);
        EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDAgentSite_setSitePassword(jenv, s, jstr(password))), 0);
        EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDAgentSite_create(jenv, s, JNI_TRUE)), 0) << name;
        return s;
    }
    // Writes the link by SQL, past the library. The order of the ends matters and doesn't follow
    // the relation's name: for BV_TO_AgentSite the site is the source and the step the target,
    // while for BV_TO_AggregFunc the step is the source.
    void relate(const char* relation, const std::string& source, const std::string& target) {
        ASSERT_EQ(db().exec("INSERT INTO " + db().table("relationship") +
                            " (relation_name, source_rztid, target_rztid) VALUES ('" + ZQSTRING(relation) + "', '" +
                            ZQSTRING(source) + "', '" + ZQSTRING(target) + "')"),
                  0);
        // Committed at once, so a later rollback cannot take the row away from the test.
        ASSERT_EQ(db().connection().commit(), 0);
    }
    // An ASSERT that fails in this helper leaves the helper, not the test, which then runs on
    // without the step.
    void step(const char* id, const char* name) {
        ASSERT_EQ(db().exec("INSERT INTO " + db().table("businessview") +
                            " (rztid, updated_by, update_ts, name, status, max_editions, bvType, sqlwarning,"
                            " populationType) VALUES ('" + ZQSTRING(id) + "', 'test', CURRENT_TIMESTAMP, '" +
                            ZQSTRING(name) + "', 'Development', 0, 0, 0, 0)"),
                  0);
        ASSERT_EQ(db().connection().commit(), 0);
    }
    // The names of the DIRBase wrappers of a Vector, in its order.
    std::vector<std::string> namesOf(jobject vector) {
        std::vector<std::string> names;
        jclass v = findClass("java/util/Vector");
        // Java methods are reached by name and signature here. takeException follows each such
        // call because JNI allows hardly any further call while an exception is pending.
        const jint size = jenv->CallIntMethod(vector, jenv->GetMethodID(v, "size", "()I"));
        EXPECT_EQ(takeException(), "");
        for (jint i = 0; i < size; ++i) {
            jobject e = jenv->CallObjectMethod(vector, jenv->GetMethodID(v, "elementAt", "(I)Ljava/lang/Object;"), i);
            EXPECT_EQ(takeException(), "");
            // Flags of 0 mark a wrapper that does not own its native object; the object belongs to
            // the site the Vector came from.
            EXPECT_EQ(flagsOf(e), 0) << "borrowed";
            names.push_back(text(Java_kvt_1zq_1qmd_QMDDIRBase_getName(jenv, e)));
        }
        return names;
    }
    // Does the same walk as namesOf but hands out the element references themselves, so that a
    // test can act on the wrappers.
    std::vector<jobject> elementsOf(jobject vector) {
        std::vector<jobject> out;
        jclass v = findClass("java/util/Vector");
        const jint size = jenv->CallIntMethod(vector, jenv->GetMethodID(v, "size", "()I"));
        EXPECT_EQ(takeException(), "");
        for (jint i = 0; i < size; ++i) {
            out.push_back(jenv->CallObjectMethod(vector, jenv->GetMethodID(v, "elementAt", "(I)Ljava/lang/Object;"), i));
            EXPECT_EQ(takeException(), "");
        }
        return out;
    }

    // Stands in for the receiver where a native is static, such as destroyId or
    // getZQDefinedHostnames, and serves to look up the peer field.
    jclass siteClass = nullptr;
};

TEST_F(QmdjniSiteNatives, CreatedUpdatedLoadedAndRemovedWithAThreeUnitPassword) {
    // Taken before the first site exists. The same count at the end shows that each site object
    // made in between was deleted by its peerFinalize.
    const unsigned before = DIRBase::getInstCounter(DIRBase::AgentSiteType);
    jobject s = storedSite("ZQJNI site", "agenthost", "p9z");
    EXPECT_TRUE(Java_kvt_1zq_1qmd_QMDAgentSite_isValid(jenv, s));
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDAgentSite_setContact(jenv, s, jstr("someone"))), 0);
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDAgentSite_setSiteUserId(jenv, s, jstr("agentuser"))), 0);
    // Marks this site as the default one, which is what lets retrieveDefault find it further down.
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDAgentSite_setZQdefault(jenv, s, JNI_TRUE)), 0);
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDAgentSite_update(jenv, s)), 0);
    // The id has to be read before peerFinalize, after which the wrapper no longer leads to a
    // site.
    const std::string id = idOf(s);
    // With the first object gone, the values compared below can come from nowhere but the
    // database.
    Java_kvt_1zq_1qmd_QMDAgentSite_peerFinalize(jenv, s);

    jobject loaded = newSite();
    // A new site is not valid until a row has been loaded into it; the same object turns valid
    // after retrieveId.
    EXPECT_FALSE(Java_kvt_1zq_1qmd_QMDAgentSite_isValid(jenv, loaded));
    jobject wanted = idWrapper(id);
    ASSERT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDAgentSite_retrieveId(jenv, loaded, wanted)), 0);
    EXPECT_TRUE(Java_kvt_1zq_1qmd_QMDAgentSite_isValid(jenv, loaded));
    // Compared as UTF-16 units, so a lost, added or changed unit of the password would show.
    EXPECT_EQ(unitsOf(Java_kvt_1zq_1qmd_QMDAgentSite_getSitePassword(jenv, loaded)), u"p9z");
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDAgentSite_getSiteHostName(jenv, loaded)), "agenthost");
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDAgentSite_getContact(jenv, loaded)), "someone");
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDAgentSite_getSiteUserId(jenv, loaded)), "agentuser");
    EXPECT_TRUE(Java_kvt_1zq_1qmd_QMDAgentSite_getZQdefault(jenv, loaded));
    jobject byName = newSite();
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDAgentSite_retrieve(jenv, byName, jstr("ZQJNI site"))), 0);
    EXPECT_EQ(idOf(byName), id);
    jobject fallback = newSite();
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDAgentSite_retrieveDefault(jenv, fallback)), 0);
    EXPECT_EQ(idOf(fallback), id) << "the default site";
    for (jobject o : {loaded, byName, fallback}) Java_kvt_1zq_1qmd_QMDAgentSite_peerFinalize(jenv, o);

    // A static native: it removes the stored site by its id without a site object. The id wrapper
    // stays usable and is used again for the lookup that must fail.
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDAgentSite_destroyId(jenv, siteClass, wanted, JNI_TRUE)), 0);
    EXPECT_EQ(db().number("SELECT COUNT(*) FROM " + db().table("AgentSite") + " WHERE rztid = '" + ZQSTRING(id) + "'"),
              0);
    jobject gone = newSite();
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDAgentSite_retrieveId(jenv, gone, wanted)), qmd::kNotFound);
    Java_kvt_1zq_1qmd_QMDAgentSite_peerFinalize(jenv, gone);
    Java_kvt_1zq_1qmd_QMDDIRId_peerFinalize(jenv, wanted);
    EXPECT_EQ(DIRBase::getInstCounter(DIRBase::AgentSiteType), before);
}

// The site's passwords reach the GUI through the getters only: no trace
// line at level 5 and no record text holds them.
TEST_F(QmdjniSiteNatives, ThePasswordIsInNoTraceLineAlsoAtLevelFive) {
    jclass app = findClass("kvt_zq_qmd/QMDApp");
    // The native picks the trace setting up from the environment of this process. The variable is
    // removed right after the call so that it doesn't reach later tests.
    setenv("QMDTRACE", "1", 1);
    Java_kvt_1zq_1qmd_QMDApp_setQMDTrace(jenv, app);
    unsetenv("QMDTRACE");
    // Fatal on purpose: with the trace off, the missing password would prove nothing.
    ASSERT_EQ(getDebugQMD(), 5);
    // Standard output is redirected from here to GetCapturedStdout. No ASSERT stands in between,
    // since leaving the test early would keep the output captured.
    testing::internal::CaptureStdout();
    std::string records;
    jobject s = newSite();
    (void)resultCode(Java_kvt_1zq_1qmd_QMDDIRBase_setName(jenv, s, jstr("traced site")));
    // The records are kept as objects instead of being reduced to their codes, because their texts
    // are searched as well.
    jobject set = Java_kvt_1zq_1qmd_QMDAgentSite_setSitePassword(jenv, s, jstr("k7Q"));
    jobject created = Java_kvt_1zq_1qmd_QMDAgentSite_create(jenv, s, JNI_TRUE);
    // Eighteen units are refused with kTooLong. The refusal is a path of its own on which a
    // message could quote the value, so its record is searched too.
    jobject tooLong = Java_kvt_1zq_1qmd_QMDAgentSite_setSitePassword(jenv, s, jstr("k7Qk7Qk7Qk7Qk7Qk7Q"));
    for (jobject rc : {set, created, tooLong}) records += recordTexts(rc);
    jobject wanted = idWrapper(idOf(s));
    jobject loaded = newSite();
    records += recordTexts(Java_kvt_1zq_1qmd_QMDAgentSite_retrieveId(jenv, loaded, wanted));
    const std::string read = text(Java_kvt_1zq_1qmd_QMDAgentSite_getSitePassword(jenv, loaded));
    (void)Java_kvt_1zq_1qmd_QMDAgentSite_getOldSitePassword(jenv, loaded);
    const std::string out = testing::internal::GetCapturedStdout();
    // The trace is switched off again, in the variable and through its setter, so that later tests
    // run without it.
    debugQMD = 0;
    setDebugQMD(0);
    // Shows that the password really went to the database and back while the trace ran; otherwise
    // its absence from the output would mean little.
    EXPECT_EQ(read, "k7Q");
    EXPECT_EQ(codeOf(tooLong), qmd::kTooLong);
    EXPECT_THAT(out, HasSubstr("qmd: ts=")) << "the trace ran";
    EXPECT_THAT(out, Not(HasSubstr("k7Q")));
    EXPECT_THAT(records, Not(HasSubstr("k7Q")));
    for (jobject o : {s, loaded}) Java_kvt_1zq_1qmd_QMDAgentSite_peerFinalize(jenv, o);
    Java_kvt_1zq_1qmd_QMDDIRId_peerFinalize(jenv, wanted);
}

TEST_F(QmdjniSiteNatives, OnlyASiteWithoutAHostNameIsLocal) {
    // The call is given one byte less than the array holds, so the zeroed last byte remains as
    // terminator. With a HOST_NAME_MAX of 64 the array has 65 bytes and the call may fill 64.
    char host[HOST_NAME_MAX + 1] = {};
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    const struct {
        const char* host;
        // The machine's own name and localhost count as not local, and a single blank is not
        // treated as empty. One site object runs through the cases, each new host name replacing
        // the one before.
        bool local;
    } cases[] = {{"", true}, {host, false}, {"localhost", false}, {" ", false}};
    jobject s = newSite();
    for (const auto& c : cases) {
        EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDAgentSite_setSiteHostName(jenv, s, jstr(c.host))), 0);
        EXPECT_EQ(Java_kvt_1zq_1qmd_QMDAgentSite_isLocal(jenv, s), c.local) << "'" << c.host << "'";
    }
    Java_kvt_1zq_1qmd_QMDAgentSite_peerFinalize(jenv, s);
}

TEST_F(QmdjniSiteNatives, TheSitesStepsAreBorrowedWrappers) {
    (void)qmdjnitest::storeTableAndStep(db());
    // The first step, B000000071, comes from storeTableAndStep; this adds a second so that the
    // list has more than one element.
    step("B000000072", "ZQJNI second step");
    jobject empty = storedSite("empty site", "", "");
    jobject busy = storedSite("busy site", "h2", "");
    // The links are written after the site was created, so the test reads them through another
    // object that it loads by id.
    for (const char* s : {"B000000071", "B000000072"}) relate("BV_TO_AgentSite", idOf(busy), s);
    jobject wanted = idWrapper(idOf(busy));
    jobject loaded = newSite();
    ASSERT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDAgentSite_retrieveId(jenv, loaded, wanted)), 0);

    // A site without steps gives an empty Vector, not null; null is what an invalid receiver gets.
    jobject none = Java_kvt_1zq_1qmd_QMDAgentSite_getSiteBVList(jenv, empty);
    ASSERT_NE(none, nullptr);
    EXPECT_THAT(namesOf(none), IsEmpty());
    jobject steps = Java_kvt_1zq_1qmd_QMDAgentSite_getSiteBVList(jenv, loaded);
    ASSERT_NE(steps, nullptr);
    std::vector<std::string> names = namesOf(steps);
    // Sorted because the order of the steps is not part of what is checked.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"ZQJNI second step", "ZQJNI step"}));
    // Finalising a borrowed wrapper frees nothing: the site keeps its steps.
    for (jobject e : elementsOf(steps)) Java_kvt_1zq_1qmd_QMDDIRBase_peerFinalize(jenv, e);
    // Asked for again after the first wrappers were finalised. Had that freed the steps, the list
    // would be shorter or hold names that come back empty.
    names = namesOf(Java_kvt_1zq_1qmd_QMDAgentSite_getSiteBVList(jenv, loaded));
    EXPECT_EQ(names.size(), 2u);
    EXPECT_THAT(names, Not(testing::Contains("")));
    // Both natives share one signature, so one loop can check that an empty list is a Vector in
    // either case.
    for (auto list : {&Java_kvt_1zq_1qmd_QMDAgentSite_getSiteIRList, &Java_kvt_1zq_1qmd_QMDAgentSite_getSiteUDPList}) {
        jobject v = list(jenv, loaded);
        ASSERT_NE(v, nullptr);
        EXPECT_THAT(namesOf(v), IsEmpty());
    }
    for (jobject o : {empty, busy, loaded}) Java_kvt_1zq_1qmd_QMDAgentSite_peerFinalize(jenv, o);
    Java_kvt_1zq_1qmd_QMDDIRId_peerFinalize(jenv, wanted);
}

TEST_F(QmdjniSiteNatives, TheDefinedNamesAndTheAvailableSites) {
    jobject rc = newRc();
    // The native is static and reports through the rc passed in, so its code is read from that
    // object and not from the result.
    jobject hosts = Java_kvt_1zq_1qmd_QMDAgentSite_getZQDefinedHostnames(jenv, siteClass, rc);
    ASSERT_NE(hosts, nullptr);
    EXPECT_THAT(textsOf(hosts), IsEmpty()) << "no site: an empty Vector";
    jobject s1 = storedSite("site one", "hostone", "");
    jobject s2 = storedSite("site two", "hosttwo", "");
    hosts = Java_kvt_1zq_1qmd_QMDAgentSite_getZQDefinedHostnames(jenv, siteClass, rc);
    EXPECT_EQ(codeOf(rc), 0);
    // These are the host names, not the site names, and are sorted since their order is not
    // checked.
    std::vector<std::u16string> names = textsOf(hosts);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::u16string>{u"hostone", u"hosttwo"}));
    // What the list holds is left open; the checks cover that a Vector comes back and that the
    // code is 0.
    jobject modules = Java_kvt_1zq_1qmd_QMDAgentSite_getZQDefinedAgentModuleNames(jenv, siteClass, rc);
    ASSERT_NE(modules, nullptr);
    EXPECT_EQ(codeOf(rc), 0);

    // A null step reaches the member, which refuses it itself.
    jobject cursor = newSite();
    jobject noStep = Java_kvt_1zq_1qmd_QMDAgentSite_listFirstAvailableAgent(jenv, cursor, nullptr);
    EXPECT_EQ(codeOf(noStep), qmd::kNullObject);
    // The method name in the record shows that the library's member produced it.
    EXPECT_EQ(text(Java_kvt_1zq_1com_ZQRC_getMethodName(jenv, noStep)), "AgentSite::listFirstAvailableAgent");
    // The binding's own refusal carries the same code, kNullObject, so the comment is what tells
    // the two apart.
    EXPECT_NE(text(Java_kvt_1zq_1com_ZQRC_getComment(jenv, noStep)), "invalid native handle");

    // The plain listing, with this object as the cursor.
    std::vector<std::string> listed;
    // The receiver is cursor and row buffer in one: listFirst and listNext load the next row into
    // it and return 0 while there is one. Two sites give two rounds, and the third fetch returns
    // kNotFound, which ends the loop.
    int code = resultCode(Java_kvt_1zq_1qmd_QMDAgentSite_listFirst(jenv, cursor));
    // The guard stops a listing that never reports its end after ten rows.
    for (int guard = 0; code == 0 && guard < 10; ++guard) {
        listed.push_back(text(Java_kvt_1zq_1qmd_QMDDIRBase_getName(jenv, cursor)));
        code = resultCode(Java_kvt_1zq_1qmd_QMDAgentSite_listNext(jenv, cursor));
    }
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{"site one", "site two"}));
    EXPECT_EQ(code, qmd::kNotFound);
    for (jobject o : {s1, s2, cursor}) Java_kvt_1zq_1qmd_QMDAgentSite_peerFinalize(jenv, o);
}

TEST_F(QmdjniSiteNatives, OperatingSystemCodesAndNames) {
    jobject s = newSite();
    // The test takes whatever type the library lists first, turns it into its code and back, and
    // so depends on no particular system name.
    const std::string first = text(Java_kvt_1zq_1qmd_QMDAgentSite_listFirstOSType(jenv, s));
    ASSERT_NE(first, "");
    const jint code = Java_kvt_1zq_1qmd_QMDAgentSite_OSTypeFromString(jenv, siteClass, jstr(first));
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDAgentSite_OSTypeToString(jenv, siteClass, code)), first);
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDAgentSite_setSiteOS(jenv, s, code)), 0);
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDAgentSite_getSiteOS(jenv, s), code);
    // Continues the listing that listFirstOSType began on the same object, although the site's own
    // system was set in between.
    EXPECT_NE(text(Java_kvt_1zq_1qmd_QMDAgentSite_listNextOSType(jenv, s)), first);
    Java_kvt_1zq_1qmd_QMDAgentSite_peerFinalize(jenv, s);
}

// A finalised, forged or other-class receiver reaches no library member.
TEST_F(QmdjniSiteNatives, InvalidReceiversGetTheNeutralResult) {
    jobject gone = storedSite("gone site", "somehost", "p9z");
    // The alias is made while the site still lives, so after peerFinalize it carries a peer that
    // no longer stands for an object; the finalised wrapper itself is the other case.
    jobject stale = aliasAs("kvt_zq_qmd/QMDAgentSite", gone);
    Java_kvt_1zq_1qmd_QMDAgentSite_peerFinalize(jenv, gone);
    jobject forged = allocWrapper("kvt_zq_qmd/QMDAgentSite");
    // Writes a peer value by hand that no peerInitialize gave out.
    jenv->SetIntField(forged, jenv->GetFieldID(siteClass, "peer", "I"), 0x7FFF0001);
    // A live object of another class: its peer exists, but must not be taken for a site.
    jobject program = owner("kvt_zq_qmd/QMDAggreFunc", &Java_kvt_1zq_1qmd_QMDAggreFunc_peerInitialize);
    jobject otherClass = aliasAs("kvt_zq_qmd/QMDAgentSite", program);
    for (jobject s : {gone, stale, forged, otherClass}) {
        jobject rc = Java_kvt_1zq_1qmd_QMDAgentSite_setSitePassword(jenv, s, jstr("x1y"));
        EXPECT_EQ(codeOf(rc), qmd::kNullObject);
        EXPECT_EQ(text(Java_kvt_1zq_1com_ZQRC_getComment(jenv, rc)), "invalid native handle");
        EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDAgentSite_getSitePassword(jenv, s)), "");
        // False is the neutral answer here, not a statement about a host name.
        EXPECT_FALSE(Java_kvt_1zq_1qmd_QMDAgentSite_isLocal(jenv, s));
        EXPECT_EQ(Java_kvt_1zq_1qmd_QMDAgentSite_getSiteBVList(jenv, s), nullptr);
        // The site wrapper is passed in the place of the rc. As it leads to no record, the list
        // stays empty even though a site with a host name is stored.
        EXPECT_THAT(textsOf(Java_kvt_1zq_1qmd_QMDAgentSite_getZQDefinedHostnames(jenv, siteClass, s)), IsEmpty())
            << "an rc that finds no record";
    }
    // Finalising the wrapper freed the object in memory and left the stored row alone.
    EXPECT_EQ(db().number("SELECT COUNT(*) FROM " + db().table("AgentSite") + " WHERE name = 'gone site'"), 1);
    Java_kvt_1zq_1qmd_QMDAggreFunc_peerFinalize(jenv, program);
}

TEST_F(QmdjniSiteNatives, Sweep) {
    // The sweep returns its findings as a list, so an empty list is a pass and a failure prints
    // what was found.
    EXPECT_THAT(qmdjnitest::sweepNatives(jenv, {"kvt_zq_qmd.QMDAgentSite"}), IsEmpty());
}

TEST_F(QmdjniSiteNatives, SweepWithoutALogOn) {
    // The log on is dropped first, so the natives of both classes run without a database behind
    // them.
    ZQOdbc::free();
    EXPECT_THAT(qmdjnitest::sweepNatives(jenv, {"kvt_zq_qmd.QMDAgentSite", "kvt_zq_qmd.QMDAggreFunc"}), IsEmpty());
}

// A step's aggregate program: made by the library for a program and a step,
// then listed, loaded and removed through the natives.
using QmdjniAggrProg = QmdjniSiteNatives;

TEST_F(QmdjniAggrProg, TheSixNativesOnAStepsProgram) {
    const qmdjnitest::StoredObjects stored = qmdjnitest::storeTableAndStep(db());
    // Counted before the first aggregate program is made, for the comparisons further down.
    const unsigned before = DIRBase::getInstCounter(DIRBase::AggreFuncType);
    ProgFunc definition;
    ASSERT_EQ(definition.setName("ZQJNI program"), 0);
    ASSERT_EQ(definition.create(1), 0);
    DIRId stepId;
    stepId.setValue(stored.step.c_str());
    std::string programId;
    {
        // The block ends this object's life before the count is compared. Without it the counter
        // would stand at before + 2 once the cursor exists, not at before + 1.
        AggreFunc made;
        ASSERT_EQ(made.create(&definition, stepId, 0), 0);
        programId = made.getDIRId().toString().toAscii();
    }
    // Here the step is the source and its program the target.
    relate("BV_TO_AggregFunc", stored.step, programId);
    jclass aggre = findClass("kvt_zq_qmd/QMDAggreFunc");
    jobject cursor = owner("kvt_zq_qmd/QMDAggreFunc", &Java_kvt_1zq_1qmd_QMDAggreFunc_peerInitialize);
    EXPECT_EQ(DIRBase::getInstCounter(DIRBase::AggreFuncType), before + 1);
    jobject definitionId = idWrapper(definition.getDIRId().toString().toAscii());
    // The definition has this one program, so listFirstByProgFunc loads it and the listNext after
    // it returns kNotFound.
    ASSERT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDAggreFunc_listFirstByProgFunc(jenv, cursor, definitionId)), 0);
    EXPECT_EQ(idOf(cursor), programId);
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDAggreFunc_listNext(jenv, cursor)), qmd::kNotFound);

    jobject wanted = idWrapper(programId);
    jobject loaded = owner("kvt_zq_qmd/QMDAggreFunc", &Java_kvt_1zq_1qmd_QMDAggreFunc_peerInitialize);
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDAggreFunc_retrieveId(jenv, loaded, wanted)), 0);
    EXPECT_EQ(idOf(loaded), programId);
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDAggreFunc_destroyId(jenv, aggre, wanted, JNI_TRUE)), 0);
    // The object that held the program is reused for the lookup, which must fail although it was
    // loaded before.
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDAggreFunc_retrieveId(jenv, loaded, wanted)), qmd::kNotFound);
    // The listing by definition no longer finds the program either, so it is gone by both ways.
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDAggreFunc_listFirstByProgFunc(jenv, cursor, definitionId)),
              qmd::kNotFound);
    for (jobject o : {cursor, loaded}) Java_kvt_1zq_1qmd_QMDAggreFunc_peerFinalize(jenv, o);
    for (jobject o : {wanted, definitionId}) Java_kvt_1zq_1qmd_QMDDIRId_peerFinalize(jenv, o);
    EXPECT_EQ(DIRBase::getInstCounter(DIRBase::AggreFuncType), before);
}

TEST_F(QmdjniAggrProg, Sweep) {
    EXPECT_THAT(qmdjnitest::sweepNatives(jenv, {"kvt_zq_qmd.QMDAggreFunc"}), IsEmpty());
}

}  // namespace
