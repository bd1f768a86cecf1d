// The engine sort: runs in memory, spill files, the k-way merge.
#include "enginesort.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "kvtnumbers.h"
#include "losertree.h"
#include "sortrecord.h"

namespace kvt::sort {

// A run being read by the merge: its current row and that row's prefix.
class RunSource {
public:
    virtual ~RunSource() = default;
    const uint8_t* current() const { return current_; }
    uint64_t prefix() const { return prefix_; }
    // Moves to the next row; current() is null at the end.
    virtual int advance() = 0;

protected:
    const uint8_t* current_ = nullptr;
    uint64_t prefix_ = 0;
};

namespace {

// Prefix kinds: how the first key part's values make a prefix.
enum PrefixKind { kNone = 0, kInteger = 1, kBytes = 2, kPadded = 3 };

// Runs of fewer rows than this sort by the key order without a radix pass.
constexpr size_t kRadixRows = 64;
// Rows sorted by prefix lie scattered in their chunks: the walks in key
// order (the tie checks, the fetches) ask for a row this many records
// ahead, so that its memory is on its way when its turn comes.
constexpr size_t kPrefetchAhead = 8;
constexpr size_t kInsertionRows = 16;

class FileSource : public RunSource {
public:
    FileSource(SpillFile& file, const EngineSort& sort) : file_(file), sort_(sort) {}
    int start() {
        if (int rc = file_.rewind()) return rc;
        return advance();
    }
    int advance() override {
        current_ = nullptr;
        uint32_t body = 0;
        int rc = file_.read(reinterpret_cast<uint8_t*>(&body), 4);
        if (rc == SQLO_END_OF_FILE) return 0;
        if (rc) return rc;
        if (4 + size_t(body) > sort_.longestRow()) return SQLS_REQUEST_NOT_VALID;  // no row of these fields
        bytes_.resize(4 + size_t(body));
        std::memcpy(bytes_.data(), &body, 4);
        if ((rc = file_.read(bytes_.data() + 4, body))) return rc == SQLO_END_OF_FILE ? SQLS_REQUEST_NOT_VALID : rc;
        if (!checkRow(sort_.fields(), bytes_.data())) return SQLS_REQUEST_NOT_VALID;
        current_ = bytes_.data();
        prefix_ = sort_.prefixOf(current_);
        return 0;
    }

private:
    SpillFile& file_;
    const EngineSort& sort_;
    std::vector<uint8_t> bytes_;
};

template <class Row>
class MemorySource : public RunSource {
public:
    explicit MemorySource(const std::vector<Row>& rows) : rows_(rows) { show(); }
    int advance() override {
        ++next_;
        show();
        return 0;
    }

private:
    void show() {
        current_ = next_ < rows_.size() ? rows_[next_].row : nullptr;
        prefix_ = current_ ? rows_[next_].prefix : 0;
    }
    const std::vector<Row>& rows_;
    size_t next_ = 0;
};

// The merge's order of two sources: an ended one after every other; the
// prefixes decide where they differ.
struct SourceOrder {
    const EngineSort* sort;
    const std::vector<RunSource*>* sources;
    int operator()(int a, int b) const {
        const RunSource* sa = (*sources)[size_t(a)];
        const RunSource* sb = (*sources)[size_t(b)];
        const uint8_t *ra = sa->current(), *rb = sb->current();
        if (!ra || !rb) return (ra ? 0 : 1) - (rb ? 0 : 1);
        if (sa->prefix() != sb->prefix()) return sa->prefix() < sb->prefix() ? -1 : 1;
        return sort->order(ra, rb);
    }
};

}  // namespace

struct EngineSort::Merge {
    std::vector<RunSource*> sources;
    LoserTree<SourceOrder> tree;
    bool advancePending = false;
    Merge(const EngineSort* sort, std::vector<RunSource*> s)
        : sources(std::move(s)), tree(int(sources.size()), SourceOrder{sort, &sources}) {}
};

EngineSort::EngineSort(std::vector<SQLS_FIELD> fields, std::vector<SQLV_KEY_PART> parts, const SQLRXNLS* nls,
                       size_t memoryBytes, std::string spillFolder)
    : fields_(std::move(fields)), parts_(std::move(parts)), memoryBytes_(memoryBytes),
      spillFolder_(std::move(spillFolder)), chunkSize_(std::clamp<size_t>(memoryBytes / 8, 4096, 1 << 20)) {
    if (nls) {
        nls_ = *nls;
        hasNls_ = true;
    }
    fixed_ = fixedBytesOf(fields_);
    longestRow_ = rowSize(columns(), 0);
    for (size_t i = 0; i < fields_.size(); ++i) longestRow_ += size_t(fixed_[i] >= 0 ? fixed_[i] : fields_[i].length);
    for (const SQLV_KEY_PART& p : parts_) keyColumns_ = std::max<uint32_t>(keyColumns_, p.column + 1u);
    // A prefix for the first part when its code orders as the prefix does.
    if (!parts_.empty()) switch (parts_[0].compareType) {
        case SQLV_COMPARE_INT16_NULLABLE: case SQLV_COMPARE_INT32_NULLABLE: case SQLV_COMPARE_INT64_NULLABLE:
            prefixNullable_ = true;
            [[fallthrough]];
        case SQLV_COMPARE_INT16: case SQLV_COMPARE_INT32: case SQLV_COMPARE_INT64: prefixKind_ = kInteger; break;
        case SQLV_COMPARE_BYTES_NULLABLE: prefixNullable_ = true; [[fallthrough]];
        case SQLV_COMPARE_BYTES: prefixKind_ = kBytes; break;
        case SQLV_COMPARE_PADDED_NULLABLE: prefixNullable_ = true; [[fallthrough]];
        case SQLV_COMPARE_PADDED: prefixKind_ = kPadded; break;
        default: break;
    }
}

EngineSort::~EngineSort() = default;

// An unsigned number whose order is the first part's order of the rows,
// where it tells them apart: a signed integer with its sign bit flipped;
// eight bytes big-endian from 8 x chunk (zeros after fixed bytes, blanks
// after a blank-padded text, as their comparisons pad). A null, above every
// value, is all ones. Descending: complemented.
uint64_t EngineSort::prefixAt(const uint8_t* row, uint32_t chunk, int* state) const {
    const uint16_t column = parts_[0].column;
    sqlz_value values[SQLS_MAX_SORT_COLUMNS];
    viewRow(fields_.data(), fixed_.data(), columns(), row, column + 1u, values);
    const sqlz_value& v = values[column];
    uint64_t p = 0;
    if (state) *state = 0;
    if (v.flags & 1) {
        p = ~uint64_t(0);
        if (state) *state = 1;
    } else if (prefixKind_ == kInteger) {
        int64_t n = 0;
        if (v.type == SQLV_TYPE_SMALLINT) { int16_t x; std::memcpy(&x, v.data, 2); n = x; }
        else if (v.type == SQLV_TYPE_INTEGER) { int32_t x; std::memcpy(&x, v.data, 4); n = x; }
        else std::memcpy(&n, v.data, 8);
        p = uint64_t(n) ^ (uint64_t(1) << 63);
    } else {
        const size_t n = size_t(fixed_[column] >= 0 ? fixed_[column] : v.length), from = size_t(chunk) * 8;
        const auto* b = static_cast<const uint8_t*>(v.data);
        const uint8_t pad = prefixKind_ == kPadded ? 0x20 : 0;
        for (size_t i = from; i < from + 8; ++i) p = p << 8 | (i < n ? b[i] : pad);
        if (state && n > from + 8) *state = 2;
    }
    return parts_[0].order ? ~p : p;
}

// A stable radix sort of the records by prefix, a byte at a time from the
// lowest, skipping the bytes all records share.
void EngineSort::radixSort(MemoryRow* rows, size_t n) {
    if (n < kRadixRows) {
        std::stable_sort(rows, rows + n, [](const MemoryRow& a, const MemoryRow& b) { return a.prefix < b.prefix; });
        return;
    }
    std::vector<std::array<size_t, 256>> counts(8);
    for (auto& c : counts) c.fill(0);
    for (size_t i = 0; i < n; ++i)
        for (int b = 0; b < 8; ++b) ++counts[size_t(b)][(rows[i].prefix >> (8 * b)) & 0xFF];
    if (scratch_.size() < n) scratch_.resize(n);
    MemoryRow *from = rows, *to = scratch_.data();
    for (int b = 0; b < 8; ++b) {
        std::array<size_t, 256>& c = counts[size_t(b)];
        if (c[(rows[0].prefix >> (8 * b)) & 0xFF] == n) continue;  // every record has this byte
        size_t at = 0;
        for (size_t& k : c) {
            const size_t count = k;
            k = at;
            at += count;
        }
        for (size_t i = 0; i < n; ++i) to[c[(from[i].prefix >> (8 * b)) & 0xFF]++] = from[i];
        std::swap(from, to);
    }
    if (from != rows) std::copy(from, from + n, rows);
}

void EngineSort::sortRows(MemoryRow* rows, size_t n, uint32_t chunk) {
    radixSort(rows, n);
    const bool tiesLookAtRows = !(prefixKind_ == kInteger && !prefixNullable_ && parts_.size() == 1);
    for (size_t i = 0; i < n;) {
        size_t j = i + 1;
        while (j < n && rows[j].prefix == rows[i].prefix) ++j;
        if (tiesLookAtRows && j + kPrefetchAhead < n) __builtin_prefetch(rows[j + kPrefetchAhead].row);
        if (j - i > 1) settleTies(rows + i, j - i, chunk);
        i = j;
    }
}

// Rows whose prefixes at `chunk` (and before) are equal, in key order.
void EngineSort::settleTies(MemoryRow* rows, size_t n, uint32_t chunk) {
    const bool onlyPart = parts_.size() == 1;
    if (prefixKind_ == kInteger && !prefixNullable_ && onlyPart) return;  // equal keys: input order stands
    if (prefixKind_ == kBytes || prefixKind_ == kPadded) {
        // The next eight bytes tell the rows apart, unless no value has more
        // (then the first parts are equal) or a null is among them.
        bool longer = false, null = false, lengths = false;
        const uint64_t shared = rows[0].prefix;
        int16_t firstLength = -1;
        for (size_t i = 0; i < n && !null; ++i) {
            int state = 0;
            prefixAt(rows[i].row, chunk, &state);
            null = state == 1;
            longer = longer || state == 2;
            int16_t length;
            std::memcpy(&length, rows[i].row + 4 + 4 * size_t(parts_[0].column), 2);
            if (i == 0) firstLength = length;
            lengths = lengths || length != firstLength;
        }
        // Bytes of unequal lengths compare by length after their common
        // bytes, which no zero padding says.
        if (!null && !(prefixKind_ == kBytes && lengths)) {
            if (!longer) {
                if (onlyPart) return;
            } else if (n >= kRadixRows) {
                for (size_t i = 0; i < n; ++i) rows[i].prefix = prefixAt(rows[i].row, chunk + 1, nullptr);
                sortRows(rows, n, chunk + 1);
                for (size_t i = 0; i < n; ++i) rows[i].prefix = shared;  // the merge compares the first prefixes
                return;
            }
        }
    }
    // Most tie groups are a few rows: an insertion sort keeps their order
    // without the buffer std::stable_sort takes for every group.
    if (n <= kInsertionRows) {
        for (size_t i = 1; i < n; ++i) {
            const MemoryRow r = rows[i];
            size_t j = i;
            for (; j > 0 && order(r.row, rows[j - 1].row) < 0; --j) rows[j] = rows[j - 1];
            rows[j] = r;
        }
        return;
    }
    std::stable_sort(rows, rows + n, [this](const MemoryRow& a, const MemoryRow& b) { return order(a.row, b.row) < 0; });
}

void EngineSort::sortMemory() {
    if (rows_.size() > 1) sortRows(rows_.data(), rows_.size(), 0);
}

int EngineSort::order(const uint8_t* a, const uint8_t* b) const {
    sqlz_value va[SQLS_MAX_SORT_COLUMNS], vb[SQLS_MAX_SORT_COLUMNS];
    viewRow(fields_.data(), fixed_.data(), columns(), a, keyColumns_, va);
    viewRow(fields_.data(), fixed_.data(), columns(), b, keyColumns_, vb);
    const int rc = sqlvKeyCompareParts(hasNls_ ? &nls_ : nullptr, parts_.data(), uint32_t(parts_.size()), va, vb);
    return rc == SQLV_EQUAL ? 0 : rc == SQLV_LESS ? -1 : 1;
}

uint8_t* EngineSort::allocate(size_t bytes) {
    if (bytes > chunkSize_) {  // a row longer than a chunk gets one of its own
        ownChunks_.push_back(std::unique_ptr<uint8_t[]>(new uint8_t[bytes]));
        memoryUsed_ += bytes;
        return ownChunks_.back().get();
    }
    if (chunkAt_ == 0 || chunkUsed_ + bytes > chunkSize_) {
        if (chunkAt_ == chunks_.size()) chunks_.push_back(std::unique_ptr<uint8_t[]>(new uint8_t[chunkSize_]));
        ++chunkAt_;
        memoryUsed_ += chunkSize_;
        chunkUsed_ = 0;
    }
    uint8_t* p = chunks_[chunkAt_ - 1].get() + chunkUsed_;
    chunkUsed_ += (bytes + 3) & ~size_t(3);
    return p;
}

void EngineSort::clearMemory() {
    ownChunks_.clear();
    rows_.clear();
    chunkAt_ = chunkUsed_ = memoryUsed_ = 0;
}

int EngineSort::insert(SQLD_VALUE* const* values) {
    if (opened_ || !values) return SQLS_REQUEST_NOT_VALID;
    size_t dataBytes = 0;
    if (int rc = measureRow(fields_, values, &dataBytes)) return rc;
    const size_t size = rowSize(columns(), dataBytes);
    // The run spills when this row would take the memory past its size.
    if (!rows_.empty() && memoryUsed_ + (rows_.size() + 1) * sizeof(MemoryRow) + size > memoryBytes_)
        if (int rc = spill()) return rc;
    uint8_t* row = allocate(size);
    buildRow(fields_, values, row);
    rows_.push_back({prefixOf(row), row});
    return 0;
}

// Rows go to a run as they are, through the file's buffer.
int EngineSort::spill() {
    sortMemory();
    auto file = std::make_unique<SpillFile>();
    if (spillFolder_.empty()) return SQLS_REQUEST_NOT_VALID;  // an agent without a database has no tmp/
    if (int rc = file->create(spillFolder_)) return rc;
    for (const MemoryRow& r : rows_)
        if (int rc = file->append(r.row, rowBytes(r.row))) return rc;
    if (int rc = file->finish()) return rc;
    runs_.push_back(std::move(file));
    ++spilledRuns_;
    clearMemory();
    return 0;
}

// Merges runs_[first, first + count) into one new run in their place.
int EngineSort::mergeGroup(size_t first, size_t count) {
    std::vector<std::unique_ptr<FileSource>> owned;
    std::vector<RunSource*> sources;
    for (size_t i = 0; i < count; ++i) {
        owned.push_back(std::make_unique<FileSource>(*runs_[first + i], *this));
        if (int rc = owned.back()->start()) return rc;
        sources.push_back(owned.back().get());
    }
    auto out = std::make_unique<SpillFile>();
    if (int rc = out->create(spillFolder_)) return rc;
    Merge merge(this, sources);
    for (;;) {
        RunSource* s = merge.sources[size_t(merge.tree.winner())];
        if (!s->current()) break;
        if (int rc = out->append(s->current(), rowBytes(s->current()))) return rc;
        if (int rc = s->advance()) return rc;
        merge.tree.replay();
    }
    if (int rc = out->finish()) return rc;
    owned.clear();
    runs_.erase(runs_.begin() + long(first), runs_.begin() + long(first + count));
    runs_.insert(runs_.begin() + long(first), std::move(out));
    return 0;
}

int EngineSort::startMerge() {
    // As many runs are read at once as the memory has buffers for; the run
    // still in memory is one of them.
    const size_t fanIn = std::max<size_t>(2, memoryBytes_ / SQLS_RUN_BUFFER);
    while (runs_.size() + 1 > fanIn) {
        ++passes_;
        for (size_t first = 0; first < runs_.size() && runs_.size() + 1 > fanIn; ++first) {
            const size_t count = std::min(fanIn, runs_.size() - first);
            if (count < 2) break;
            if (int rc = mergeGroup(first, count)) return rc;
        }
    }
    std::vector<RunSource*> sources;
    for (auto& run : runs_) {
        auto source = std::make_unique<FileSource>(*run, *this);
        if (int rc = source->start()) return rc;
        sources.push_back(source.get());
        sources_.push_back(std::move(source));
    }
    sources_.push_back(std::make_unique<MemorySource<MemoryRow>>(rows_));
    sources.push_back(sources_.back().get());
    merge_ = std::make_unique<Merge>(this, std::move(sources));
    return 0;
}

int EngineSort::open() {
    if (opened_) return SQLS_REQUEST_NOT_VALID;
    opened_ = true;
    sortMemory();
    scratch_ = {};
    return runs_.empty() ? 0 : startMerge();
}

const uint8_t* EngineSort::next(int* rc) {
    *rc = 0;
    if (!merge_) {
        if (memoryNext_ + kPrefetchAhead < rows_.size()) __builtin_prefetch(rows_[memoryNext_ + kPrefetchAhead].row);
        return memoryNext_ < rows_.size() ? rows_[memoryNext_++].row : nullptr;
    }
    if (merge_->advancePending) {
        merge_->advancePending = false;
        if ((*rc = merge_->sources[size_t(merge_->tree.winner())]->advance())) return nullptr;
        merge_->tree.replay();
    }
    const uint8_t* row = merge_->sources[size_t(merge_->tree.winner())]->current();
    merge_->advancePending = row != nullptr;
    return row;
}

int EngineSort::fetchInto(SQLS_FETCH_COLUMN* area) {
    const uint32_t n = columns();
    for (uint32_t i = 0; i < n; ++i)
        if (!area[i].value.data) return SQLS_REQUEST_NOT_VALID;
    int rc = 0;
    const uint8_t* row = next(&rc);
    if (!row) return rc ? rc : SQLD_NO_MORE_ROWS;
    sqlz_value h[SQLS_MAX_SORT_COLUMNS];
    viewRow(fields_.data(), fixed_.data(), n, row, n, h);
    for (uint32_t i = 0; i < n; ++i) {
        sqlz_value& v = area[i].value;
        v.length = h[i].length;
        v.flags = uint16_t((v.flags & ~1u) | (h[i].flags & 1u));
        if (!(h[i].flags & 1)) std::memcpy(v.data, h[i].data, size_t(fixed_[i] >= 0 ? fixed_[i] : h[i].length));
    }
    return 0;
}

}  // namespace kvt::sort
