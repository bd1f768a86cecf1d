// Test support for the export list: metadata objects in memory with the
// values their key lists read, ids set by the test, and the list emptied
// around each test.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "DIRBase.h"
#include "Euit_ParmList.h"
#include "Tag_ExpList.h"

namespace exportlisttest {

// An object of class T under a fixed id, as a stored object would hold it.
template <class T>
class WithId : public T {
public:
    explicit WithId(const char* newId) { this->id = DIRId(ZQSTRING(newId)); }
};

// An object of class T named name.
template <class T>
std::unique_ptr<T> named(const ZQSTRING& name) {
    auto object = std::make_unique<T>();
    EXPECT_EQ(object->setName(name), 0) << name.toAscii();
    return object;
}

// The key list's text, as relation records carry it.
inline std::string keyText(const Euit_ParmList& keys) { return keys.toString().toAscii(); }
inline std::string keyText(DIRBase& object) {
    Euit_ParmList keys;
    Tag_ExpList::getKeys(&object, keys);
    return keyText(keys);
}

// Each test starts and ends with an empty process list.
class ExportListTest : public testing::Test {
protected:
    void SetUp() override { Tag_ExpList::resetForTests(); }
    void TearDown() override { Tag_ExpList::resetForTests(); }

    Tag_ExpList& list() { return Tag_ExpList::getList(); }
    // addElem's result, the keys it gave discarded.
    int offer(DIRBase& object) {
        Euit_ParmList keys;
        return list().addElem(&object, keys);
    }
};

}  // namespace exportlisttest
