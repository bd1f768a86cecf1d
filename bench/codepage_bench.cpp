// sqlocpcv beside raw iconv on a descriptor opened once, for 20-byte names,
// 4 KB and 1 MB texts, four pairs: the layer's cost over iconv (lookups,
// shift state, result mapping). The 20-byte case shows that no descriptor
// is opened per call.
#include <iconv.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "benchratio.h"
#include "kvtnumbers.h"
#include "sqlocp.h"

namespace {

struct Pair {
    uint32_t from, to;
    const char* fromName;
    const char* toName;
};

constexpr Pair kPairs[] = {{SQLNLS_CP_UTF8, SQLNLS_CP_1252, "UTF-8", "CP1252"},
                           {SQLNLS_CP_1252, SQLNLS_CP_UTF8, "CP1252", "UTF-8"},
                           {SQLNLS_CP_UTF8, SQLNLS_CP_UCS2BE, "UTF-8", "UCS-2BE"},
                           {SQLNLS_CP_37, SQLNLS_CP_UTF8, "CP037", "UTF-8"}};
constexpr size_t kSizes[] = {20, 4096, 1 << 20};

// A text of `size` bytes in `page` (Latin letters, some accented).
std::string textOf(uint32_t page, size_t size) {
    const std::string pattern = "Schema_N\u00E4me Caf\u00E9 12345 ";
    std::string utf8;
    while (utf8.size() < 2 * size + 64) utf8 += pattern;
    std::string out(4 * utf8.size(), '\0');
    SQLO_CPCV_OUTPUT d{};
    d.target = out.data();
    d.room = out.size();
    const char* source = utf8.data();
    const int rc = sqlocpcv(&source, utf8.size(), SQLNLS_CP_UTF8, page, 0, &d, nullptr);
    if (rc != 0 && rc != SQLO_CP_SUBSTITUTED) std::abort();  // the latter: UTF-8 itself, copied
    out.resize(out.size() - d.room);
    // Cut on a character: the single-byte pages at any byte, UTF-8 at an ASCII byte.
    size_t cut = size;
    while (page == SQLNLS_CP_UTF8 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
    out.resize(cut);
    return out;
}

void BM_Convert(benchmark::State& state) {
    const Pair& pair = kPairs[state.range(0)];
    const std::string text = textOf(pair.from, static_cast<size_t>(state.range(1)));
    const size_t calls = std::max<size_t>(1, (64 * 1024) / text.size());  // about 64 KB a round
    std::vector<char> out(4 * text.size() + 16);
    iconv_t cd = iconv_open(pair.toName, pair.fromName);
    zqtest::alternateRounds(
        state, static_cast<double>(calls * text.size()),
        [&] {
            for (size_t i = 0; i < calls; ++i) {
                SQLO_CPCV_OUTPUT d{};
                d.target = out.data();
                d.room = out.size();
                const char* source = text.data();
                if (sqlocpcv(&source, text.size(), pair.from, pair.to, 0, &d, nullptr) != 0) std::abort();
                benchmark::DoNotOptimize(d.room);
            }
        },
        [&] {
            for (size_t i = 0; i < calls; ++i) {
                iconv(cd, nullptr, nullptr, nullptr, nullptr);
                char* in = const_cast<char*>(text.data());
                char* o = out.data();
                size_t inLeft = text.size(), outLeft = out.size();
                if (iconv(cd, &in, &inLeft, &o, &outLeft) == static_cast<size_t>(-1)) std::abort();
                benchmark::DoNotOptimize(outLeft);
            }
        });
    iconv_close(cd);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<zqtest::Comparison> comparisons;
    for (size_t p = 0; p < std::size(kPairs); ++p)
        for (size_t size : kSizes) {
            const std::string run = "BM_Convert/" + std::to_string(p) + "/" + std::to_string(size) + "/real_time";
            benchmark::RegisterBenchmark("BM_Convert", BM_Convert)->Args({static_cast<int64_t>(p), static_cast<int64_t>(size)})->UseRealTime();
            comparisons.push_back({"sqlocpcv against iconv, " + std::to_string(kPairs[p].from) + " to " +
                                       std::to_string(kPairs[p].to) + ", " + std::to_string(size) + " bytes",
                                   {run, "class_per_s"},
                                   {run, "raw_per_s"}});
        }
    return zqtest::runWithRatios(argc, argv, comparisons);
}
