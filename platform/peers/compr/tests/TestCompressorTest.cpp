// The compression library on its own (`ctest -R TestCompressor`): every
// build loaded by its file and called through the ABI of sqlucompr.h:
// pages round-trip, checksums catch damage, the options set the flags and
// the level, a partial library consumes whole pages, and each fault mode
// answers what it promises.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <zlib.h>

#include "sqlucompr.h"
#include "targetpaths.h"

namespace {

struct Library {
    void* handle = nullptr;
    COMPR_InitCompression_fn init = nullptr;
    COMPR_GetSavedBlock_fn saved = nullptr;
    COMPR_Compress_fn compress = nullptr;
    COMPR_GetMaxCompressedSize_fn bound = nullptr;
    COMPR_TermCompression_fn term = nullptr;
    COMPR_InitDecompression_fn dinit = nullptr;
    COMPR_Decompress_fn decompress = nullptr;
    COMPR_TermDecompression_fn dterm = nullptr;

    explicit Library(const char* file) : handle(dlopen(file, RTLD_NOW | RTLD_LOCAL)) {
        if (!handle) return;
        resolve(init, "InitCompression");
        resolve(saved, "GetSavedBlock");
        resolve(compress, "Compress");
        resolve(bound, "GetMaxCompressedSize");
        resolve(term, "TermCompression");
        resolve(dinit, "InitDecompression");
        resolve(decompress, "Decompress");
        resolve(dterm, "TermDecompression");
    }
    ~Library() {
        if (handle) dlclose(handle);
    }
    template <typename F>
    void resolve(F& slot, const char* name) {
        slot = reinterpret_cast<F>(dlsym(handle, name));
    }
};

COMPR_KVTINFO infoFor(const std::string& options) {
    COMPR_KVTINFO info{};
    std::memcpy(info.eyecatcher, COMPR_KVTINFO_EYECATCHER, sizeof info.eyecatcher);
    info.version = COMPR_RECORD_VERSION;
    info.size = sizeof info;
    info.bufferPages = 16;
    info.platform = COMPR_PLATFORM_CODE;
    info.optionsLength = uint32_t(options.size());
    info.optionsText = options.data();
    return info;
}

// Half random, half text pages: what a table space holds.
std::vector<char> pages(size_t count, size_t pageSize, unsigned seed) {
    std::vector<char> data(count * pageSize);
    std::mt19937 random(seed);
    for (size_t p = 0; p < count; ++p) {
        char* page = data.data() + p * pageSize;
        for (size_t i = 0; i < pageSize; ++i)
            page[i] = p % 2 ? char(random()) : "row text of a table space "[i % 26];
    }
    return data;
}

uint32_t crc(const char* data, size_t length) {
    return uint32_t(crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(data), uInt(length)));
}

class TestCompressor : public testing::TestWithParam<const char*> {
protected:
    Library lib{GetParam()};
    COMPR_PIINFO pi{};
    COMPR_HANDLE c = nullptr;
    COMPR_HANDLE d = nullptr;
    std::string options;
    COMPR_KVTINFO info{};

    void open(const std::string& text) {
        options = text;
        info = infoFor(options);
        ASSERT_EQ(lib.init(&info, &pi, &c), SQLUV_OK);
        ASSERT_EQ(lib.dinit(&info, &d), SQLUV_OK);
    }
    void TearDown() override {
        if (c) {
            EXPECT_EQ(lib.term(c), 0);
        }
        if (d) {
            EXPECT_EQ(lib.dterm(d), 0);
        }
    }
};

