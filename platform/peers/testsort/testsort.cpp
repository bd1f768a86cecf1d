// The in-memory sort library of the load tests: the six entry points of
// sqlusort.h. Each index's keys are kept in memory as they come and, at
// complete, ordered by the key description's column entries (type, order,
// nullability; a null above every value, a descending part inverting the
// answer), then by the key data (the row id most significant byte first,
// so equal keys come back in row order). A fetch answers
// SQLU_SORT_DUPLICATE for a key whose ordering parts equal the key before
// of an index without duplicates, SQLU_SORT_END after the last.
//
// Faults for the tests, from KVT_TESTSORT (comma-separated): "level"
// refuses every level; "fail:<step>:<n>:<code>" answers <code> at the n-th
// call of init, add, complete or fetch. Each call is logged as one line to
// the file KVT_TESTSORT_LOG names (adds and fetches as counts).
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kvtexport.h"
#include "sqlusort.h"

namespace {

struct Column {
    bool null = false;
    int16_t length = 0;
    std::string bytes;
};

struct Key {
    std::vector<Column> columns;
    std::string keyData;
};

struct Index {
    SQLU_SORT_INDEX desc{};
    std::vector<SQLU_SORT_COLUMN> columns;
    std::vector<Key> keys;
    size_t next = 0;
    long fetched = 0;
};

struct Sort {
    std::vector<Index> indexes;
    long adds = 0;
    bool completed = false;
};

struct Fault {
    std::string step;
    long at = 0;
    int code = 0;
};

std::vector<Fault> faults() {
    std::vector<Fault> out;
    const char* env = std::getenv("KVT_TESTSORT");
    if (!env) return out;
    std::string all(env);
    size_t start = 0;
    while (start <= all.size()) {
        const size_t end = std::min(all.find(',', start), all.size());
        const std::string item = all.substr(start, end - start);
        if (item.rfind("fail:", 0) == 0) {
            Fault f;
            char step[16] = {};
            if (std::sscanf(item.c_str(), "fail:%15[a-z]:%ld:%d", step, &f.at, &f.code) == 3) {
                f.step = step;
                out.push_back(f);
            }
        } else if (!item.empty()) {
            out.push_back(Fault{item, 0, 0});
        }
        start = end + 1;
    }
    return out;
}

// The code the n-th call of `step` answers (0: none).
int faultAt(const char* step, long n) {
    for (const Fault& f : faults())
        if (f.step == step && f.at == n) return f.code;
    return 0;
}

void logLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logLine(const char* format, ...) {
    const char* path = std::getenv("KVT_TESTSORT_LOG");
    if (!path || !*path) return;
    FILE* f = std::fopen(path, "a");
    if (!f) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(f, format, args);
    va_end(args);
    std::fputc('\n', f);
    std::fclose(f);
}

int sign(long double a, long double b) { return a < b ? -1 : a > b ? 1 : 0; }

template <class T>
T read(const std::string& bytes) {
    T v{};
    std::memcpy(&v, bytes.data(), std::min(sizeof v, bytes.size()));
    return v;
}

// A packed decimal as sign, whole digits (no leading zeros) and 31
// fraction digits, which order as text of equal length.
struct Decimal {
    bool negative = false;
    std::string whole, fraction;
};

Decimal decimalOf(const std::string& bytes, int16_t length) {
    const int precision = length & 0xFF, scale = (length >> 8) & 0xFF;
    std::string digits;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(bytes[i]);
        digits += char('0' + (b >> 4));
        if (i + 1 < bytes.size()) digits += char('0' + (b & 0xF));
    }
    const unsigned char last = bytes.empty() ? 0xC : static_cast<unsigned char>(bytes.back());
    Decimal d;
    d.negative = (last & 0xF) == 0xB || (last & 0xF) == 0xD;
    if (int(digits.size()) > precision) digits.erase(0, digits.size() - size_t(precision));
    const size_t cut = digits.size() - std::min(digits.size(), size_t(scale));
    d.whole = digits.substr(0, cut);
    d.fraction = digits.substr(cut);
    d.whole.erase(0, std::min(d.whole.find_first_not_of('0'), d.whole.size()));
    d.fraction.resize(31, '0');
    if (d.whole.empty() && d.fraction.find_first_not_of('0') == std::string::npos) d.negative = false;
    return d;
}

