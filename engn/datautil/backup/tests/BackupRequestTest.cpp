// The backup's request block entry (`ctest -R BackupRun`): the triplets of a
// start request and of a follow-up as the engine's request layers deliver
// them, the release-level rules, the options word, the abort action that
// never writes the requester's outputs, and lying lengths, each refused
// with -2032 naming its field before anything is set up.
#include <gtest/gtest.h>

#include <filesystem>

#include "kvtSqldaBuilder.h"
#include "readerrig.h"
#include "sqle.h"
#include "sqlu.h"
#include "sqlubrun.h"

namespace {

namespace fs = std::filesystem;

// A request block of triplets 0 .. 24 (those not set carry nothing).
struct RequestBlock {
    // build() stores the addresses of this sqlca and of the buffers in bytes. Edit the request
    // first, then build it, and do not copy it before the call is over.
    sqlca ca{};
    std::vector<uint64_t> memory;
    // One buffer per triplet, for inputs and outputs alike; the route-in writes its outputs in
    // place and the tests read them here.
    std::vector<std::vector<uint8_t>> bytes = std::vector<std::vector<uint8_t>>(25);
    sqle_kvtra* block = nullptr;

    // The buffer's size becomes the triplet's length, which is how a test gives a field a wrong
    // length. k must be below 25.
    void set(uint32_t k, std::vector<uint8_t> b) { bytes[k] = std::move(b); }
    void word(uint32_t k, uint32_t v) {
        std::vector<uint8_t> b(4);
        std::memcpy(b.data(), &v, 4);
        bytes[k] = b;
    }
    // The ending zero is part of the length: "SAMPLE" takes 7 bytes and an empty text 1.
    void text(uint32_t k, const std::string& s) { bytes[k] = std::vector<uint8_t>(s.begin(), s.end() + 0), bytes[k].push_back(0); }
    sqle_kvtra* build(uint16_t type, uint16_t release, uint16_t count = 25) {
        // Rounded up to whole 8-byte words, which also align the block. count may not exceed the
        // 25 buffers.
        memory.assign((sizeof(sqle_kvtra) + count * sizeof(sqle_kvtra_triplet) + 7) / 8, 0);
        block = reinterpret_cast<sqle_kvtra*>(memory.data());
        kvtRequestInit(block, type, count);
        block->releaseLevel = release;
        block->triplet[0] = {uint32_t(sizeof ca), SQLE_KVTRA_SQLCA, &ca};
        // Outputs carry the input tag here as well, unlike in a frame for the channel. A triplet
        // that was not set has length 0 and a null address.
        for (uint32_t k = 1; k < count; ++k)
            block->triplet[k] = {uint32_t(bytes[k].size()), SQLE_KVTRA_INPUT | 1, bytes[k].empty() ? nullptr : bytes[k].data()};
        return block;
    }
    // The buffer must hold at least 4 bytes; an unset triplet has none.
    uint32_t u32(uint32_t k) const {
        uint32_t v = 0;
        std::memcpy(&v, bytes[k].data(), 4);
        return v;
    }
};

class BackupRunRequest : public readtest::Database {
protected:
    // The table is made and filled before open(), and the tests then call the route-in directly on
    // the harness's agent, with no node or channel between.
    void SetUp() override {
        Database::SetUp();
        ddl("CREATE TABLESPACE SMS1 MANAGED BY SYSTEM USING ('sms1');\n"
            "CREATE TABLE APP.T (A INTEGER NOT NULL, B VARCHAR(200)) IN SMS1;\n");
        rows("APP.T", 200);
        open();
    }
    // A start request to one image folder.
    RequestBlock start(uint32_t options = 0, char media = 'L') {
        RequestBlock r;
        // Every start request of a test shares this folder, so images() counts the images of all
        // its backups together.
        const std::string folder = scratch_.file("target");
        fs::create_directories(folder);
        r.text(2, "KVTX");
        r.text(4, "");
        r.word(7, SQLUB_ACTION_START);
        r.word(8, 16);
        r.word(9, options);
        r.word(10, 3);
        r.word(11, 0);
        r.set(13, {uint8_t(media)});
        r.word(14, 1);
        std::vector<uint8_t> target(220, 0);
        std::memcpy(target.data() + 4, folder.c_str(), folder.size());
        r.set(15, target);
        // The outputs are filled with AB so that a test can tell a field that was written from one
        // left alone.
        r.set(17, std::vector<uint8_t>(15, 0xAB));
        r.set(18, std::vector<uint8_t>(33, 0xAB));
        r.set(19, std::vector<uint8_t>(4, 0xAB));
        r.text(20, "SAMPLE");
        r.word(21, 1);
        r.set(22, std::vector<uint8_t>(4, 0xAB));
        return r;
    }
    // Builds the block anew from the current buffers and returns the reply bits; the sqlcode and
    // the outputs are left in r.
    uint32_t route(RequestBlock& r, uint16_t type, uint16_t release) {
        sqle_kvtra* block = r.build(type, release);
        uint32_t reply = 0;
        harness_->run([&](sqle_agent_privatecb*) { reply = sqlubcka_route_in(block); });
        return reply;
    }
    // The folder has to exist, which start() sees to; a missing one would throw.
    size_t images() {
        size_t n = 0;
        for (const auto& f : fs::recursive_directory_iterator(scratch_.file("target"))) n += f.is_regular_file();
        return n;
    }
};

TEST_F(BackupRunRequest, ReleaseLevelsDecideParallelismAndTheSizeOutput) {
    struct Case {
        // The size is not written at level 258 but is from 260 on; an untouched field still reads
        // ABABABAB.
        uint16_t release;
        bool sizeWritten;
    } cases[] = {{258, false}, {260, true}, {261, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.release);
        RequestBlock r = start();
        const uint32_t reply = route(r, 1, c.release);
        ASSERT_EQ(r.ca.sqlcode, 0) << backuptest::tokens(r.ca)[0];
        EXPECT_EQ(reply & SQLUB_REPLY_ENDED, SQLUB_REPLY_ENDED);
        EXPECT_EQ(int32_t(r.u32(19)), SQLUB_COMPLETED);
        EXPECT_EQ(r.bytes[17][14], 0) << "the time stamp and its zero";
        EXPECT_EQ(std::strlen(reinterpret_cast<const char*>(r.bytes[17].data())), 14u);
        EXPECT_EQ(r.u32(22) != 0xABABABABu, c.sizeWritten);
    }
    EXPECT_EQ(images(), 3u);
}

TEST_F(BackupRunRequest, OptionsGiveTheBackupTypeAndTheIncrementalKind) {
    // 0x13: table spaces, incremental; none has a full backup yet, so the
    // agent refuses it for the table space: the request reached it so.
    RequestBlock r = start(0x13);
    // Triplet 11 counts the table spaces and triplet 12 lists them, 24 bytes each with the name
    // from byte 4.
    r.word(11, 1);
    std::vector<uint8_t> names(24, 0);
    std::memcpy(names.data() + 4, "SMS1", 4);
    r.set(12, names);
    (void)route(r, 1, 262);
    EXPECT_EQ(r.ca.sqlcode, SQLUB_INCREMENTAL_REFUSED);
    EXPECT_EQ(backuptest::tokens(r.ca)[0], "2");
    // 0x43: an incremental kind with no reference position: refused.
    RequestBlock bad = start(0x43);
    (void)route(bad, 1, 262);
    EXPECT_EQ(bad.ca.sqlcode, SQLUB_BAD_PARAMETER);
    // This request names no table space either, yet the refusal is for the options word.
    EXPECT_EQ(backuptest::tokens(bad.ca)[0], "options");
    EXPECT_EQ(images(), 0u);
}

TEST_F(BackupRunRequest, LyingLengthsAndLongTextsAreRefusedNamingTheField) {
    struct Case {
        const char* what;
        std::function<void(RequestBlock&)> edit;
        const char* field;
    } cases[] = {
        {"a name of nine characters", [](RequestBlock& r) { r.text(4, "NINECHARS"); }, "name"},
        {"an alias of nine characters", [](RequestBlock& r) { r.text(20, "SAMPLEXYZ"); }, "alias"},
        {"two sessions, one target", [](RequestBlock& r) { r.word(14, 2); }, "media_list"},
        {"a table-space count its list cannot hold",
         [](RequestBlock& r) {
             // Option 3 asks for table spaces. Four entries of 24 bytes need 96 bytes, but the
             // list has 72, room for three.
             r.word(9, 3);
             r.word(11, 4);
             r.set(12, std::vector<uint8_t>(24 * 3, 0));
         },
         "tablespace_list"},
        {"a time stamp output of 14 bytes", [](RequestBlock& r) { r.set(17, std::vector<uint8_t>(14, 0)); }, "output"},
        {"a status output of 2 bytes", [](RequestBlock& r) { r.set(19, std::vector<uint8_t>(2, 0)); }, "output"},
        {"a caller action of 2 bytes", [](RequestBlock& r) { r.set(7, std::vector<uint8_t>(2, 0)); }, "action"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case spoils one field of a fresh request that is otherwise valid, so the token
        // shows which check refused it.
        RequestBlock r = start();
        c.edit(r);
        (void)route(r, 1, 262);
        EXPECT_EQ(r.ca.sqlcode, SQLUB_BAD_PARAMETER);
        EXPECT_EQ(backuptest::tokens(r.ca)[0], c.field);
    }
    EXPECT_EQ(images(), 0u);
    EXPECT_EQ(harness_->application().utilityBlock, nullptr) << "nothing held";
}

TEST_F(BackupRunRequest, TheAbortActionNeverWritesTheOutputsAndAFollowUpWithoutBackupIsRefused) {
    for (uint16_t type : {uint16_t(1), uint16_t(2)}) {
        RequestBlock r = start();
        // A start has its action in triplet 7, a follow-up in triplet 4. Setting both lets one
        // request serve both types.
        r.word(7, SQLUB_ACTION_ABORT);
        r.word(4, SQLUB_ACTION_ABORT);
        r.set(3, std::vector<uint8_t>(4, 0xAB));
        r.set(5, std::vector<uint8_t>(15, 0xAB));
        r.set(6, std::vector<uint8_t>(33, 0xAB));
        (void)route(r, type, 262);
        // Triplets 17, 18, 19 and 22 are the outputs of a start, 3, 5 and 6 those of a follow-up;
        // none may change under either type.
        for (uint32_t k : {3u, 5u, 6u, 17u, 18u, 19u, 22u})
            for (uint8_t b : r.bytes[k]) ASSERT_EQ(b, 0xAB) << "triplet " << k << " of type " << type;
    }
    RequestBlock next;
    next.set(3, std::vector<uint8_t>(4, 0xAB));
    next.word(4, SQLUB_ACTION_CONTINUE);
    next.set(5, std::vector<uint8_t>(15, 0xAB));
    next.set(6, std::vector<uint8_t>(33, 0xAB));
    (void)route(next, 2, 262);
    EXPECT_EQ(next.ca.sqlcode, SQLUB_NOT_IN_PROGRESS);
    EXPECT_EQ(int32_t(next.u32(3)), SQLUB_FAILED);
    EXPECT_EQ(next.bytes[5][0], 0) << "the follow-up's outputs are cleared";
}

}  // namespace

namespace {

// The descriptor-area entry: 19 and more variables read the library name,
// its options and the job value; 18 read none of them; the inputs'
// indicators are set to -1 so that they do not go back.
TEST_F(BackupRunRequest, DescriptorAreasOfNineteenAndEighteenVariables) {
    // With 20 variables the highest index is 19, the job value; with 18 the area ends at index 17.
    for (int variables : {20, 18}) {
        SCOPED_TRACE(variables);
        const std::string folder = scratch_.file("target");
        fs::create_directories(folder);
        zqtest::kvtSqldaBuilder in(variables);
        std::vector<uint8_t> target(220, 0);
        std::memcpy(target.data() + 4, folder.c_str(), folder.size());
        // Variables 1, 2 and 3 take the status, the time stamp and the id. The status starts as AB
        // bytes, so reading it as completed proves that it was written.
        in.word(0, SQLUB_ACTION_START).bytes(1, std::vector<uint8_t>(4, 0xAB)).bytes(2, std::vector<uint8_t>(15, 0))
            .bytes(3, std::vector<uint8_t>(33, 0)).text(4, "").text(5, "SAMPLE").word(6, 0)
            .word(7, 16).word(8, 3).word(9, 1).bytes(10, std::vector<uint8_t>(4, 0)).word(11, 0).null(12)
            .bytes(13, {uint8_t('L')}).word(14, 1).bytes(15, target).null(16);
        if (variables > 18) in.null(17).null(18).word(19, 7);
        sqlca ca{};
        int32_t code = 1;
        harness_->run([&](sqle_agent_privatecb*) { code = sqlubcka_route_in_DA(in.area(), nullptr, &ca); });
        ASSERT_EQ(code, 0) << backuptest::tokens(ca)[0];
        int32_t status = 0;
        std::memcpy(&status, in.data(1).data(), 4);
        EXPECT_EQ(status, SQLUB_COMPLETED);
        for (int i : {0, 4, 5, 6, 7, 8, 9, 11, 13, 14, 16}) EXPECT_EQ(in.indicator(i), -1) << i;
        EXPECT_EQ(in.indicator(1), 0) << "an output goes back";
        if (variables > 18) EXPECT_EQ(in.indicator(19), -1);
    }
    // Both runs write to the same folder, one image each.
    EXPECT_EQ(images(), 2u);
}

}  // namespace
