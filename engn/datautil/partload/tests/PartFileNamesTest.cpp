// The user-exit input's pipe names: the name list with and without input
// files, sized exactly; the pipe object's pipes created in the test
// instance's run folder, and its whole reads and writes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "KvtTestInstall.h"
#include "boundedwait.h"
#include "partloadtestsupport.h"
#include "sqluMppLoad.h"
#include "sqluPartFileNames.h"
#include "sqluPipe.h"
#include "sqlumedianames.h"

namespace {

using partloadtest::TestPool;

// The list's strings up to the empty one.
std::vector<std::string> stringsOf(const sqluPartFileNames& names) {
    // The list is a run of zero-terminated strings closed by an empty one. Each step skips the
    // string just stored and its terminator: "T2" at 0 leads to 3, and "/tmp/loaddir" there leads
    // to 16. A null list gives an empty vector.
    std::vector<std::string> out;
    for (const char* at = names.nameList; at && *at; at += out.back().size() + 1) out.emplace_back(at);
    return out;
}

class PartFileNames : public testing::Test {
protected:
    // Source holds pointers to fixture members, and the input's texts point at the fixture's
    // arrays, so a test may change inputs up to the build call and the build sees it.
    void SetUp() override {
        input.texts[0] = text1;
        input.texts[1] = text2;
        input.texts[2] = dir;
        ASSERT_EQ(names.init(pool.pool), 0);
        ASSERT_EQ(inputs.init(pool.pool), 0);
        source.mppInput = &input;
        source.inputs = &inputs;
        source.pool = pool.pool;
    }
    // The transfer pipe's name the list holds (its fourth string); it must
    // be this process's.
    std::string pipeNameOf(const sqluPartFileNames& built) const {
        const std::vector<std::string> strings = stringsOf(built);
        // A list with fewer than four strings gives an empty name, which fails the prefix check
        // below instead of reading past the vector.
        const std::string name = strings.size() > 3 ? strings[3] : "";
        char prefix[SQLU_PIPE_NAME_SIZE];
        // The process id is written as at least six hex digits: process 4660 gives LD001234_. What
        // follows the underscore is left open, as it differs between loads.
        std::snprintf(prefix, sizeof prefix, "\\\\.\\pipe\\LD%06X_", unsigned(getpid()));
        // rfind from position 0 can match only at the start, so this is a "starts with" test.
        EXPECT_EQ(name.rfind(prefix, 0), 0u) << name;
        return name;
    }
    void TearDown() override {
        // The texts point at arrays inside the fixture, not at pool memory, so they are cleared
        // before the members are destroyed.
        input.texts[0] = input.texts[1] = input.texts[2] = nullptr;
        (void)names.term();
        (void)inputs.term();
    }
    zqtest::KvtTestInstall install{1, {}, {}};
    // Declared ahead of the sections that allocate from it; members are destroyed in reverse
    // order, so the pool goes last of these.
    TestPool pool;
    char text1[8] = "T1", text2[8] = "T2", dir[16] = "/tmp/loaddir";
    sqluMppLoadInput input;
    sqluMediaSection inputs;
    sqluPartFileNames names;
    sqluPartFileNamesSource source;
};

TEST_F(PartFileNames, NoInputFilesGiveTheFiveFixedPositions) {
    sqluPipe* pipe = nullptr;
    ASSERT_EQ(sqluBuildPartFileNames(&source, &names, nullptr, &pipe), 0);
    ASSERT_NE(pipe, nullptr);
    const std::string pipeName = pipeNameOf(names);
    // The order differs from the input's: texts[1], texts[2], texts[0], then the pipe name and the
    // number of input files as text.
    EXPECT_EQ(stringsOf(names), (std::vector<std::string>{"T2", "/tmp/loaddir", "T1", pipeName, "0"}));
    // Each string counts with its terminator: 3 for "T2", 13 for the folder, 3 for "T1", the pipe
    // name plus 1, 2 for "0", and 1 for the closing empty string.
    EXPECT_EQ(names.nameListLength, 3 + 13 + 3 + std::string(pipeName).size() + 1 + 2 + 1) << "sized exactly";
    // Without input files there is still a pipe object, with no entries, and the caller has to
    // free it.
    EXPECT_EQ(pipe->count(), 0);
    EXPECT_EQ(names.mppInput, &input);
    sqluFreePipeObject(pipe);
}

TEST_F(PartFileNames, EveryInputFileIsListedAndEveryPipeCreated) {
    ASSERT_EQ(inputs.initList('C', 2), 0);
    std::strcpy(reinterpret_cast<char*>(inputs.entry(0) + 4), "first.del");
    std::strcpy(reinterpret_cast<char*>(inputs.entry(1) + 4), "second.del");
    sqluPipe* pipe = nullptr;
    ASSERT_EQ(sqluBuildPartFileNames(&source, &names, nullptr, &pipe), 0);
    ASSERT_NE(pipe, nullptr);
    const std::string pipeName = pipeNameOf(names);
    // The first four positions stay as they are without files; the count becomes "2" and the file
    // names follow in list order.
    EXPECT_EQ(stringsOf(names),
              (std::vector<std::string>{"T2", "/tmp/loaddir", "T1", pipeName, "2", "first.del", "second.del"}));
    EXPECT_EQ(names.nameList[names.nameListLength - 1], '\0');
    // Of the two final zero bytes, one ends "second.del" and the other is the empty string; the
    // length includes both.
    EXPECT_EQ(names.nameList[names.nameListLength - 2], '\0') << "the list ends with an empty string, in its room";
    ASSERT_EQ(names.pipes.count, 2);
    // Each input file has one pipe, named by the transfer name plus the entry's index in three
    // digits.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(names.pipes.entry(0) + 4)), std::string(pipeName) + ".000");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(names.pipes.entry(1) + 4)), std::string(pipeName) + ".001");
    EXPECT_EQ(pipe->countEntries(SQLU_PIPE_CREATED, 0), 2);

    // The current entry's pipe, read whole from a writer on the pipe layer.
    ASSERT_NE(pipe->currentEntry(), nullptr);
    const std::string name = std::string(pipeName) + ".000";
    std::thread writer([&] {
        SQLO_NPHANDLE h = nullptr;
        ASSERT_TRUE(zqtest::waitUntil([&] { return sqloOpenNamedPipe(name.c_str(), 1, &h) == 0; }, "the open of " + name,
                                      std::chrono::milliseconds(60000)));
        size_t n = 0;
        EXPECT_EQ(sqloWriteNamedPipe(h, "0123456789", 10, &n), 0);
        EXPECT_EQ(sqloCloseNamedPipe(h), 0);
    });
    char buffer[32] = {};
    uint32_t got = 0;
    EXPECT_EQ(pipe->read(buffer, 0, &got, 100), 0) << "a 0-byte read touches nothing";
    EXPECT_EQ(pipe->read(buffer, 4, &got, 100), 0);
    EXPECT_EQ(std::string(buffer, got), "0123");
    // Waiting for the writer here ensures that its close has happened, so the next read takes the
    // 6 bytes left and reports the end in the same call.
    writer.join();
    EXPECT_EQ(pipe->read(buffer, 20, &got, 100), SQLU_MEDIA_END_OF_DATA);
    EXPECT_EQ(std::string(buffer, got), "456789");
    EXPECT_NE(pipe->write("x", 1, &got), 0) << "a reading end takes no writes";
    EXPECT_EQ(pipe->currentEntry()->flags & SQLU_MEDIUM_FAILED, SQLU_MEDIUM_FAILED);
    sqluSetSentFlag(pipe, pipe->entry(1));
    // Entry 0 was marked failed by the refused write and entry 1 has been through sqluSetSentFlag,
    // so neither counts any more.
    EXPECT_EQ(pipe->countEntries(SQLU_PIPE_CREATED, SQLU_MEDIUM_FAILED), 0);
    // Releasing answers 0 even though one entry has failed, and it comes before the object is
    // freed.
    EXPECT_EQ(pipe->release(), 0);
    sqluFreePipeObject(pipe);
}

// Two loads of one process at once (in-process nodes): each list names a
// transfer pipe of its own, both create their pipes, and what a writer
// puts into one load's pipe reaches that load's reader only.
TEST_F(PartFileNames, TwoLoadsAtOnceNameAndCreatePipesOfTheirOwn) {
    ASSERT_EQ(inputs.initList('C', 1), 0);
    std::strcpy(reinterpret_cast<char*>(inputs.entry(0) + 4), "only.del");
    sqluPartFileNames other;
    ASSERT_EQ(other.init(pool.pool), 0);
    sqluPipe* pipes[2] = {};
    // Preset to -1 so that a build that did not run cannot pass for a success.
    int built[2] = {-1, -1};
    {
        // Both builds use the same source and pool at the same time, but each has its own name
        // list, result slot and pipe pointer.
        zqtest::BoundedThread second([&] { built[1] = sqluBuildPartFileNames(&source, &other, nullptr, &pipes[1]); });
        built[0] = sqluBuildPartFileNames(&source, &names, nullptr, &pipes[0]);
        // The join must come before built[1] and pipes[1] are read, as the other thread writes
        // them.
        second.join("the second load's names");
    }
    ASSERT_EQ(built[0], 0);
    ASSERT_EQ(built[1], 0) << "the second load's pipe was not refused as existing";
    const std::string first = pipeNameOf(names), secondName = pipeNameOf(other);
    // Both names passed the same process prefix check, so the difference lies in what follows it.
    EXPECT_NE(first, secondName);
    for (sqluPipe* p : pipes) EXPECT_EQ(p->countEntries(SQLU_PIPE_CREATED, 0), 1);
    const std::string target = secondName + ".000";
    zqtest::BoundedThread writer([&] {
        SQLO_NPHANDLE h = nullptr;
        ASSERT_TRUE(zqtest::waitUntil([&] { return sqloOpenNamedPipe(target.c_str(), 1, &h) == 0; },
                                      "the open of " + target));
        size_t n = 0;
        EXPECT_EQ(sqloWriteNamedPipe(h, "second", 6, &n), 0);
        EXPECT_EQ(sqloCloseNamedPipe(h), 0);
    });
    char buffer[16] = {};
    uint32_t got = 0;
    // Asks for exactly the 6 bytes written, so the answer is 0 and not the end of data.
    EXPECT_EQ(pipes[1]->read(buffer, 6, &got, 100), 0);
    EXPECT_EQ(std::string(buffer, got), "second");
    writer.join("the writer's end");
    // Checked after the writer has ended, so bytes sent to the wrong pipe would already be there.
    EXPECT_EQ(sqloConnectIfNotConnected(pipes[0]->entry(0)->handle, 50), SQLO_PIPE_NO_DATA)
        << "nothing reached the first load";
    // Both pipe objects are released and freed before the name lists end, the second one just
    // below and the first in TearDown.
    for (sqluPipe* p : pipes) {
        EXPECT_EQ(p->release(), 0);
        sqluFreePipeObject(p);
    }
    (void)other.term();
}

}  // namespace
