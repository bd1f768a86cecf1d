// The compression library as the buffer manipulators choose, load and call
// it (`ctest -R CompressionPlugin`): the installation's library loaded for
// real from a test install's bin/, the entry points an action needs, the
// flags it answers, a signal inside it, an "@file" options text, and a
// restore that names no library.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "bufmantestenv.h"

namespace {

using bkuptest::Env;
using bkuptest::tokens;

// The tokens an sqlca keeps: whole ones, while the joined text stays within 69 bytes.
std::vector<std::string> withinTokenRoom(const std::vector<std::string>& all) {
    // Stops at the first token that does not fit rather than trying later, shorter ones, so the
    // result is always a prefix of the input.
    std::vector<std::string> kept;
    size_t total = 0;
    for (const std::string& t : all) {
        // Each token after the first costs one byte more for its separator. A 58-byte path with
        // "Decompress" takes 58 + 1 + 10 = 69 and both stay; with a 59-byte path the second token
        // is dropped.
        const size_t needed = t.size() + (kept.empty() ? 0 : 1);
        if (total + needed > 69) break;
        kept.push_back(t);
        total += needed;
    }
    return kept;
}

// Each row stops the set-up at a different step: the relative path at the place check, the missing
// file at loading, the absent Decompress at resolving, the refused init and the bad flag at
// opening the context.
TEST(CompressionPlugin, TheCasesOfTheLibrarysChoiceAndLoading) {
    struct Case {
        const char* name;
        const char* library;
        const char* options;
        // With 1, resolve() ends at TermCompression (entry 4) and never asks for Decompress (entry
        // 6). That is why the same library fails in one row and passes in the next.
        uint32_t exclude;
        int32_t code;
        std::vector<std::string> tokens;  // {} unchecked; "" the path, "*" the file name
    } cases[] = {
        {"no name takes bin/libkvtcompr.so", "", "", 0, 0, {}},
        {"a library without Decompress stored in the image", "kvtcompr_nodecomp.dll", "", 0, -2427, {"", "Decompress"}},
        {"the same library excluded from the image", "kvtcompr_nodecomp.dll", "", 1, 0, {}},
        {"a partial flag of 2", "", "fault=flag2", 0, -2062, {"*", "1"}},
        {"InitCompression refusing", "", "fault=rc:InitCompression:5", 0, -2062, {"*", "1"}},
        {"a missing library", "kvtnothere.dll", "", 0, -2071, {"", "1"}},
        {"a relative path", "bin/kvtcompr.dll", "", 0, -2071, {"", "2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Env env;
        // Done before the set-up, because a failing set-up reports to the agent from inside the
        // call and agentMessage() reads that report below.
        env.openBufManQueues();
        env.compress(c.library, c.options, c.exclude);
        EXPECT_EQ(sqlubComprSetup(&env.bm), c.code);
        // Read only after the set-up, which writes it. chooseLibrary() stores the path before
        // anything is loaded, so it is also there for the rows that fail on loading.
        const std::string path = env.agent.compression.libraryPath;
        if (c.code == 0) {
            EXPECT_TRUE(env.bm.compr.moduleLoaded && env.bm.compr.contextOpen);
            EXPECT_NE(env.bm.compr.work, nullptr);
            EXPECT_EQ(env.bm.compr.workSize, env.bm.bufferSize);
        } else {
            EXPECT_EQ(env.agentMessage().condition, c.code) << "the failure reaches the agent";
            EXPECT_EQ(env.bm.state, SQLU_BM_STATE_FAILED);
        }
        // The stored path keeps the requested .dll spelling while the file mapped is lib*.so, so
        // the path alone cannot show what was loaded. Asking dladdr about a resolved entry point
        // does.
        if (std::string(c.name).starts_with("no name")) {
            EXPECT_EQ(path, env.install() + "/bin/kvtcompr.dll");
            Dl_info info{};
            ASSERT_NE(dladdr(env.bm.compr.entry[SQLUB_COMPR_COMPRESS], &info), 0);
            EXPECT_EQ(std::filesystem::path(info.dli_fname).filename(), "libkvtcompr.so");
        }
        if (!c.tokens.empty()) {
            std::vector<std::string> want = c.tokens;
            // Placeholders are filled in here because both values exist only after the set-up. The
            // "*" rows fail once the module is loaded, so its name has already been copied in.
            for (std::string& t : want) t = t.empty() ? path : t == "*" ? env.bm.compr.module.name : t;
            EXPECT_EQ(tokens(env.bm.errorRecord.ca), withinTokenRoom(want));
        }
    }
}

TEST(CompressionPlugin, ALibraryNamedByAPathLoadsOnlyWhenItsFileIsSafe) {
    Env env;
    namespace fs = std::filesystem;
    const std::string safe = env.file("libsafe.so"), open = env.file("libopen.so");
    // Both files are copies of the same library, so only their permissions can explain a different
    // result.
    fs::copy_file(KVTCOMPR_LIBRARY, safe);
    fs::copy_file(KVTCOMPR_LIBRARY, open);
    fs::permissions(safe, fs::perms::owner_read | fs::perms::owner_exec);
    // The mode is 0720: the owner is right, but the group's write bit alone makes the file not
    // loadable, with reason 2.
    fs::permissions(open, fs::perms::owner_all | fs::perms::group_write);
    for (auto [name, code] : {std::pair{env.file("safe.dll"), 0}, {env.file("open.dll"), -2071}}) {
        SCOPED_TRACE(name);
        Env one;
        one.openBufManQueues();
        one.compress(name, "");
        EXPECT_EQ(sqlubComprSetup(&one.bm), code);
        if (code) {
            EXPECT_EQ(tokens(one.bm.errorRecord.ca).back(), "2");
        }
    }
}

TEST(CompressionPlugin, ASignalInCompressFailsThePieceAndTheProcessRefusesTheLibraryAfter) {
    Env env;
    env.openBufManQueues();
    env.addBuffers(2);
    env.compress("", "fault=segv:Compress");
    // The fault fires only in Compress, so loading and InitCompression must still succeed, and the
    // context is open when the signal comes.
    ASSERT_EQ(sqlubComprSetup(&env.bm), 0);
    std::vector<uint8_t> pages(4 * 4096, 'a');
    EXPECT_EQ(sqlubCompressPiece(&env.bm, pages.data(), uint32_t(pages.size()), 0, 4096, 4096), -2079);
    // A failed call names the module's file, not its path, and 30 is the result of an interrupted
    // call.
    EXPECT_EQ(tokens(env.bm.errorRecord.ca), (std::vector<std::string>{env.bm.compr.module.name, "30"}));
    EXPECT_EQ(env.agentMessage().condition, -2079);
    EXPECT_NE(env.diagLog().find("Signal encountered in Compress\n"), std::string::npos);
    EXPECT_TRUE(sqlubComprPoisoned());
    // A second backup in the same process: the library is not loaded again.
    Env second;
    second.openBufManQueues();
    // No fault is requested this time: the refusal comes from the process-wide mark alone, not
    // from anything in this block or agent.
    second.compress("", "");
    EXPECT_EQ(sqlubComprSetup(&second.bm), -2071);
    EXPECT_EQ(tokens(second.bm.errorRecord.ca),
              (std::vector<std::string>{second.agent.compression.libraryPath, "2"}));
    EXPECT_FALSE(second.bm.compr.moduleLoaded);
    EXPECT_NE(second.diagLog().find("no library is loaded again"), std::string::npos);
}

TEST(CompressionPlugin, AnOptionsFileHandsTheLibraryItsBytesAndLength) {
    Env env;
    env.openBufManQueues();
    const std::string path = env.file("compr.opt");
    // The temporary stream is closed at the end of this statement, so the bytes are in the file
    // before the set-up reads it.
    std::ofstream(path) << "level=7;checksum=1";
    env.compress("", "@" + path);
    ASSERT_EQ(sqlubComprSetup(&env.bm), 0);
    // 7 bytes for "level=7", 1 for the semicolon and 10 for "checksum=1"; no newline is written,
    // so none is counted.
    EXPECT_EQ(env.agent.compression.info.optionsLength, 18u);
    EXPECT_EQ(std::string(env.agent.compression.info.optionsText, 18), "level=7;checksum=1");
    // Shows the option taking effect: the library answers it in its COMPR_PIINFO flags, which
    // openCompression() checks and keeps.
    EXPECT_EQ(env.bm.compr.checksumFlag, 1);
    std::vector<char> block(env.bm.compr.savedBlockLength);
    ASSERT_EQ(sqlubGetSavedBlock(env.bm.compr.entry[SQLUB_COMPR_SAVED_BLOCK], env.bm.compr.handle,
                                 uint32_t(block.size()), block.data()),
              0);
    EXPECT_NE(std::string(block.data()).find("level=7"), std::string::npos);
    EXPECT_EQ(env.diagLog().find("level=7"), std::string::npos) << "the options never reach the log";
}

TEST(CompressionPlugin, AnOptionsFileThatIsMissingADirectoryOrTooLargeIsRefused) {
    Env scratch;
    const std::string big = scratch.file("big.opt"), folder = scratch.file("folder"), link = scratch.file("link.opt");
    // One byte over the limit, 1048577 in all, so this is the smallest file that must be refused.
    std::ofstream(big) << std::string(SQLUB_OPTIONS_FILE_MAX + 1, 'x');
    std::filesystem::create_directories(folder);
    std::filesystem::create_symlink(big, link);
    struct Case {
        std::string name;
        int32_t code;
    } cases[] = {{scratch.file("missing.opt"), -2036}, {folder, -2048}, {big, -2048}, {link, -2036}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Env env;
        env.openBufManQueues();
        env.compress("", "@" + c.name);
        EXPECT_EQ(sqlubComprSetup(&env.bm), c.code);
        EXPECT_EQ(tokens(env.bm.errorRecord.ca)[0], c.name);
        if (c.code == -2048) {
            EXPECT_EQ(tokens(env.bm.errorRecord.ca)[1], "4");
        }
        // The options are read before the library is loaded, so a bad options file must leave no
        // module behind.
        EXPECT_FALSE(env.bm.compr.moduleLoaded);
    }
}

TEST(CompressionPlugin, ARestoreWithoutANameNeedsALibraryTheImageHoldsFromThisPlatform) {
    struct Case {
        const char* name;
        uint32_t platform;
        bool stored;
        // The platform is compared before the stored name is looked at. The first row therefore
        // needs the matching platform 5 to reach -2577, and the second holds a library to show
        // that the platform alone refuses it.
        int32_t code;
    } cases[] = {{"an image without a library", 5, false, -2577},
                 {"an image of another platform", 4, true, -2570},
                 {"an image with its library", 5, true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Env env(65536, 1);
        env.openBufManQueues();
        // The empty name matters: with the restore action it sends chooseLibrary() to the image's
        // library, where a backup would take the default one.
        env.compress("", "");
        sqluMediaSetU32(env.agent.mediaHeader, KVT_IMG_media_platform, c.platform);
        if (c.stored)
            std::snprintf(env.agent.compression.storedLibrary, sizeof env.agent.compression.storedLibrary, "%s",
                          KVTCOMPR_LIBRARY);
        EXPECT_EQ(sqlubComprSetup(&env.bm), c.code);
        if (c.code == 0) {
            EXPECT_NE(env.bm.compr.entry[SQLUB_COMPR_DECOMPRESS], nullptr);
            EXPECT_EQ(env.bm.compr.entry[SQLUB_COMPR_COMPRESS], nullptr) << "a restore resolves 5-7 only";
        }
    }
}

}  // namespace
