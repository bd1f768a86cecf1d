// The lifetime observer: every metadata object and relation element that
// ends is told to it, once, by address; none set, none told.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "DIRBase.h"
#include "RelationElement.h"
#include "objectlifetime.h"

namespace {

// Collects the addresses the lifetime observer is told in one shared vector and compares them with
// addresses taken while the objects still lived. The fixture empties the vector and sets the
// observer before a test, then unsets it, so objects that end between tests are not recorded.
class Plain : public DIRBase {};

std::vector<const void*> ended;
void record(const void* object) { ended.push_back(object); }

class ObjectLifetime : public testing::Test {
protected:
    void SetUp() override {
        ended.clear();
        setLifetimeObserver(&record);
    }
    void TearDown() override { setLifetimeObserver(nullptr); }
};

TEST_F(ObjectLifetime, EachEndingObjectAndElementIsToldOnceByItsAddress) {
    auto object = std::make_unique<Plain>();
    auto copy = std::make_unique<Plain>(*object);
    auto element = std::make_unique<RelationElement>(DIRId(), nullptr);
    // Listed in the order of the resets below, since the vectors are compared element by element;
    // the addresses must be taken before the first reset.
    const std::vector<const void*> expected = {static_cast<DIRBase*>(object.get()), element.get(),
                                               static_cast<DIRBase*>(copy.get())};
    object.reset();
    element.reset();
    copy.reset();
    EXPECT_EQ(ended, expected);
}

TEST_F(ObjectLifetime, NoObserverIsToldNothing) {
    setLifetimeObserver(nullptr);
    { Plain object; }
    { RelationElement element; }
    EXPECT_TRUE(ended.empty());
}

}  // namespace
