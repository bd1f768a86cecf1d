// sqlvKeyCompareParts on one-part keys of integers, packed decimals, VARCHAR
// and UTF-8 text, beside memcmp over the same bytes and, for the integers,
// std::less on the native values: the cost of the key order's table call
// and its rules. Each side compares every key with the next one and uses
// each answer, as a sort does; the two alternate slice by slice. The
// console's counters give nanoseconds per key on each side.
// Usage: bench_kvtkeys [benchmark flags]
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "benchratio.h"
#include "kvtnumbers.h"
#include "sqlv.h"

namespace {

constexpr size_t kKeys = 4096;

// Keys of one kind: their bytes side by side, a value for each, and the
// compare code of their one part.
struct Keys {
    std::vector<std::string> bytes;
    std::vector<sqlz_value> values;
    std::vector<int32_t> integers;  // the native integers, for std::less
    SQLV_KEY_PART part;
};

Keys keysOf(uint16_t type, int32_t code, const std::function<std::string(std::mt19937&)>& make) {
    std::mt19937 random(22);
    Keys keys{{}, {}, {}, {0, 0, code}};
    for (size_t i = 0; i < kKeys; ++i) keys.bytes.push_back(make(random));
    for (std::string& b : keys.bytes) {
        keys.values.push_back(sqlz_value{type, static_cast<int16_t>(b.size()), 0, 1208, b.data()});
        int32_t n = 0;
        std::memcpy(&n, b.data(), std::min(sizeof n, b.size()));
        keys.integers.push_back(n);
    }
    return keys;
}

std::string integerBytes(std::mt19937& r) {
    const int32_t n = static_cast<int32_t>(r() % 2000) - 1000;
    return std::string(reinterpret_cast<const char*>(&n), sizeof n);
}

// DECIMAL(15,2): eight packed bytes, plus or minus.
std::string decimalBytes(std::mt19937& r) {
    std::string b(8, '\0');
    for (size_t i = 0; i < 7; ++i) b[i] = static_cast<char>((r() % 10) << 4 | r() % 10);
    b[7] = static_cast<char>((r() % 10) << 4 | (r() % 4 ? 0xC : 0xD));
    b[0] &= 0x0F;
    return b;
}

// Names with a common prefix, so that the comparison runs into them.
std::string varcharBytes(std::mt19937& r) {
    std::string s = "CUSTOMER_";
    for (size_t n = 4 + r() % 8; n > 0; --n) s += static_cast<char>('A' + r() % 26);
    return s;
}

std::string utf8Bytes(std::mt19937& r) {
    static const char* const pieces[] = {"a", "Z", "\xC3\xA4", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "k"};
    std::string s = "Stra\xC3\x9F" "e ";
    for (size_t n = 3 + r() % 6; n > 0; --n) s += pieces[r() % std::size(pieces)];
    return s;
}

const Keys& keysFor(int kind) {
    static const Keys kinds[] = {
        keysOf(SQLV_TYPE_INTEGER, SQLV_COMPARE_INT32, integerBytes),
        keysOf(SQLV_TYPE_DECIMAL, SQLV_COMPARE_DECIMAL, decimalBytes),
        keysOf(SQLV_TYPE_VARCHAR, SQLV_COMPARE_PADDED, varcharBytes),
        keysOf(SQLV_TYPE_VARCHAR, SQLV_COMPARE_UTF8, utf8Bytes),
    };
    return kinds[kind];
}

// Every key against the next: the sum of the answers, each one used.
int64_t byKeyOrder(const Keys& keys) {
    int64_t sum = 0;
    for (size_t i = 0; i + 1 < keys.values.size(); ++i) {
        int answer = sqlvKeyCompareParts(nullptr, &keys.part, 1, &keys.values[i], &keys.values[i + 1]);
        benchmark::DoNotOptimize(answer);
        sum += answer;
    }
    return sum;
}

int64_t byMemcmp(const Keys& keys) {
    int64_t sum = 0;
    for (size_t i = 0; i + 1 < keys.bytes.size(); ++i) {
        const std::string &a = keys.bytes[i], &b = keys.bytes[i + 1];
        int answer = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
        benchmark::DoNotOptimize(answer);
        sum += answer;
    }
    return sum;
}

int64_t byLess(const Keys& keys) {
    const std::less<int32_t> less;
    int64_t sum = 0;
    for (size_t i = 0; i + 1 < keys.integers.size(); ++i) {
        const int32_t a = keys.integers[i], b = keys.integers[i + 1];
        int answer = less(a, b) ? SQLV_LESS : less(b, a) ? SQLV_GREATER : SQLV_EQUAL;
        benchmark::DoNotOptimize(answer);
        sum += answer;
    }
    return sum;
}

// Nanoseconds per key of each side, from the rates the rounds recorded.
void perKey(benchmark::State& state) {
    state.counters["key_order_ns"] = 1e9 / state.counters["class_per_s"];
    state.counters["baseline_ns"] = 1e9 / state.counters["raw_per_s"];
}

// A slice passes over the keys kPasses times (a few hundred microseconds);
// a round is kSlices slices of each side in turns, so that a busy moment of
// the machine meets both sides alike.
constexpr int kPasses = 16, kSlices = 8;

template <int64_t (*Baseline)(const Keys&)>
void BM_Keys(benchmark::State& state) {
    const Keys& keys = keysFor(static_cast<int>(state.range(0)));
    int64_t sink = 0;
    auto mine = [&] {
        for (int p = 0; p < kPasses; ++p) sink += byKeyOrder(keys);
    };
    auto theirs = [&] {
        for (int p = 0; p < kPasses; ++p) sink += Baseline(keys);
    };
    zqtest::warmUp(std::chrono::milliseconds(50), mine, theirs);
    zqtest::slicedRounds(state, static_cast<double>(kPasses * (kKeys - 1)), kSlices, mine, theirs, [] {});
    benchmark::DoNotOptimize(sink);
    perKey(state);
}

const char* const kKinds[] = {"integer", "DECIMAL(15,2)", "VARCHAR", "UTF-8"};

}  // namespace

int main(int argc, char** argv) {
    std::vector<zqtest::Comparison> comparisons;
    benchmark::RegisterBenchmark("BM_KeysLess", BM_Keys<byLess>)->Arg(0);
    comparisons.push_back({"sqlvKeyCompareParts against std::less, integer keys",
                           {"BM_KeysLess/0", "class_per_s"},
                           {"BM_KeysLess/0", "raw_per_s"},
                           1.0 / 3});
    for (int kind = 0; kind < 4; ++kind) {
        benchmark::RegisterBenchmark("BM_KeysMemcmp", BM_Keys<byMemcmp>)->Arg(kind);
        const std::string run = "BM_KeysMemcmp/" + std::to_string(kind);
        comparisons.push_back({std::string("sqlvKeyCompareParts against memcmp, ") + kKinds[kind] + " keys",
                               {run, "class_per_s"},
                               {run, "raw_per_s"}});
    }
    return zqtest::runWithRatios(argc, argv, comparisons);
}
