// The health registry as a caller loads it: by its file, its one entry
// point resolved by name.
#include <dlfcn.h>

#include <gtest/gtest.h>

#include <string>

#include "kvthreg.h"
#include "targetpaths.h"

namespace {

class KvtHregLib : public ::testing::Test {
protected:
    void SetUp() override {
        // RTLD_NOW resolves the library's undefined functions at load, so a missing one fails here
        // with a message from dlerror rather than in the middle of a test.
        m_library = dlopen(KVTHREG_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(m_library, nullptr) << dlerror();
        // dlsym gives a bare address, so nothing checks this cast: the pointer type must be kept
        // in step with the exported function's signature by hand.
        m_lookup = reinterpret_cast<kvtGetHiDefByNameFn>(dlsym(m_library, "getHiDefByName"));
        ASSERT_NE(m_lookup, nullptr);
    }
    void TearDown() override {
        // TearDown runs even after a fatal failure in SetUp, when there may be no handle to close.
        if (m_library) dlclose(m_library);
    }
    void* m_library = nullptr;
    kvtGetHiDefByNameFn m_lookup = nullptr;
};

TEST_F(KvtHregLib, NamesGiveTheirIdsWhateverTheirCase) {
    struct Case {
        const char* name;
        int32_t id, objectType;
    } const cases[] = {
        {"instance.state", 1, 0},          {"DATABASE.LOG_USE", 1002, 1}, {"Database.Lock_Waits", 1003, 1},
        {"tablespace.space_use", 2002, 2}, {"container.state", 3001, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kvtHiDef def{};
        ASSERT_EQ(m_lookup(c.name, &def), 0);
        EXPECT_EQ(def.id, c.id);
        EXPECT_EQ(def.object_type, c.objectType);
    }
}

TEST_F(KvtHregLib, UnknownNamesAndNullArgumentsAreRefused) {
    kvtHiDef def{};
    // 77 is no indicator's id, so a refusal that cleared or filled the struct would show in the
    // check below.
    def.id = 77;
    EXPECT_EQ(m_lookup("database.log", &def), KVT_HI_NOT_FOUND);
    EXPECT_EQ(m_lookup("", &def), KVT_HI_NOT_FOUND);
    EXPECT_EQ(m_lookup(std::string(200, 'x').c_str(), &def), KVT_HI_NOT_FOUND);
    EXPECT_EQ(def.id, 77) << "a refused lookup leaves the definition alone";
    EXPECT_EQ(m_lookup(nullptr, &def), KVT_HI_BAD_ARGUMENT);
    EXPECT_EQ(m_lookup("instance.state", nullptr), KVT_HI_BAD_ARGUMENT);
}

}  // namespace
