// The engine sort: runs in memory, spill files, the k-way merge.
#include "enginesort.h"

#include <algorithm>
#include <functional>
#include <cstring>

#include "kvtnumbers.h"
#include "losertree.h"
#include "sortrecord.h"

namespace kvt::sort {

// A run being read by the merge: its current row in memory form.
class RunSource {
public:
    virtual ~RunSource() = default;
    const uint8_t* current() const { return current_; }
    // Moves to the next row; current() is null at the end.
    virtual int advance() = 0;

protected:
    const uint8_t* current_ = nullptr;
};

namespace {

class FileSource : public RunSource {
public:
    FileSource(SpillFile& file, const std::vector<SQLS_FIELD>& fields) : file_(file), fields_(fields) {}
    int start() {
        if (int rc = file_.rewind()) return rc;
        return advance();
    }
    int advance() override {
        current_ = nullptr;
        uint32_t length = 0;
        int rc = file_.read(reinterpret_cast<uint8_t*>(&length), 4);
        if (rc == SQLO_END_OF_FILE) return 0;
        if (rc) return rc;
        bytes_.resize(length);
        if ((rc = file_.read(bytes_.data(), length))) return rc == SQLO_END_OF_FILE ? SQLS_REQUEST_NOT_VALID : rc;
        if (!decodeRow(fields_, bytes_.data(), length, row_)) return SQLS_REQUEST_NOT_VALID;
        current_ = row_.data();
        return 0;
    }

private:
    SpillFile& file_;
    const std::vector<SQLS_FIELD>& fields_;
    std::vector<uint8_t> bytes_, row_;
};

class MemorySource : public RunSource {
public:
    template <class Rows>
    explicit MemorySource(const Rows& rows) : count_(rows.size()), at_([&rows](size_t i) { return rows[i].row; }) {
        current_ = count_ ? at_(0) : nullptr;
    }
    int advance() override {
        current_ = ++next_ < count_ ? at_(next_) : nullptr;
        return 0;
    }

private:
    size_t count_;
    std::function<const uint8_t*(size_t)> at_;
    size_t next_ = 0;
};

// The merge's order of two sources: an ended one after every other.
struct SourceOrder {
    const EngineSort* sort;
    const std::vector<RunSource*>* sources;
    int operator()(int a, int b) const {
        const uint8_t* ra = (*sources)[size_t(a)]->current();
        const uint8_t* rb = (*sources)[size_t(b)]->current();
        if (!ra || !rb) return (ra ? 0 : 1) - (rb ? 0 : 1);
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
    // A prefix for the first part when its code orders as the prefix does.
    if (!parts_.empty()) switch (parts_[0].compareType) {
        case SQLV_COMPARE_INT16: case SQLV_COMPARE_INT32: case SQLV_COMPARE_INT64: prefixKind_ = 1; break;
        case SQLV_COMPARE_BYTES: prefixKind_ = 2; break;
        case SQLV_COMPARE_PADDED: prefixKind_ = 3; break;
        default: break;
    }
}

// An unsigned number whose order is the first part's order of the rows,
// where it tells them apart: a signed integer with its sign bit flipped;
// the first eight bytes big-endian (zeros after fixed bytes, blanks after a
// blank-padded text, as their comparisons pad). Descending: complemented.
uint64_t EngineSort::prefixOf(const uint8_t* row) const {
    if (!prefixKind_) return 0;
    const sqlz_value& v = valuesOf(row)[parts_[0].column];
    uint64_t p = 0;
    if (prefixKind_ == 1) {
        int64_t n = 0;
        if (v.type == SQLV_TYPE_SMALLINT) { int16_t x; std::memcpy(&x, v.data, 2); n = x; }
        else if (v.type == SQLV_TYPE_INTEGER) { int32_t x; std::memcpy(&x, v.data, 4); n = x; }
        else std::memcpy(&n, v.data, 8);
        p = uint64_t(n) ^ (uint64_t(1) << 63);
    } else {
        const size_t n = size_t(valueBytes(v.type, v.length));
        const auto* b = static_cast<const uint8_t*>(v.data);
        for (size_t i = 0; i < 8; ++i) p = p << 8 | (i < n ? b[i] : prefixKind_ == 3 ? 0x20 : 0);
    }
    return parts_[0].order ? ~p : p;
}

void EngineSort::sortMemory() {
    std::stable_sort(rows_.begin(), rows_.end(), [this](const MemoryRow& a, const MemoryRow& b) {
        if (a.prefix != b.prefix) return a.prefix < b.prefix;
        return order(a.row, b.row) < 0;
    });
}

EngineSort::~EngineSort() = default;

int EngineSort::order(const uint8_t* a, const uint8_t* b) const {
    const int rc = sqlvKeyCompareParts(hasNls_ ? &nls_ : nullptr, parts_.data(), uint32_t(parts_.size()), valuesOf(a),
                                       valuesOf(b));
    return rc == SQLV_EQUAL ? 0 : rc == SQLV_LESS ? -1 : 1;
}

uint8_t* EngineSort::allocate(size_t bytes) {
    if (bytes > chunkSize_) {  // a row longer than a chunk gets one of its own
        chunks_.push_back(std::make_unique<uint8_t[]>(bytes));
        memoryUsed_ += bytes;
        return chunks_.back().get();
    }
    if (chunks_.empty() || chunkUsed_ + bytes > chunkSize_) {
        chunks_.push_back(std::make_unique<uint8_t[]>(chunkSize_));
        memoryUsed_ += chunkSize_;
        chunkUsed_ = 0;
    }
    uint8_t* p = chunks_.back().get() + chunkUsed_;
    chunkUsed_ += bytes;
    return p;
}

void EngineSort::clearMemory() {
    chunks_.clear();
    rows_.clear();
    chunkUsed_ = memoryUsed_ = 0;
}

int EngineSort::insert(SQLD_VALUE* const* values) {
    if (opened_ || !values) return SQLS_REQUEST_NOT_VALID;
    size_t dataBytes = 0;
    if (int rc = measureRow(fields_, values, &dataBytes)) return rc;
    const size_t size = memoryRowSize(columns(), dataBytes);
    // The run spills when this row would take the memory past its size.
    if (!rows_.empty() && memoryUsed_ + (rows_.size() + 1) * sizeof(MemoryRow) + size > memoryBytes_)
        if (int rc = spill()) return rc;
    uint8_t* row = allocate(size);
    buildRow(fields_, values, row);
    rows_.push_back({prefixOf(row), row});
    return 0;
}

int EngineSort::spill() {
    sortMemory();
    auto file = std::make_unique<SpillFile>();
    if (spillFolder_.empty()) return SQLS_REQUEST_NOT_VALID;  // an agent without a database has no tmp/
    if (int rc = file->create(spillFolder_)) return rc;
    std::vector<uint8_t> out;
    out.reserve(SQLS_RUN_BUFFER);
    for (const MemoryRow& r : rows_) {
        encodeRow(columns(), r.row, out);
        if (out.size() >= SQLS_RUN_BUFFER) {
            if (int rc = file->append(out.data(), out.size())) return rc;
            out.clear();
        }
    }
    if (int rc = file->append(out.data(), out.size())) return rc;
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
        owned.push_back(std::make_unique<FileSource>(*runs_[first + i], fields_));
        if (int rc = owned.back()->start()) return rc;
        sources.push_back(owned.back().get());
    }
    auto out = std::make_unique<SpillFile>();
    if (int rc = out->create(spillFolder_)) return rc;
    Merge merge(this, sources);
    std::vector<uint8_t> buffer;
    buffer.reserve(SQLS_RUN_BUFFER);
    for (;;) {
        RunSource* s = merge.sources[size_t(merge.tree.winner())];
        if (!s->current()) break;
        encodeRow(columns(), s->current(), buffer);
        if (buffer.size() >= SQLS_RUN_BUFFER) {
            if (int rc = out->append(buffer.data(), buffer.size())) return rc;
            buffer.clear();
        }
        if (int rc = s->advance()) return rc;
        merge.tree.replay();
    }
    if (int rc = out->append(buffer.data(), buffer.size())) return rc;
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
        auto source = std::make_unique<FileSource>(*run, fields_);
        if (int rc = source->start()) return rc;
        sources.push_back(source.get());
        sources_.push_back(std::move(source));
    }
    sources_.push_back(std::make_unique<MemorySource>(rows_));
    sources.push_back(sources_.back().get());
    merge_ = std::make_unique<Merge>(this, std::move(sources));
    return 0;
}

int EngineSort::open() {
    if (opened_) return SQLS_REQUEST_NOT_VALID;
    opened_ = true;
    sortMemory();
    return runs_.empty() ? 0 : startMerge();
}

const uint8_t* EngineSort::next(int* rc) {
    *rc = 0;
    if (!merge_) return memoryNext_ < rows_.size() ? rows_[memoryNext_++].row : nullptr;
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
    for (uint32_t i = 0; i < columns(); ++i)
        if (!area[i].value.data) return SQLS_REQUEST_NOT_VALID;
    int rc = 0;
    const uint8_t* row = next(&rc);
    if (!row) return rc ? rc : SQLD_NO_MORE_ROWS;
    const sqlz_value* h = valuesOf(row);
    for (uint32_t i = 0; i < columns(); ++i) {
        sqlz_value& v = area[i].value;
        v.length = h[i].length;
        v.flags = uint16_t((v.flags & ~1u) | (h[i].flags & 1u));
        if (!(h[i].flags & 1)) std::memcpy(v.data, h[i].data, size_t(valueBytes(h[i].type, h[i].length)));
    }
    return 0;
}

}  // namespace kvt::sort
