// The binding's handle table over the metadata library's lifetime observer:
// a metadata object and a relation element that the library frees, and the
// entries that a collection drops when it reloads or unloads, retire their
// handles, so that a wrapper still holding one finds nothing.
#include <gtest/gtest.h>

#include <memory>

#include "QmdDatabase.h"
#include "RelationElement.h"
#include "TestObjectTags.h"


namespace {

using qmdjni::peers;

class JniHandleTableObserver : public testing::Test {
protected:
    // A site linked to a stored step, and a step read afresh by id whose
    // collection has loaded the site: the element and the object it owns.
    void SetUp() override {
        ASSERT_EQ(step.setName("step"), 0);
        ASSERT_EQ(step.create(), 0);
        ASSERT_EQ(site.setName("site"), 0);
        ASSERT_EQ(site.create(), 0);
        ASSERT_EQ(step.agentSite.addDB(&site, 0), 0);
        DIRId id = step.getDIRId();
        ASSERT_EQ(reader->retrieveId(id), 0);
        ZQRC rc;
        element = reader->agentSite.getFirstElement(rc);
        ASSERT_NE(element, nullptr);
        loaded = dynamic_cast<TestSite*>(element->getValue(rc));
        ASSERT_NE(loaded, nullptr);
        ASSERT_NE(loaded, &site);
        elementHandle = peers().put(element);
        loadedHandle = peers().put(loaded);
        ASSERT_EQ(peers().get<RelationElement>(elementHandle), element);
        ASSERT_EQ(peers().get<TestSite>(loadedHandle), loaded);
    }
    void expectEntriesRetired() {
        EXPECT_EQ(peers().get<RelationElement>(elementHandle), nullptr);
        EXPECT_EQ(peers().get<DIRBase>(loadedHandle), nullptr);
    }

    qmdtest::QmdDatabase db;
    TestStep step;
    std::unique_ptr<TestStep> reader = std::make_unique<TestStep>();
    TestSite site;
    RelationElement* element = nullptr;
    TestSite* loaded = nullptr;
    jint elementHandle = 0, loadedHandle = 0;
};

TEST_F(JniHandleTableObserver, AFreedObjectRetiresItsHandleUnderEveryTagOfIt) {
    auto object = std::make_unique<TestStep>();
    const jint h = peers().put(object.get());
    // A QMDDIRBase receiver takes it; a site's does not.
    EXPECT_EQ(peers().get<DIRBase>(h), object.get());
    EXPECT_EQ(peers().get<TestSite>(h), nullptr);
    object.reset();
    EXPECT_EQ(peers().get<TestStep>(h), nullptr);
    EXPECT_EQ(peers().get<DIRBase>(h), nullptr);
}

TEST_F(JniHandleTableObserver, AFreedRelationElementRetiresItsHandle) {
    auto free = std::make_unique<RelationElement>(DIRId(), nullptr);
    const jint h = peers().put(free.get());
    EXPECT_EQ(peers().get<RelationElement>(h), free.get());
    free.reset();
    EXPECT_EQ(peers().get<RelationElement>(h), nullptr);
}

TEST_F(JniHandleTableObserver, AReloadThatDropsAnEntryRetiresItAndTheObjectItLoaded) {
    ASSERT_EQ(db.exec("DELETE FROM " + db.table("RELATIONSHIP") + " WHERE relation_name = 'BV_TO_AgentSite'"), 0);
    ASSERT_EQ(reader->agentSite.load(), 0);
    ZQRC rc;
    EXPECT_EQ(reader->agentSite.entries(rc), 0);
    expectEntriesRetired();
    // The objects the test holds itself keep theirs.
    const jint h = peers().put(&site);
    EXPECT_EQ(peers().get<TestSite>(h), &site);
}

TEST_F(JniHandleTableObserver, AnUnloadRetiresEveryEntryAndTheObjectsItLoaded) {
    reader->agentSite.unload();
    expectEntriesRetired();
}

TEST_F(JniHandleTableObserver, TheOwnersEndRetiresItsCollectionsEntries) {
    const jint readerHandle = peers().put(reader.get());
    reader.reset();
    expectEntriesRetired();
    EXPECT_EQ(peers().get<DIRBase>(readerHandle), nullptr);
}

}  // namespace
