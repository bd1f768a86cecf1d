// Loaded libraries: names as the callers write them, where they are found,
// and each failure of the loader as the callers map it to an SQL code.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "kvtchildrun.h"
#include "kvtfault.h"
#include "kvtnumbers.h"
#include "moduletestlib.h"
#include "sqlomod.h"
#include "targetpaths.h"

namespace {

namespace fs = std::filesystem;
using kvttest::moduleNamed;

// The SQL code that the load's sort-library selection makes of a loader or
// resolver code: the mapping that the engine's callers apply.
int callerSqlCode(int code) {
    if (code == SQLO_INTERRUPTED || code == SQLO_ENTRY_NOT_FOUND) return -1106;
    if (code == SQLO_ENTRY_NAME_NOT_VALID) return -1111;
    if (code == SQLO_MODULE_NO_MEMORY || code == SQLO_MODULE_NO_ROOM) return -1112;
    if (code == SQLO_NOT_FOUND || code == SQLO_PATH_NOT_FOUND) return -1109;
    return -1108;  // SQLO_CALL_FAILED, 0x870F009B-0x870F009F and any other
}

class KvtModuleTest : public ::testing::Test {
protected:
    kvttest::TestInstall install_;
};

TEST_F(KvtModuleTest, ADllNameLoadsFromTheInstallsLibFolder) {
    SQLO_MODULE module = moduleNamed("Test.DLL");
    ASSERT_EQ(sqloLoadModule(&module, nullptr, SQLO_MODULE_DEFAULT), 0);
    void* address = nullptr;
    ASSERT_EQ(sqloResolveAddress(0, &module, "kvtTestAdd", &address), 0);
    EXPECT_EQ(reinterpret_cast<int (*)(int, int)>(address)(2, 3), 5);
    EXPECT_EQ(std::strcmp(module.name, "Test.DLL"), 0);  // the caller's name stays

    EXPECT_EQ(sqloResolveAddress(0, &module, "kvtTestMissing", &address), SQLO_ENTRY_NOT_FOUND);
    EXPECT_EQ(callerSqlCode(SQLO_ENTRY_NOT_FOUND), -1106);
    EXPECT_EQ(sqloResolveAddress(0, &module, "", &address), SQLO_ENTRY_NAME_NOT_VALID);
    EXPECT_EQ(sqloResolveAddress(1, &module, "kvtTestAdd", &address), SQLO_CALL_FAILED);
    EXPECT_EQ(sqloLoadModule(&module, nullptr, 0), SQLO_CALL_FAILED);  // a record in use
    EXPECT_EQ(sqloUnloadModule(&module), 0);
    EXPECT_EQ(module.handle, nullptr);
    EXPECT_EQ(sqloUnloadModule(&module), SQLO_CALL_FAILED);
    EXPECT_EQ(sqloResolveAddress(0, &module, "kvtTestAdd", &address), SQLO_CALL_FAILED);
}

// The folder comes from the call (as the compression library's loader
// passes it) or from the name, with either separator; the name's case stays.
TEST_F(KvtModuleTest, AFolderIsSearchedAlone) {
    const std::string bin = install_.bin().string();
    const std::string backslashed = install_.root().string() + "\\bin\\test.dll";
    struct Case {
        std::string name;
        const char* folder;
        int result;
    };
    const Case cases[] = {
        {"test.dll", bin.c_str(), 0},
        {"libtest.so", bin.c_str(), 0},
        {backslashed, nullptr, 0},
        {bin + "/test.dll", nullptr, 0},
        {"Test.DLL", bin.c_str(), SQLO_NOT_FOUND},  // libTest.so lies in lib only
        {"test.dll", "", SQLO_NOT_FOUND},          // no folder: lib, then the system
    };
    for (const Case& c : cases) {
        SQLO_MODULE module = moduleNamed(c.name);
        EXPECT_EQ(sqloLoadModule(&module, c.folder, 0), c.result) << c.name;
        if (module.handle) {
            EXPECT_EQ(sqloUnloadModule(&module), 0);
        }
    }
}

// Every way a load can fail, with the code the layer gives and the SQL code
// the callers make of it.
TEST_F(KvtModuleTest, EachLoaderFailureHasItsCode) {
    fs::create_directories(install_.root() / "bad");
    std::ofstream(install_.root() / "bad" / "libText.so") << "not a library\n";
    {
        // The start of a 32-bit library.
        std::ofstream elf32(install_.root() / "bad" / "libNarrow.so", std::ios::binary);
        const unsigned char head[64] = {0x7F, 'E', 'L', 'F', 1, 1, 1};
        elf32.write(reinterpret_cast<const char*>(head), sizeof head);
    }
    fs::copy_file(KVT_TEST_NEEDY, install_.root() / "bad" / "libNeedy.so");
    fs::copy_file(KVT_TEST_UNRESOLVED, install_.root() / "bad" / "libUnresolved.so");
    const std::string bad = (install_.root() / "bad").string();
    struct Case {
        std::string name;
        int code;
        int sqlCode;
    };
    const Case cases[] = {
        {bad + "/Missing.dll", SQLO_NOT_FOUND, -1109},
        {install_.root().string() + "/nofolder/Test.dll", SQLO_PATH_NOT_FOUND, -1109},
        {"NoSuchLibraryAnywhere.dll", SQLO_NOT_FOUND, -1109},
        {bad + "/Text.dll", SQLO_MODULE_NOT_LIBRARY, -1108},
        {bad, SQLO_MODULE_NOT_LIBRARY, -1108},  // a folder
        {bad + "/Narrow.dll", SQLO_MODULE_WRONG_MACHINE, -1108},
        {bad + "/Needy.dll", SQLO_MODULE_NEEDS_LIBRARY, -1108},
        {bad + "/Unresolved.dll", SQLO_MODULE_NEEDS_SYMBOL, -1108},
    };
    for (const Case& c : cases) {
        SQLO_MODULE module = moduleNamed(c.name);
        const int code = sqloLoadModule(&module, nullptr, 0);
        EXPECT_EQ(code, c.code) << c.name;
        EXPECT_EQ(callerSqlCode(code), c.sqlCode) << c.name;
        EXPECT_EQ(module.handle, nullptr);
    }
}

// The loader's two out-of-resource failures, provoked through the load hook
// (set by text and by call): each fails its one load, the next one loads.
using PlatformMendsLoader = KvtModuleTest;
TEST_F(PlatformMendsLoader, TheOutOfResourceFailuresHaveTheirCodes) {
    struct Case {
        const char* hook;  // null: kvtFaultFailLoad(nth, how)
        unsigned nth;
        int how;
        int code;
    };
    const Case cases[] = {
        {.hook = "load:1", .nth = 1, .how = 0, .code = SQLO_MODULE_NO_MEMORY},
        {.hook = "load:2:memory", .nth = 2, .how = 0, .code = SQLO_MODULE_NO_MEMORY},
        {.hook = "load:1:room", .nth = 1, .how = 0, .code = SQLO_MODULE_NO_ROOM},
        {.hook = nullptr, .nth = 1, .how = KVT_FAULT_LOAD_NO_MEMORY, .code = SQLO_MODULE_NO_MEMORY},
        {.hook = nullptr, .nth = 2, .how = KVT_FAULT_LOAD_NO_ROOM, .code = SQLO_MODULE_NO_ROOM},
    };
    for (const Case& c : cases) {
        kvtFaultReset();
        if (c.hook) ASSERT_EQ(kvtFaultSet(c.hook), 0) << c.hook;
        else kvtFaultFailLoad(c.nth, c.how);
        for (unsigned load = 1; load <= c.nth + 1; ++load) {
            SQLO_MODULE module = moduleNamed("Test.DLL");
            const int code = sqloLoadModule(&module, nullptr, SQLO_MODULE_DEFAULT);
            EXPECT_EQ(code, load == c.nth ? c.code : 0) << (c.hook ? c.hook : "by call") << ", load " << load;
            if (code != 0) {
                EXPECT_EQ(callerSqlCode(code), -1112);
                EXPECT_EQ(module.handle, nullptr);
            } else {
                EXPECT_EQ(sqloUnloadModule(&module), 0);
            }
        }
    }
    kvtFaultReset();
    EXPECT_EQ(kvtFaultSet("load:1:disk"), -1);
}

TEST_F(KvtModuleTest, ARecordWithoutANameIsRefused) {
    SQLO_MODULE empty{};
    EXPECT_EQ(sqloLoadModule(&empty, nullptr, 0), SQLO_CALL_FAILED);
    SQLO_MODULE unended{};
    std::memset(unended.name, 'x', sizeof unended.name);  // no terminating zero
    EXPECT_EQ(sqloLoadModule(&unended, nullptr, 0), SQLO_CALL_FAILED);
    SQLO_MODULE flagged = moduleNamed("Test.dll");
    EXPECT_EQ(sqloLoadModule(&flagged, nullptr, 0x100), SQLO_CALL_FAILED);
    EXPECT_EQ(sqloLoadModule(nullptr, nullptr, 0), SQLO_CALL_FAILED);
}

// "odbc32.dll" is the system's ODBC driver manager.
TEST_F(KvtModuleTest, TheOdbcDriverManagerLoadsByItsFixedName) {
    SQLO_MODULE module = moduleNamed("ODBC32.DLL");
    ASSERT_EQ(sqloLoadModule(&module, nullptr, 0), 0);
    for (const char* entry : {"SQLAllocEnv", "SQLDataSources", "SQLGetDiagRec", "SQLFreeHandle"}) {
        void* address = nullptr;
        EXPECT_EQ(sqloResolveAddress(0, &module, entry, &address), 0) << entry;
        EXPECT_NE(address, nullptr);
    }
    EXPECT_EQ(sqloUnloadModule(&module), 0);
}

// A bare name is never found in the current folder, even when the library
// path of the process names it (an empty entry).
TEST_F(KvtModuleTest, ABareNameIsNeverTakenFromTheCurrentFolder) {
    kvttest::ChildRun child;
    fs::copy_file(KVT_TEST_MODULE, child.folder().path() / "libCwd.so");
    EXPECT_EQ(child.run({"loadmodule", "Cwd.dll"}, {"LD_LIBRARY_PATH=:"}), 5);
    // The same file named with its folder loads.
    EXPECT_EQ(child.run({"loadmodule", (child.folder().path() / "Cwd.dll").string()}), 0);
    EXPECT_EQ(child.run({"loadmodule", "./Cwd.dll"}), 0);
}

}  // namespace
