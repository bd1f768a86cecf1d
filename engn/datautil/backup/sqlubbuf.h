// Transfer buffers and object records of the buffer manipulators
// (sqlubbuf). The backup half fills empty buffers with object records (a
// 512-byte header and the record's data, back to back) and hands full ones
// to the media controllers, compressing on the way when the backup is
// compressed; the restore half takes full buffers, finds the records and
// writes them back. Both work on the buffer manipulator's block.
#pragma once

#include <cstdint>

#include "sqlubufman.h"

// Codes of the buffers.
inline constexpr int32_t SQLUB_OBJECT_TOO_LARGE = -2048;  // tokens: the object's name, reason 5
inline constexpr int32_t SQLUB_BUFFER_TOO_SMALL = -2007;  // tokens: buffer pages, page size
inline constexpr int32_t SQLUB_COMPRESS_FAILED = -2079;   // tokens: the library's file name, 1 or its result
inline constexpr uint32_t SQLUB_EMPTY_QUEUE_TIMEOUT = 20;  // seconds of one read of the empty-buffer queue
inline constexpr uint16_t SQLUB_COMPRESSED_FLAG = 0x10;   // the object header's flag of a compressed record

// ---------------------------------------------------------- backup half
// Each answers 0 or an sqlcode recorded in the block's error record, except
// where it says otherwise.

// Hands the current buffer on and takes an empty one (zero-filled, taken 1).
// A message on the listen queue while none comes: state 10 and the queue's
// code, not reported.
int32_t sqlubNextBuffer(SQLU_BUFMAN_CB* bm);
// Hands the held buffer on: to the full-buffer queue, or back to the
// empty-buffer queue when it holds nothing.
int32_t sqlubPassBuffer(SQLU_BUFMAN_CB* bm);
// The data bytes that still fit in the current buffer after a header.
uint32_t sqlubRoomLeft(const SQLU_BUFMAN_CB* bm);
bool sqlubBufferEmpty(const SQLU_BUFMAN_CB* bm);
// Reserves a slot of n data bytes (a new buffer when the current one is too full).
int32_t sqlubReserveBytes(SQLU_BUFMAN_CB* bm, uint32_t n);
// Reserves the largest slot left (size -1) or `size` bytes, at least
// `minimum`; a compressed backup's slot is the whole work area.
int32_t sqlubReserveSlot(SQLU_BUFMAN_CB* bm, int64_t* size, uint8_t** data, uint32_t minimum);
// Reserves all the room left behind the record just finished, its data
// area kept as it is (the rest of an incremental read that lies there).
int32_t sqlubReserveRest(SQLU_BUFMAN_CB* bm);
// Makes the reserved slot exactly n data bytes.
int32_t sqlubResizeSlot(SQLU_BUFMAN_CB* bm, uint32_t n);
// Gives back a reserved slot that stayed empty.
void sqlubDropSlot(SQLU_BUFMAN_CB* bm);
// Fills the slot's object header from the current object; the compressed
// flag and the extra value are reset afterwards.
void sqlubWriteObjectHeader(SQLU_BUFMAN_CB* bm, uint32_t length, uint32_t start);
// Stores one record: compressed or plain. The start counts in `unit`.
int32_t sqlubFinishPiece(SQLU_BUFMAN_CB* bm, const uint8_t* data, uint32_t length, uint32_t start, uint32_t unit,
                         uint32_t pageSize);
// After a slot did not fit: a new buffer, or -2007 when the current one is
// empty (even an empty buffer is too small).
int32_t sqlubNewBufferFor(SQLU_BUFMAN_CB* bm, uint32_t size);
// The largest source length (in whole granules) whose compressed bound fits
// `room`; never more than `source`. 64-bit arithmetic throughout.
uint32_t sqlubFitCompressed(SQLU_BUFMAN_CB* bm, uint32_t source, uint32_t room, uint32_t granule);
// The compression loop over `length` source bytes starting at unit `start`.
int32_t sqlubCompressPiece(SQLU_BUFMAN_CB* bm, const uint8_t* source, uint32_t length, uint32_t start, uint32_t unit,
                           uint32_t pageSize);
// log2 of a page size (16 for 65536-byte pages); 0 for a size that is not
// a power of two.
uint32_t sqlubPageExponent(uint32_t pageSize);
