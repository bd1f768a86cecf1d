// The fixture library loads as a host loads an engn library: what its export
// list names resolves, what it does not name does not.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "targetpaths.h"

namespace {

struct Library {
    void* handle = dlopen(KVT_FIXTURE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ~Library() {
        if (handle) dlclose(handle);
    }
};

TEST(ExportListFixture, ListedNamesResolveUnlistedDoNot) {
    const Library lib;
    ASSERT_NE(lib.handle, nullptr) << dlerror();
    auto listed = reinterpret_cast<int (*)(int)>(dlsym(lib.handle, "kvtFixtureListed"));
    ASSERT_NE(listed, nullptr);
    EXPECT_EQ(listed(41), 42);
    auto twice = reinterpret_cast<int (*)(int)>(dlsym(lib.handle, "_ZN10kvtfixture5twiceEi"));
    ASSERT_NE(twice, nullptr);
    EXPECT_EQ(twice(21), 42);
    auto marker = static_cast<const int*>(dlsym(lib.handle, "sqlzThisIsAKVTLibrary"));
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(*marker, 0);
    EXPECT_EQ(dlsym(lib.handle, "kvtFixtureUnlisted"), nullptr) << "visible in the source, not listed";
}

}  // namespace
