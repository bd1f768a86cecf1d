// The small utilities: product display names, strict numbers, character
// removal, and files and functions under the install folder.
#include <cstring>
#include <filesystem>
#include <string>

#include "ClpTestRig.h"
#include "ScratchFolder.h"
#include "kvtnumbers.h"
#include "sqlotext.h"
#include "targetpaths.h"

namespace {

using ClpSmallUtil = clptest::ClpTest;

// Checks small helpers by calling them directly, without a parse. Tables of inputs cover product
// names and number parsing, and the install-folder test goes through the states before and after
// the folder is known. This wrapper hands clp_format_prdid a zeroed buffer of 128 bytes and
// returns the text left in it.
std::string prdid(const char* id, const char* type) {
    char out[128] = {};
    clp_format_prdid(id, type, out);
    return out;
}

// The digits of an id are two for the version, two for the release and one for the modification,
// shown without leading zeros: 10120 gives 10.12.0. An id with an unknown prefix stays as it is.
// An unknown type loses its Q and becomes the name, and a type without Q is put before the raw id.
// The %s row shows that the type is not used as a format.
TEST_F(ClpSmallUtil, ProductNames) {
    const struct {
        const char* id;
        const char* type;
        const char* shown;
    } cases[] = {
        {"SQL08015", "", "KVT/2 8.1.5"},
        {"SQL01000", "", "Nolv DBM 1.0.0"},
        {"DSN07012", "QKVT", "KVT Tarvex 7.1.2"},
        {"DSN04012", "QKVT", "KVT KWB 4.1.2"},
        {"ARI10120", "", "Merrow 10.12.0"},
        {"XYZ08015", "", "XYZ08015"},
        {"SQL08015", "OTHER", "OTHER SQL08015"},
        {"SQL01011", "QHV", "Pelmor 1.1.0"},
        {"SQL08015", "QNEW", "NEW 8.1.5"},
        {"SQL08015", "Q%s", "%s 8.1.5"},
    };
    for (const auto& c : cases) EXPECT_EQ(prdid(c.id, c.type), c.shown) << c.id << " " << c.type;
}

// The three flags tell which parser accepts the text. Leading zeros pass, but a plus sign, blanks,
// trailing letters and "-07" do not.
TEST_F(ClpSmallUtil, StrictNumbers) {
    const struct {
        const char* text;
        int ulong, int64, uint64;
        int64_t value;
    } cases[] = {
        {"4294967295", 1, 1, 1, 4294967295},
        {"4294967296", 0, 1, 1, 4294967296},
        {"0", 1, 1, 1, 0},
        {"00", 1, 1, 1, 0},
        {"-0", 0, 1, 0, 0},
        {"007", 1, 1, 1, 7},
        {"+5", 0, 0, 0, 0},
        {"-1", 0, 1, 0, -1},
        {"-07", 0, 0, 0, 0},
        {"5x", 0, 0, 0, 0},
        {" 5", 0, 0, 0, 0},
        {"", 0, 0, 0, 0},
        {"9223372036854775808", 0, 0, 1, 0},
        {"18446744073709551616", 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        uint32_t u32 = 0;
        int64_t s64 = 0;
        uint64_t u64 = 0;
        EXPECT_EQ(clp_parse_ulong(c.text, &u32), c.ulong) << c.text;
        EXPECT_EQ(clp_parse_int64(c.text, &s64), c.int64) << c.text;
        EXPECT_EQ(clp_parse_uint64(c.text, &u64), c.uint64) << c.text;
        // The value is compared only where the parser accepted the text. 9223372036854775808 is
        // 2^63 and does not fit the int64_t column, so its row holds 0.
        if (c.ulong) {
            EXPECT_EQ(u32, static_cast<uint32_t>(c.value)) << c.text;
        }
        if (c.int64) {
            EXPECT_EQ(s64, c.value) << c.text;
        }
    }
}

TEST_F(ClpSmallUtil, RemovesEveryOccurrence) {
    char text[] = "a,b,,c";
    // The return value is the new length: six characters less three commas.
    EXPECT_EQ(clp_remove_char(text, 6, ','), 3u);
    EXPECT_EQ(std::string(text, 3), "abc");
    char none[] = "abc";
    EXPECT_EQ(clp_remove_char(none, 3, ','), 3u);
}

// The answer is 1 for present, 0 for absent and -1 when no path can be formed. The first checks
// must run before the variable is set.
TEST_F(ClpSmallUtil, FilesAndFunctionsUnderTheInstallFolder) {
    void* address = nullptr;
    EXPECT_EQ(clp_install_file_exists("bin/x"), -1);  // no install folder known
    // Nothing is loaded from the system's library path without an install.
    EXPECT_EQ(clp_load_function("kvtsys.dll", "sqlomcpi", &address), SQLO_NO_INSTALL_PATH);
    EXPECT_EQ(address, nullptr);
    const zqtest::ScratchFolder install("clputil");
    install.folder("bin");
    install.write("bin/present", "x");
    // The name kvtsys.dll is looked up as lib/libkvtsys.so. The link leads to the library itself,
    // so the address found can be compared with that of sqlomcpi as the test sees it.
    std::filesystem::create_symlink(KVT_SYS_LIBRARY, install.folder("lib") + "/libkvtsys.so");
    setVariable(SQLO_ENV_INSTALL_PATH, install.path().c_str());
    EXPECT_EQ(clp_install_file_exists("bin/present"), 1);
    EXPECT_EQ(clp_install_file_exists("bin/absent"), 0);
    EXPECT_EQ(clp_install_file_exists("nofolder/absent"), 0);
    EXPECT_EQ(clp_install_file_exists(std::string(300, 'n').c_str()), -1);
    EXPECT_NE(clp_load_function("missing.dll", "f", &address), 0);
    EXPECT_EQ(address, nullptr);
    // A library of the install's lib/ folder.
    EXPECT_EQ(clp_load_function("kvtsys.dll", "sqlomcpi", &address), 0);
    EXPECT_EQ(address, reinterpret_cast<void*>(&sqlomcpi));
}

}  // namespace