TEST_P(TestCompressor, PagesRoundTripAtEachLevelWithinTheBound) {
    ASSERT_TRUE(lib.handle) << dlerror();
    for (const char* level : {"level=1", "level=3", "level=9"}) {
        SCOPED_TRACE(level);
        open(level);
        for (size_t pageSize : {4096u, 32768u}) {
            std::vector<char> source = pages(8, pageSize, 7);
            std::vector<char> target(lib.bound(c, uint32_t(source.size())));
            uint32_t consumed = 0, produced = 0, sum = 0;
            ASSERT_EQ(lib.compress(c, source.data(), uint32_t(source.size()), pageSize == 4096 ? 12 : 15,
                                   target.data(), uint32_t(target.size()), &consumed, &produced, &sum),
                      SQLUV_OK);
            EXPECT_EQ(consumed, source.size());
            EXPECT_LT(produced, source.size());  // the text pages compress
            EXPECT_EQ(sum, 0u) << "no checksum unless asked";
            std::vector<char> back(source.size());
            uint32_t out = 0;
            ASSERT_EQ(lib.decompress(d, target.data(), produced, back.data(), uint32_t(back.size()), &out, nullptr),
                      SQLUV_OK);
            EXPECT_EQ(out, source.size());
            EXPECT_EQ(back, source);
        }
        TearDown();
        c = d = nullptr;
    }
}

TEST_P(TestCompressor, ChecksumsOfBothSidesAgreeAndADamagedFrameIsRefusedOrCaught) {
    open("checksum=1");
    EXPECT_EQ(pi.checksumFlag, 1u);
    std::vector<char> source = pages(4, 4096, 3);
    std::vector<char> target(lib.bound(c, uint32_t(source.size())));
    uint32_t consumed = 0, produced = 0, sum = 0;
    ASSERT_EQ(lib.compress(c, source.data(), uint32_t(source.size()), 12, target.data(), uint32_t(target.size()),
                           &consumed, &produced, &sum),
              SQLUV_OK);
    EXPECT_EQ(sum, crc(source.data(), source.size()));
    std::vector<char> back(source.size());
    uint32_t out = 0, backSum = 0;
    ASSERT_EQ(lib.decompress(d, target.data(), produced, back.data(), uint32_t(back.size()), &out, &backSum), 0);
    EXPECT_EQ(backSum, sum);
    // A flipped byte in the middle of the frame: the codec refuses it, or
    // the checksum of what it produced differs.
    target[produced / 2] ^= 0x40;
    const int rc = lib.decompress(d, target.data(), produced, back.data(), uint32_t(back.size()), &out, &backSum);
    EXPECT_TRUE(rc != 0 || backSum != sum);
    // A target shorter than the frame's content is refused, nothing written past it.
    target[produced / 2] ^= 0x40;
    std::vector<char> small(source.size() - 1 + 16, 'q');
    EXPECT_NE(lib.decompress(d, target.data(), produced, small.data(), uint32_t(source.size() - 1), &out, nullptr),
              0);
    EXPECT_EQ(std::string(small.end() - 16, small.end()), std::string(16, 'q'));
}

TEST_P(TestCompressor, OptionsSetTheFlagsAndTheSavedBlockNamesTheLevel) {
    open("level=5; partial=1;sizefirst=1");
    EXPECT_EQ(pi.checksumFlag, 0u);
    EXPECT_EQ(pi.partialFlag, 1u);
    EXPECT_EQ(pi.sizeFirstFlag, 1u);
    ASSERT_GT(pi.savedBlockLength, 0u);
    std::vector<char> block(pi.savedBlockLength);
    ASSERT_EQ(lib.saved(c, pi.savedBlockLength, block.data()), 0);
    EXPECT_NE(std::string(block.data(), strnlen(block.data(), block.size())).find("level=5"), std::string::npos);
    EXPECT_NE(lib.saved(c, pi.savedBlockLength - 1, block.data()), 0) << "a short block is refused";
}

TEST_P(TestCompressor, APartialLibraryConsumesWholePagesWhenTheTargetIsSmall) {
    open("partial=1");
    std::vector<char> source = pages(16, 4096, 11);
    // Random pages only, so that the target of a quarter cannot hold them all.
    std::mt19937 random(13);
    for (char& byte : source) byte = char(random());
    std::vector<char> target(source.size() / 4);
    uint32_t consumed = 0, produced = 0;
    ASSERT_EQ(lib.compress(c, source.data(), uint32_t(source.size()), 12, target.data(), uint32_t(target.size()),
                           &consumed, &produced, nullptr),
              SQLUV_PARTIAL_BUFFER);
    EXPECT_GT(consumed, 0u);
    EXPECT_EQ(consumed % 4096, 0u);
    EXPECT_LE(produced, target.size());
    // Without the flag the same call answers that the target is too small.
    TearDown();
    c = d = nullptr;
    open("");
    EXPECT_EQ(lib.compress(c, source.data(), uint32_t(source.size()), 12, target.data(), uint32_t(target.size()),
                           &consumed, &produced, nullptr),
              SQLUV_BUFFER_TOO_SMALL);
}

