// The backup half of the transfer buffers and object records
// (`ctest -R ObjectRecords`): slots and their bounds, buffers handed on and
// back through real queues, the object header, and the compression loop
// through the installation's library and its fault builds, whose pieces
// decompress back to the source pages.
#include <gtest/gtest.h>

#include <algorithm>

#include <random>

#include "bufmantestenv.h"

namespace {

using bkuptest::Env;
using bkuptest::tokens;

std::vector<uint8_t> halfRandomPages(size_t count, size_t pageSize) {
    std::vector<uint8_t> data(count * pageSize);
    std::mt19937 random(42);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = (i / pageSize) % 2 ? uint8_t(random()) : uint8_t("table row text "[i % 15]);
    return data;
}

TEST(ObjectRecords, ARecordOfTheBufferLessItsHeaderFitsAndOneByteMoreIsRefused) {
    Env env(65536);
    env.openBufManQueues();
    env.addBuffers(2);
    ASSERT_EQ(sqlubReserveBytes(&env.bm, 65536 - 512), 0);
    EXPECT_EQ(env.bm.buffer->used, 65536u);
    EXPECT_EQ(sqlubRoomLeft(&env.bm), 0u);
    EXPECT_EQ(sqlubReserveBytes(&env.bm, 65536 - 511), -2048);
    EXPECT_EQ(tokens(env.bm.errorRecord.ca), (std::vector<std::string>{"SYSCATSPACE.T1", "5"}));
    EXPECT_EQ(env.agentMessage().condition, -2048);
    EXPECT_EQ(env.bm.state, SQLU_BM_STATE_FAILED);
}

TEST(ObjectRecords, AnEmptyBufferGoesBackToTheEmptyQueueAndAFullOneToTheMedia) {
    Env env;
    env.openBufManQueues();
    env.addBuffers(1);
    ASSERT_EQ(sqlubNextBuffer(&env.bm), 0);
    SQLU_XFER_BUFFER* held = env.bm.buffer;
    EXPECT_TRUE(sqlubBufferEmpty(&env.bm));
    ASSERT_EQ(sqlubPassBuffer(&env.bm), 0);
    EXPECT_EQ(env.take(&env.fullQ), nullptr);
    EXPECT_EQ(env.take(&env.emptyQ), held);
    env.giveEmpty(held);
    ASSERT_EQ(sqlubReserveBytes(&env.bm, 10), 0);
    sqlubWriteObjectHeader(&env.bm, 10, 0);
    ASSERT_EQ(sqlubPassBuffer(&env.bm), 0);
    EXPECT_EQ(env.take(&env.fullQ), held);
    EXPECT_EQ(held->taken, 0u);
    // The buffer came back full of an earlier backup's bytes: what the
    // media gets is the record and zeros, in its plain slot and behind it.
    const std::vector<uint8_t> rest(held->data + 312, held->data + held->size);
    EXPECT_EQ(std::count(rest.begin(), rest.end(), 0), std::ptrdiff_t(rest.size()));
}

TEST(ObjectRecords, ACompressedBufferHoldsZerosBehindItsRecords) {
    Env env(65536);
    env.openBufManQueues();
    env.addBuffers(4);  // each full of 0xEE, as a used buffer comes back
    env.compress("", "partial=1");
    ASSERT_EQ(sqlubComprSetup(&env.bm), 0);
    const std::vector<uint8_t> source = halfRandomPages(24, 4096);
    ASSERT_EQ(sqlubCompressPiece(&env.bm, source.data(), uint32_t(source.size()), 0, 4096, 4096), 0);
    ASSERT_EQ(sqlubPassBuffer(&env.bm), 0);
    int buffers = 0;
    while (SQLU_XFER_BUFFER* b = env.take(&env.fullQ)) {
        ++buffers;
        ASSERT_GT(b->used, 512u);
        EXPECT_EQ(std::count(b->data + b->used, b->data + b->size, 0), std::ptrdiff_t(b->size - b->used));
        // Each header's last 200 bytes are zero too.
        for (uint32_t at = 0; at < b->used;) {
            EXPECT_EQ(std::count(b->data + at + 312, b->data + at + 512, 0), 200);
            uint32_t piece = 0;
            std::memcpy(&piece, b->data + at + 20, 4);
            at += 512 + piece;
        }
    }
    EXPECT_GT(buffers, 0);
}

TEST(ObjectRecords, AMessageOnTheListenQueueWhileNoBufferComesIsState10Unreported) {
    Env env;
    env.openBufManQueues();
    SQLU_CTL_MSG stop{};
    ASSERT_EQ(sqluSendCtlMsg(&env.listenQ, &stop.head, sqluKind::SQLU_INITIATE_MSG, 0, 0, nullptr), 0);
    const int32_t rc = sqlubNextBuffer(&env.bm);
    EXPECT_NE(rc, 0);
    EXPECT_EQ(env.bm.state, SQLU_BM_STATE_LISTEN);
    EXPECT_EQ(env.bm.errorRecord.ca.sqlcode, 0);
    EXPECT_EQ(env.agentMessage().head.kind, 0u) << "nothing reported";
}

TEST(ObjectRecords, TheHeaderCarriesTheObjectAndIsResetAfterACompressedPiece) {
    Env env;
    env.openBufManQueues();
    env.addBuffers(1);
    env.bm.object.objectNumber = 7;
    env.bm.object.type = 1;
    env.bm.object.pool = 3;
    env.bm.object.objectSize = 99;
    env.bm.object.online = 1;
    env.bm.object.flags = SQLUB_COMPRESSED_FLAG;
    env.bm.object.extraLength = 4096;
    ASSERT_EQ(sqlubReserveBytes(&env.bm, 100), 0);
    sqlubWriteObjectHeader(&env.bm, 100, 12);
    sqluboh o;
    ASSERT_EQ(sqluGetObjectHeader(env.bm.slotHeader, 612, KVT_IMG_ENGINE_LEVEL, o), 0);
    EXPECT_EQ(o.headerLength, 312u);
    EXPECT_EQ(o.pieceLength, 100u);
    EXPECT_EQ(o.position, 12u);
    EXPECT_EQ(o.objectNumber, 7);
    EXPECT_EQ(o.type, 1);
    EXPECT_EQ(o.pool, 3u);
    EXPECT_EQ(o.flags, SQLUB_COMPRESSED_FLAG);
    EXPECT_EQ(o.extraLength, 4096u);
    EXPECT_EQ(std::string(o.name), "SYSCATSPACE.T1");
    for (int i = 312; i < 512; ++i) ASSERT_EQ(env.bm.slotHeader[i], 0) << i;
    EXPECT_EQ(env.bm.object.flags, 0);
    EXPECT_EQ(env.bm.object.extraLength, 0u);
}

TEST(ObjectRecords, PageExponents) {
    for (auto [size, exponent] : {std::pair{4096u, 12u}, {8192u, 13u}, {16384u, 14u}, {32768u, 15u}, {65536u, 16u},
                                  {3000u, 0u}})
        EXPECT_EQ(sqlubPageExponent(size), exponent) << size;
}

// The records of the full buffers, decompressed where flagged, joined.
std::vector<uint8_t> readBack(Env& env, int buffers, uint32_t* flagged) {
    std::vector<uint8_t> out;
    for (int i = 0; i < buffers; ++i) {
        SQLU_XFER_BUFFER* b = env.take(&env.fullQ);
        if (!b) break;
        for (uint32_t at = 0; at + 512 <= b->used;) {
            sqluboh o;
            EXPECT_EQ(sqluGetObjectHeader(b->data + at, b->used - at, KVT_IMG_ENGINE_LEVEL, o), 0);
            EXPECT_LE(at + 512 + o.pieceLength, b->used) << "a piece stays within its buffer";
            const uint8_t* data = b->data + at + 512;
            if (o.flags & SQLUB_COMPRESSED_FLAG) {
                ++*flagged;
                std::vector<uint8_t> plain(o.extraLength);
                uint32_t produced = 0;
                EXPECT_EQ(sqlubDecompress(env.bm.compr.entry[SQLUB_COMPR_DECOMPRESS], env.bm.compr.handle,
                                          reinterpret_cast<const char*>(data), o.pieceLength,
                                          reinterpret_cast<char*>(plain.data()), o.extraLength, &produced, nullptr),
                          0);
                EXPECT_EQ(produced, o.extraLength);
                out.insert(out.end(), plain.begin(), plain.end());
            } else {
                out.insert(out.end(), data, data + o.pieceLength);
            }
            at += 512 + o.pieceLength;
        }
    }
    return out;
}

TEST(ObjectRecords, CompressedPiecesDecompressWithTheLibraryToTheSourcePages) {
    for (const char* options : {"level=1", "level=3;sizefirst=1", "partial=1"}) {
        for (uint32_t pageSize : {4096u, 32768u}) {
            SCOPED_TRACE(std::string(options) + " " + std::to_string(pageSize));
            Env env(65536);
            env.openBufManQueues();
            env.addBuffers(16);
            env.compress("", options);
            ASSERT_EQ(sqlubComprSetup(&env.bm), 0);
            const std::vector<uint8_t> source = halfRandomPages(256 * 1024 / pageSize, pageSize);
            ASSERT_EQ(sqlubCompressPiece(&env.bm, source.data(), uint32_t(source.size()), 0, pageSize, pageSize), 0);
            ASSERT_EQ(sqlubPassBuffer(&env.bm), 0);
            // Decompress with a context of the same library.
            COMPR_HANDLE d = nullptr;
            ASSERT_EQ(sqlubInitDecompression(env.bm.compr.entry[SQLUB_COMPR_DINIT], &env.agent.compression.info, &d), 0);
            COMPR_HANDLE compressing = env.bm.compr.handle;
            env.bm.compr.handle = d;
            uint32_t flagged = 0;
            EXPECT_EQ(readBack(env, 16, &flagged), source);
            EXPECT_GT(flagged, 0u);
            EXPECT_EQ(sqlubTermDecompression(env.bm.compr.entry[SQLUB_COMPR_DTERM], d), 0);
            env.bm.compr.handle = compressing;
        }
    }
}

TEST(ObjectRecords, SixtyFourKilobytePagesAreConsumedInWholePagesOfExponent16) {
    // A partial library consumes whole pages of the size the exponent names:
    // any other exponent would cut a 65536-byte page (reason 20).
    Env env(262144);
    env.openBufManQueues();
    env.addBuffers(16);
    env.compress("", "partial=1");
    ASSERT_EQ(sqlubComprSetup(&env.bm), 0);
    EXPECT_EQ(sqlubPageExponent(65536), 16u);
    const std::vector<uint8_t> source = halfRandomPages(12, 65536);
    ASSERT_EQ(sqlubCompressPiece(&env.bm, source.data(), uint32_t(source.size()), 0, 65536, 65536), 0);
    ASSERT_EQ(sqlubPassBuffer(&env.bm), 0);
    COMPR_HANDLE d = nullptr;
    ASSERT_EQ(sqlubInitDecompression(env.bm.compr.entry[SQLUB_COMPR_DINIT], &env.agent.compression.info, &d), 0);
    COMPR_HANDLE compressing = env.bm.compr.handle;
    env.bm.compr.handle = d;
    uint32_t flagged = 0;
    EXPECT_EQ(readBack(env, 16, &flagged), source);
    EXPECT_EQ(sqlubTermDecompression(env.bm.compr.entry[SQLUB_COMPR_DTERM], d), 0);
    env.bm.compr.handle = compressing;
}

TEST(ObjectRecords, AGrowingPieceIsStoredPlainUnlessTheLibraryKeepsItsOutput) {
    for (auto [options, flagged] : {std::pair{"fault=grow", false}, {"fault=grow;sizefirst=1", true}}) {
        SCOPED_TRACE(options);
        Env env;
        env.openBufManQueues();
        env.addBuffers(4);
        env.compress("", options);
        ASSERT_EQ(sqlubComprSetup(&env.bm), 0);
        const std::vector<uint8_t> source = halfRandomPages(2, 4096);
        ASSERT_EQ(sqlubCompressPiece(&env.bm, source.data(), uint32_t(source.size()), 5, 4096, 4096), 0);
        sqluboh o;
        ASSERT_EQ(sqluGetObjectHeader(env.bm.buffer->data, env.bm.buffer->used, KVT_IMG_ENGINE_LEVEL, o), 0);
        EXPECT_EQ((o.flags & SQLUB_COMPRESSED_FLAG) != 0, flagged);
        EXPECT_EQ(o.position, 5u);
        if (!flagged) {
            EXPECT_EQ(o.pieceLength, source.size());
            EXPECT_EQ(o.extraLength, 0u);
            EXPECT_EQ(std::memcmp(env.bm.buffer->data + 512, source.data(), source.size()), 0);
        } else {
            EXPECT_GT(o.pieceLength, source.size());
            EXPECT_EQ(o.extraLength, source.size());
        }
    }
}

TEST(ObjectRecords, ALibraryThatAnswersWrongFailsThePieceWithItsReason) {
    struct Case {
        const char* options;
        std::string second;  // the second token
        const char* line;    // in the diagnostic log, or null
    } cases[] = {
        {"partial=1;fault=r101zero", "1", "SQLUV_PARTIAL_BUFFER but consumed zero bytes"},
        {"fault=consume:999999", "1", "but srcAct != srcSize"},
        {"fault=produce-over", "1", "tgtAct > tgtSize"},
        {"fault=rc:Compress:77", "77", nullptr},
        {"sizefirst=1;fault=r100", "1", "GetMaxCompressedSize promised"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        Env env;
        env.openBufManQueues();
        env.addBuffers(4);
        env.compress("", c.options);
        ASSERT_EQ(sqlubComprSetup(&env.bm), 0);
        const std::vector<uint8_t> source = halfRandomPages(4, 4096);
        EXPECT_EQ(sqlubCompressPiece(&env.bm, source.data(), uint32_t(source.size()), 0, 4096, 4096), -2079);
        EXPECT_EQ(tokens(env.bm.errorRecord.ca), (std::vector<std::string>{env.bm.compr.module.name, c.second}));
        EXPECT_EQ(env.agentMessage().condition, -2079);
        if (env.bm.buffer) {
            EXPECT_LE(env.bm.buffer->used, env.bm.buffer->size) << "nothing past the slot";
        }
        if (c.line) {
            EXPECT_NE(env.diagLog().find(c.line), std::string::npos);
        }
    }
}

TEST(ObjectRecords, TheFitOfACompressedSourceIsComputedIn64Bits) {
    Env env;
    env.openBufManQueues();
    env.compress("", "");
    ASSERT_EQ(sqlubComprSetup(&env.bm), 0);
    // 0xF0000000 x 65024 overflows 32 bits many times over.
    const uint32_t room = 65024, page = 4096;
    const uint32_t fit = sqlubFitCompressed(&env.bm, 0xF0000000u, room, page);
    EXPECT_GT(fit, 0u);
    EXPECT_EQ(fit % page, 0u);
    EXPECT_LE(sqlubGetMaxCompressedSize(env.bm.compr.entry[SQLUB_COMPR_MAX_SIZE], env.bm.compr.handle, fit), room);
    EXPECT_EQ(sqlubFitCompressed(&env.bm, 1000, room, page), 1000u) << "never more than the source";
}

}  // namespace
