// DIRBinary: one byte value of one metadata object, kept in the control
// table BINARYDATA in numbered chunks of 128000 bytes (1 for the first),
// keyed by the value name and the owner's id. It reads and joins the chunks
// on first use, keeps a replaced value in memory, writes it when the owner
// is stored (store) and deletes it when the owner is deleted (removeDB).
// Not thread-safe; threaded callers hold DIRBase::semaphore.
#pragma once

#include <cstddef>
#include <memory>

#include "ZQRC.h"

class DIRBase;

class DIRBinary {
public:
    static constexpr long kChunkBytes = 128000;
    static constexpr long kMaxChunks = 32767;     // the chunk number is a smallint
    static constexpr std::size_t kNameSize = 20;  // the name's buffer, terminator included

    DIRBinary() = default;
    DIRBinary(const DIRBinary&) = delete;
    DIRBinary& operator=(const DIRBinary&) = delete;

    void setName(const char* valueName);
    void setOwner(DIRBase* owner) { owner_ = owner; }

    // The value, read from the database on first use; null when there is
    // none. The bytes stay the holder's until the next setData. Chunks that
    // do not join into one value (a gap, a chunk of the wrong size, a null or
    // a number below 1) fail with 3121; the failure carries the comment
    // "DIRBinary::getData" and the next call reads again.
    const unsigned char* getData(ZQRC& rc);
    // getData, then the length in bytes.
    long getLength(ZQRC& rc);
    // Replaces the value by a copy of length bytes.
    void setData(long length, const void* input);
    // Writes a changed value (delete, then one insert per chunk); success
    // without a statement when nothing changed. More than kMaxChunks chunks
    // are refused with 3110 before anything is deleted.
    ZQRC store() const;
    // Deletes the value's rows; none is no failure.
    ZQRC removeDB() const;
    // Forgets the value, so that the next getData reads it again (for an
    // owner that loads another row).
    void unload();
    // true: the value counts as read, so getData gives what the holder has
    // without a statement (a new owner's value); false: unload.
    void setResolved(bool resolved);

    bool isLoaded() const { return loaded_ != 0; }
    bool isChanged() const { return changed_ != 0; }

private:
    // Reads the rows on the numbered cursor, highest chunk first.
    ZQRC read();

    long length_ = 0;
    std::unique_ptr<unsigned char[]> data_;
    int loaded_ = 0;
    int changed_ = 0;
    char name_[kNameSize] = {};
    DIRBase* owner_ = nullptr;
};