int compareDecimal(const Column& a, const Column& b) {
    const Decimal x = decimalOf(a.bytes, a.length), y = decimalOf(b.bytes, b.length);
    if (x.negative != y.negative) return x.negative ? -1 : 1;
    int c = x.whole.size() != y.whole.size() ? (x.whole.size() < y.whole.size() ? -1 : 1) : x.whole.compare(y.whole);
    if (c == 0) c = x.fraction.compare(y.fraction);
    c = c < 0 ? -1 : c > 0 ? 1 : 0;
    return x.negative ? -c : c;
}

// Bytes as unsigned values; the longer value's rest against the blank.
int comparePadded(const std::string& a, const std::string& b) {
    const size_t n = std::min(a.size(), b.size());
    const int c = std::memcmp(a.data(), b.data(), n);
    if (c) return c < 0 ? -1 : 1;
    const std::string& longer = a.size() > b.size() ? a : b;
    for (size_t i = n; i < longer.size(); ++i) {
        const unsigned char v = static_cast<unsigned char>(longer[i]);
        if (v != 0x20) return (v < 0x20) == (&longer == &a) ? -1 : 1;
    }
    return 0;
}

int compareValue(const SQLU_SORT_COLUMN& column, const Column& a, const Column& b) {
    if (a.null || b.null) return a.null == b.null ? 0 : a.null ? 1 : -1;
    switch (column.type) {
        case 0: return sign(read<int16_t>(a.bytes), read<int16_t>(b.bytes));
        case 1: return sign(read<int32_t>(a.bytes), read<int32_t>(b.bytes));
        case 5: {
            const int64_t x = read<int64_t>(a.bytes), y = read<int64_t>(b.bytes);
            return x < y ? -1 : x > y ? 1 : 0;
        }
        case 3: return sign(read<double>(a.bytes), read<double>(b.bytes));
        case 4: return sign(read<float>(a.bytes), read<float>(b.bytes));
        case 2: return compareDecimal(a, b);
        default: return comparePadded(a.bytes, b.bytes);
    }
}

// The ordering parts of two keys: negative, 0 or positive.
int compareParts(const Index& index, const Key& a, const Key& b) {
    for (size_t i = 0; i < index.columns.size(); ++i) {
        const int c = compareValue(index.columns[i], a.columns[i], b.columns[i]);
        if (c) return index.columns[i].order ? -c : c;
    }
    return 0;
}

size_t bytesOf(const SQLU_SORT_COLUMN& column, const sqlz_value& v) {
    if (column.type == 2) return size_t(((v.length & 0xFF) + 2) / 2);
    return v.length > 0 ? size_t(v.length) : 0;
}

}  // namespace

