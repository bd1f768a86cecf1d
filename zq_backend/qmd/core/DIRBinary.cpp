#include "DIRBinary.h"

#include <sqlext.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "DIRBase.h"
#include "ValueRows.h"
#include "controlsql.h"
#include "qmdfailure.h"
#include "qmdtrace.h"

namespace {

constexpr int kReadCursor = 7;           // the connection's numbered cursor for reads
constexpr SQLLEN kReadBuffer = 131072;   // room for one chunk, and a little more
constexpr const char* kTable = "BINARYDATA";

// One stored chunk as read.
struct Chunk {
    long number;
    std::vector<unsigned char> bytes;
};

// Reads every chunk of the value, highest number first.
ZQRC readChunks(ZQOdbcCursor& cursor, const qmd::ValueRows& rows, std::vector<Chunk>& chunks) {
    std::vector<unsigned char> buffer(kReadBuffer);
    SQLLEN dataInd = 0, numberInd = 0;
    SQLINTEGER number = 0;
    ZQSTRING sql;
    ZQRC rc = rows.statement(*cursor.connection, "SELECT  data, seqno FROM ",
                             " WHERE name= ? AND rztid = ? ORDER BY SEQNO DESC", sql);
    if (rc == 0) rc = cursor.prepare(sql);
    if (rc == 0) rc = rows.bindKey(cursor);
    if (rc == 0) rc = cursor.bindCol(1, SQL_C_BINARY, buffer.data(), kReadBuffer, &dataInd);
    if (rc == 0) rc = cursor.bindCol(2, SQL_C_SLONG, &number, 0, &numberInd);
    // A chunk longer than the buffer comes with a warning, which fetch reports as a failure.
    while (rc == 0 && cursor.fetch(rc) == 1) {
        // A null chunk or number is kept as number 0, which the check refuses.
        const bool isNull = dataInd < 0 || numberInd < 0;
        Chunk chunk{isNull ? 0 : static_cast<long>(number), {}};
        if (dataInd > 0) chunk.bytes.assign(buffer.begin(), buffer.begin() + dataInd);
        chunks.push_back(std::move(chunk));
    }
    return rc;
}

// Whether the chunks, highest number first, join into one value: numbers
// from the highest down to 1 without a gap, every chunk but the highest
// full, the highest not over full.
bool chunksJoin(const std::vector<Chunk>& chunks) {
    long expected = static_cast<long>(chunks.size());
    for (const Chunk& c : chunks) {
        const long size = static_cast<long>(c.bytes.size());
        const bool top = &c == &chunks.front();
        if (c.number != expected || size > DIRBinary::kChunkBytes) return false;
        if (!top && size != DIRBinary::kChunkBytes) return false;
        --expected;
    }
    return true;
}

ZQRC damaged(const char* name, const DIRId& owner) {
    return qmd::failure(qmd::kDamagedValue, qmd::kObjectsModule, "DIRBinary::getData",
                        {name, owner.toString()});
}

}  // namespace

void DIRBinary::setName(const char* valueName) {
    std::memset(name_, 0, sizeof name_);
    if (valueName) std::strncpy(name_, valueName, sizeof name_ - 1);
}

ZQRC DIRBinary::read() {
    ZQOdbcConnect& c = qmd::controlConnection();
    ZQRC rc;
    ZQOdbcCursor* cursor = c.getCursor(kReadCursor, rc);
    if (!cursor) return rc;
    const qmd::ValueRows rows{kTable, name_, owner_->getDIRId()};
    std::vector<Chunk> chunks;
    rc = readChunks(*cursor, rows, chunks);
    if (ZQRC dropped = c.dropCursor(kReadCursor); dropped != 0) return dropped;
    if (rc != 0) return rc;
    if (!chunksJoin(chunks)) return damaged(name_, rows.owner);
    length_ = 0;
    data_.reset();
    if (chunks.empty()) return ZQRC();
    // The highest chunk tells the whole length; the value is joined in one allocation.
    length_ = (chunks.front().number - 1) * kChunkBytes +
              static_cast<long>(chunks.front().bytes.size());
    data_ = std::make_unique<unsigned char[]>(std::max(length_, 1L));
    for (const Chunk& chunk : chunks)
        std::copy(chunk.bytes.begin(), chunk.bytes.end(),
                  data_.get() + (chunk.number - 1) * kChunkBytes);
    return ZQRC();
}

const unsigned char* DIRBinary::getData(ZQRC& rc) {
    QmdTrace trace("DIRBinary::getData");
    if (loaded_) {
        rc = ZQRC();
        return data_.get();
    }
    rc = read();
    if (rc != 0) {
        rc.AddComment("DIRBinary::getData");
        return nullptr;
    }
    loaded_ = 1;
    changed_ = 0;
    return data_.get();
}

long DIRBinary::getLength(ZQRC& rc) {
    getData(rc);
    return length_;
}

void DIRBinary::setData(long length, const void* input) {
    length_ = input ? std::max(length, 0L) : 0;
    data_ = std::make_unique<unsigned char[]>(std::max(length_, 1L));
    if (length_ > 0) std::memcpy(data_.get(), input, static_cast<std::size_t>(length_));
    loaded_ = 1;
    changed_ = 1;
}

void DIRBinary::unload() {
    data_.reset();
    length_ = 0;
    loaded_ = 0;
    changed_ = 0;
}

void DIRBinary::setResolved(bool resolved) {
    if (resolved)
        loaded_ = 1;
    else
        unload();
}

ZQRC DIRBinary::store() const {
    QmdTrace trace("DIRBinary::store");
    if (!changed_) return ZQRC();
    // An empty value is stored as one empty chunk.
    const long chunks = std::max(1L, (length_ + kChunkBytes - 1) / kChunkBytes);
    if (chunks > kMaxChunks)
        return qmd::failure(qmd::kTooLong, qmd::kObjectsModule, "DIRBinary::store",
                            {name_, ZQSTRING::number(length_)});
    ZQOdbcConnect& c = qmd::controlConnection();
    const qmd::ValueRows rows{kTable, name_, owner_->getDIRId()};
    ZQRC rc = rows.remove(c);
    qmd::Statement insert(c);
    ZQSTRING sql;
    if (rc == 0)
        rc = rows.statement(c, "INSERT INTO ", " (name, rztid, seqno, data) values(?,?,?,?)", sql);
    for (long i = 1; rc == 0 && i <= chunks; ++i) {
        const long offset = (i - 1) * kChunkBytes;
        SQLLEN bytes = std::min(kChunkBytes, length_ - offset);
        SQLSMALLINT number = static_cast<SQLSMALLINT>(i);
        // The same text is prepared once; every chunk binds its own values.
        rc = insert.prepare(sql);
        if (rc == 0) rc = rows.bindKey(insert);
        if (rc == 0)
            rc = insert.bindParameter(3, SQL_PARAM_INPUT, SQL_C_SSHORT, SQL_SMALLINT, 0, 0,
                                      &number, 0, nullptr);
        if (rc == 0)
            rc = insert.bindParameter(4, SQL_PARAM_INPUT, SQL_C_BINARY, SQL_LONGVARBINARY,
                                      std::max<SQLULEN>(bytes, 1), 0, data_.get() + offset,
                                      bytes, &bytes);
        if (rc != 0) return rc;
        rc = insert.execute();
        if (rc != 0) rc.AddComment("Called by DIRBinary::store");
    }
    return rc;
}

ZQRC DIRBinary::removeDB() const {
    QmdTrace trace("DIRBinary::removeDB");
    return qmd::ValueRows{kTable, name_, owner_->getDIRId()}.remove(qmd::controlConnection());
}