TEST_P(TestCompressor, FaultModesAnswerWhatTheyPromise) {
    struct Case {
        const char* options;
        int result;
        int64_t consumed;  // -1: the source length
        int64_t produced;  // -1: more than the source, -2: the target + 1
    } cases[] = {
        {"fault=grow", SQLUV_OK, -1, -1},
        {"fault=r101zero", SQLUV_PARTIAL_BUFFER, 0, 0},
        {"fault=r100", SQLUV_BUFFER_TOO_SMALL, 0, 0},
        {"fault=consume:999999", SQLUV_OK, 999999, -3},
        {"fault=produce-over", SQLUV_OK, -1, -2},
        {"fault=rc:Compress:77", 77, 0, 0},
    };
    std::vector<char> source = pages(2, 4096, 5);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.options);
        open(k.options);
        std::vector<char> target(lib.bound(c, uint32_t(source.size())) + 128);
        uint32_t consumed = 12345, produced = 12345;
        EXPECT_EQ(lib.compress(c, source.data(), uint32_t(source.size()), 12, target.data(), uint32_t(target.size()),
                               &consumed, &produced, nullptr),
                  k.result);
        if (k.result != 77) {
            EXPECT_EQ(consumed, k.consumed < 0 ? source.size() : uint64_t(k.consumed));
        }
        if (k.produced == -1) {
            EXPECT_GT(produced, consumed);
        } else if (k.produced == -2) {
            EXPECT_EQ(produced, target.size() + 1);
        } else if (k.produced >= 0 && k.result != 77) {
            EXPECT_EQ(produced, uint64_t(k.produced));
        }
        TearDown();
        c = d = nullptr;
    }
    COMPR_KVTINFO flag2 = infoFor(options = "fault=flag2");
    ASSERT_EQ(lib.init(&flag2, &pi, &c), 0);
    EXPECT_EQ(pi.partialFlag, 2u);
    COMPR_KVTINFO initRc = infoFor(options = "fault=rc:InitCompression:9");
    COMPR_HANDLE none = nullptr;
    EXPECT_EQ(lib.init(&initRc, &pi, &none), 9);
    EXPECT_EQ(none, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Builds, TestCompressor, testing::Values(KVTCOMPR_LIBRARY, KVTCOMPR_ZLIB_LIBRARY),
                         [](const testing::TestParamInfo<const char*>& p) {
                             return std::string(p.index == 0 ? "Zstd" : "Zlib");
                         });

TEST(TestCompressorBuilds, TheNoDecompressBuildLacksDecompressOnly) {
    Library lib(KVTCOMPR_NODECOMP_LIBRARY);
    ASSERT_TRUE(lib.handle) << dlerror();
    EXPECT_EQ(lib.decompress, nullptr);
    for (void* entry : {reinterpret_cast<void*>(lib.init), reinterpret_cast<void*>(lib.saved),
                        reinterpret_cast<void*>(lib.compress), reinterpret_cast<void*>(lib.bound),
                        reinterpret_cast<void*>(lib.term), reinterpret_cast<void*>(lib.dinit),
                        reinterpret_cast<void*>(lib.dterm)})
        EXPECT_NE(entry, nullptr);
}

TEST(TestCompressorBuilds, OnlyTheEightEntryPointsAreExported) {
    Library lib(KVTCOMPR_LIBRARY);
    ASSERT_TRUE(lib.handle);
    EXPECT_EQ(dlsym(lib.handle, "kc_open"), nullptr);
    EXPECT_EQ(dlsym(lib.handle, "kc_option"), nullptr);
}

}  // namespace