extern "C" {

KVT_EXPORT int sqluSortCheckLvl(const char* level) {
    logLine("checklvl %s", level ? level : "(null)");
    for (const Fault& f : faults())
        if (f.step == "level") return -1;
    return level && std::strcmp(level, SQLU_SORT_LEVEL) == 0 ? 0 : -1;
}

KVT_EXPORT int sqluSortInit(void** handle, const SQLU_SORT_KEYDESC* keyDesc, int32_t workDirCount, char* const*,
                            int32_t sortPages, const char*, int32_t, uint32_t options, void*, void*,
                            const SQLU_SORT_INDEX_SET*, struct sqlca*, uint32_t indexPageSize, uint32_t tablePageSize,
                            struct sqle_agent_privatecb*) {
    if (const int code = faultAt("init", 1)) return code;
    if (!handle || !keyDesc || keyDesc->indexCount < 1 || !keyDesc->indexes) return -2;
    Sort* sort = new Sort;
    sort->indexes.resize(size_t(keyDesc->indexCount));
    for (int32_t i = 0; i < keyDesc->indexCount; ++i) {
        Index& index = sort->indexes[size_t(i)];
        index.desc = keyDesc->indexes[i];
        index.columns.assign(index.desc.columns, index.desc.columns + index.desc.partCount);
    }
    logLine("init indexes=%d codepage=%d encode=%d dirs=%d pages=%d options=%u pagesizes=%u,%u", keyDesc->indexCount,
            keyDesc->codepage, keyDesc->encodeType, workDirCount, sortPages, options, indexPageSize, tablePageSize);
    for (const Index& index : sort->indexes)
        logLine("index position=%d duplicates=%d parts=%d", index.desc.position, index.desc.duplicatesAllowed,
                index.desc.partCount);
    *handle = sort;
    return 0;
}

KVT_EXPORT int sqluSortAdd(void* handle, sqlz_value* keyValues, uint8_t* keyData, int32_t keyDataType,
                           int32_t keyDataLength, int32_t index) {
    Sort* sort = static_cast<Sort*>(handle);
    if (!sort || sort->completed || index < 0 || size_t(index) >= sort->indexes.size() || !keyValues ||
        keyDataType != SQLU_SORT_KEYDATA_TYPE || keyDataLength < 0 || (keyDataLength && !keyData))
        return -2;
    if (const int code = faultAt("add", sort->adds + 1)) return code;
    ++sort->adds;
    Index& ix = sort->indexes[size_t(index)];
    Key key;
    key.columns.resize(ix.columns.size());
    for (size_t i = 0; i < ix.columns.size(); ++i) {
        const sqlz_value& v = keyValues[i];
        Column& c = key.columns[i];
        c.null = (v.flags & 1) != 0;
        c.length = v.length;
        if (!c.null && v.data) c.bytes.assign(static_cast<const char*>(v.data), bytesOf(ix.columns[i], v));
    }
    key.keyData.assign(reinterpret_cast<const char*>(keyData), size_t(keyDataLength));
    ix.keys.push_back(std::move(key));
    return 0;
}

KVT_EXPORT int sqluSortComplete(void* handle) {
    Sort* sort = static_cast<Sort*>(handle);
    if (!sort || sort->completed) return -2;
    if (const int code = faultAt("complete", 1)) return code;
    for (Index& ix : sort->indexes)
        std::stable_sort(ix.keys.begin(), ix.keys.end(), [&ix](const Key& a, const Key& b) {
            const int c = compareParts(ix, a, b);
            return c ? c < 0 : a.keyData < b.keyData;
        });
    sort->completed = true;
    logLine("complete adds=%ld", sort->adds);
    return 0;
}

#ifndef TS_NO_FETCH
KVT_EXPORT int sqluSortFetch(void* handle, sqlz_value* keyValues, uint8_t* keyData, void*, int32_t index) {
    Sort* sort = static_cast<Sort*>(handle);
    if (!sort || !sort->completed || index < 0 || size_t(index) >= sort->indexes.size() || !keyValues || !keyData)
        return -2;
    Index& ix = sort->indexes[size_t(index)];
    if (ix.next >= ix.keys.size()) {
        logLine("fetch index=%d keys=%ld end", index, ix.fetched);
        return SQLU_SORT_END;
    }
    if (const int code = faultAt("fetch", ix.fetched + 1)) return code;
    const Key& key = ix.keys[ix.next++];
    ++ix.fetched;
    std::memcpy(keyData, key.keyData.data(), key.keyData.size());
    *sqluSortKeyDataLength(keyData) = int32_t(key.keyData.size());
    if (!ix.desc.duplicatesAllowed && ix.next > 1 && compareParts(ix, ix.keys[ix.next - 2], key) == 0)
        return SQLU_SORT_DUPLICATE;
    for (size_t i = 0; i < key.columns.size(); ++i) {
        const Column& c = key.columns[i];
        keyValues[i].flags = c.null ? uint16_t(keyValues[i].flags | 1) : uint16_t(keyValues[i].flags & ~1u);
        keyValues[i].length = c.length;
        keyValues[i].data = c.null ? nullptr : const_cast<char*>(c.bytes.data());
    }
    return 0;
}
#endif

KVT_EXPORT int sqluSortTerminate(void** handle) {
    if (!handle) return -2;
    Sort* sort = static_cast<Sort*>(*handle);
    logLine("terminate adds=%ld", sort ? sort->adds : 0L);
    delete sort;
    *handle = nullptr;
    return 0;
}

}  // extern "C"
