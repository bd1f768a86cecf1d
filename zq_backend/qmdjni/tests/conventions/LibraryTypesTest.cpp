// The kinds over the metadata library's own types, as the bound classes'
// natives will use them: a relation collection walked as a Vector (typed,
// and as DIRBase pointers of a named class), a member inherited from
// DIRBase, and the virtual destructor of peerFinalize. Test classes of the
// library (TestObjects.h) on a control database, in a handle table of this
// test's own.
#include <gtest/gtest.h>

#include <set>

#include "JvmHost.h"
#include "PeerFields.h"
#include "QmdDatabase.h"
#include "TestObjects.h"
#include "kinds.h"

namespace {
constexpr jni::Tag kTestStepTag{"TestStep", &qmdjni::kDIRBaseTag};
constexpr jni::Tag kTestSiteTag{"TestSite", &qmdjni::kDIRBaseTag};
}  // namespace

template <>
struct jni::TagOf<TestStep> {
    static constexpr const Tag& tag = kTestStepTag;
    using Stored = DIRBase;
};
template <>
struct jni::TagOf<TestSite> {
    static constexpr const Tag& tag = kTestSiteTag;
    using Stored = DIRBase;
};
// Wrapper classes with "peer" and "flags" to stand for them.
template <>
struct qmdjni::JavaClassOf<TestStep> {
    static constexpr const char* name = "kvt_zq_qmd/QMDBusinessView";
};
template <>
struct qmdjni::JavaClassOf<TestSite> {
    static constexpr const char* name = "kvt_zq_qmd/QMDAgentSite";
};

namespace {

class QmdjniConventionsLibraryTypes : public qmdjnitest::JvmTest {
protected:
    void SetUp() override {
        JvmTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(step.setName("step"), 0);
        ASSERT_EQ(step.create(), 0);
        for (TestStep* next : {&a, &b, &c}) {
            ASSERT_EQ(next->setName(next == &a ? "a" : next == &b ? "b" : "c"), 0);
            ASSERT_EQ(next->create(), 0);
            ASSERT_EQ(step.postCascade.addDB(next, 0), 0);
        }
    }
    qmdjni::Native native() { return qmdjni::Native(jenv, table); }
    jobject wrapperOf(TestStep* object, jint flags) {
        jobject wrapper = allocWrapper("kvt_zq_qmd/QMDBusinessView");
        jni::setPeerAndFlags(jenv, wrapper, table.put(object), flags);
        return wrapper;
    }
    // The names of the steps of a Vector of wrappers.
    std::set<ZQSTRING> namesIn(jobject vector) {
        std::set<ZQSTRING> names;
        jclass vectorClass = findClass("java/util/Vector");
        const jint size = jenv->CallIntMethod(vector, jenv->GetMethodID(vectorClass, "size", "()I"));
        EXPECT_FALSE(jenv->ExceptionCheck());
        jmethodID at = jenv->GetMethodID(vectorClass, "elementAt", "(I)Ljava/lang/Object;");
        for (jint i = 0; i < size; ++i) {
            jobject element = jenv->CallObjectMethod(vector, at, i);
            EXPECT_FALSE(jenv->ExceptionCheck());
            EXPECT_EQ(flagsOf(element), 0);
            if (TestStep* s = table.get<TestStep>(peerOf(element))) names.insert(s->getName());
        }
        return names;
    }

    // Destroyed last: no handle of it is looked up after the objects end.
    jni::HandleTable table;
    qmdtest::QmdDatabase db;
    TestStep step, a, b, c;
};

TEST_F(QmdjniConventionsLibraryTypes, ATypedCollectionIsAVectorOfItsClass) {
    jobject vector = qmdjni::relations<TestStep, &TestStep::postCascade>(native(), wrapperOf(&step, 0));
    ASSERT_NE(vector, nullptr);
    EXPECT_EQ(namesIn(vector), (std::set<ZQSTRING>{"a", "b", "c"}));
}

TEST_F(QmdjniConventionsLibraryTypes, ACollectionOfBasePointersGivesWrappersOfTheNamedClassOnly) {
    jobject self = wrapperOf(&step, 0);
    jstring relation = jenv->NewStringUTF("BV_POSTCASCADE_TO_BV");
    jobject steps = qmdjni::relations<TestStep, &DIRBase::getCollection, TestStep>(native(), self, relation, jint{0});
    ASSERT_NE(steps, nullptr);
    EXPECT_EQ(namesIn(steps), (std::set<ZQSTRING>{"a", "b", "c"}));
    // Entries that are no TestSite are never stored as one: the walk ends.
    jobject sites = qmdjni::relations<TestStep, &DIRBase::getCollection, TestSite>(native(), self, relation, jint{0});
    ASSERT_NE(sites, nullptr);
    EXPECT_EQ(namesIn(sites).size(), 0u);
    // No collection of that name: null.
    EXPECT_EQ((qmdjni::relations<TestStep, &DIRBase::getCollection, TestStep>(
                  native(), self, jenv->NewStringUTF("NO_SUCH_RELATION"), jint{0})),
              nullptr);
}

TEST_F(QmdjniConventionsLibraryTypes, AMemberOfTheBaseClassRunsOnTheReceiver) {
    jobject rc = qmdjni::zqrc<TestStep, &TestStep::setName>(native(), wrapperOf(&a, 0), jenv->NewStringUTF("renamed"));
    ASSERT_NE(rc, nullptr);
    ASSERT_NE(table.get<ZQRC>(peerOf(rc)), nullptr);
    EXPECT_EQ(table.get<ZQRC>(peerOf(rc))->GetCode(), 0);
    EXPECT_EQ(a.getName(), ZQSTRING("renamed"));
}

// A step whose own destructor says that the whole object went.
struct CountedStep : TestStep {
    static inline int live = 0;
    CountedStep() { ++live; }
    ~CountedStep() override { --live; }
};

TEST_F(QmdjniConventionsLibraryTypes, PeerFinalizeDestroysTheWholeObjectThroughItsBase) {
    jobject owner = wrapperOf(new CountedStep, 1);
    EXPECT_EQ(CountedStep::live, 1);
    const jint handle = peerOf(owner);
    qmdjni::peerFinalize<TestStep>(native(), owner);
    EXPECT_EQ(CountedStep::live, 0);
    EXPECT_EQ(table.get<DIRBase>(handle), nullptr);
    EXPECT_EQ(peerOf(owner), 0);
}

}  // namespace
