// What a section transfer moves and through what: ordered lists of
// (address, length) entries, the block source the transfer takes its
// scratch memory from, the channel that sends or receives one list as one
// message, and the flat form, in which a channel that keeps messages as
// bytes lays the entries' data end to end.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "kvtnumbers.h"

// One entry: `length` bytes at `data`, moved to or from it in list order.
struct sqluSectionEntry {
    void* data;
    uint32_t length;
};

// A list of entries as a channel sees it: `count` entries at `buffers`.
struct sqluSectionEntryList {
    sqluSectionEntry* buffers = nullptr;
    uint32_t count = 0;
    uint32_t capacity = 0;  // entries the current block holds
};

// Where a transfer takes its scratch blocks (the entries, a channel's
// buffers): a block of at least `size` bytes that the source keeps until the
// transfer ends; 0, or the pool's code.
class sqluBlockSource {
public:
    virtual int get(size_t size, void** block) = 0;
    // Hands a block back for reuse before the transfer ends: 0, or a code
    // for a block the source did not give out.
    virtual int put(void*) { return 0; }

protected:
    ~sqluBlockSource() = default;
};

// Appends an entry, growing the list's block from `blocks`: 0, the source's
// code, or SQLU_SECTION_RC_NO_NODE.
int sqluAppendEntry(sqluSectionEntryList* list, sqluBlockSource* blocks, uint32_t length, void* data);

// The flags of a channel's transfer.
#define SQLU_CHANNEL_SEND 0x1u
#define SQLU_CHANNEL_RECEIVE 0x2u
#define SQLU_CHANNEL_DATA 0x4u
#define SQLU_CHANNEL_REQUEST 0x8u
#define SQLU_CHANNEL_BEGIN 0x10u  // a section transfer begins (the list is empty)
#define SQLU_CHANNEL_END 0x20u    // it ends (no list, no block source)
// What callers of sqluCSection::transfer pass.
#define SQLU_TRANSFER_SEND_DATA (SQLU_CHANNEL_SEND | SQLU_CHANNEL_DATA)        // 5
#define SQLU_TRANSFER_RECEIVE_DATA (SQLU_CHANNEL_RECEIVE | SQLU_CHANNEL_DATA)  // 6

// A list node, an entry or a flat buffer that cannot be had: the layer's
// area-too-small code (0x820f0002).
#define SQLU_SECTION_RC_NO_NODE SQLO_AREA_TOO_SMALL

// The channel of a section transfer.
class sqluSectionChannel {
public:
    // Slot 0: sends or receives the data of every entry as one message; an
    // empty list without SQLU_CHANNEL_BEGIN moves nothing.
    virtual int transfer(uint32_t flags, const sqluSectionEntryList* list, sqluBlockSource* blocks) = 0;
    // Slot 1: read after the begin; 0 means nothing follows.
    virtual int32_t stateWord() { return 1; }
    // Slot 2: the channel's last transport code.
    virtual int32_t lastError() const = 0;

protected:
    ~sqluSectionChannel() = default;
};

// The flat form: the entries' total length (0 for a null list), and their
// data copied out to or in from `size` bytes at `buffer`, end to end; both
// give SQLU_SECTION_RC_NO_NODE as soon as the next entry does not fit
// (nothing of it is copied).
uint64_t sqlusSumLengths(const sqluSectionEntryList* list);
int sqlusCopyOut(const sqluSectionEntryList* list, uint64_t size, void* buffer);
int sqlusCopyIn(const sqluSectionEntryList* list, uint64_t size, const void* buffer);
