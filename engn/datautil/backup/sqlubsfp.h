// The special sections of a backup image (sqlubsfp): the database's own
// files and control records that a restore needs before and after the
// table-space data, each written by the first buffer manipulator as one
// object through the slot operations of sqlubbuf. Every writer answers 0
// or the sqlcode it reported to the agent; files, handles and blocks it
// opened are released on every path.
#pragma once

#include <cstdint>

#include "sqlubufman.h"

inline constexpr uint32_t SQLUB_FN_SECTIONS = 1315;  // sqlubsfp
inline constexpr int32_t SQLUB_SECTION_FAILED = -2048;  // tokens: the object, reason 2 open, 3 close, 4 read, 5 size
inline constexpr uint32_t SQLUB_TRANSFER_SMALL = 69632;  // below it the pool table goes in 16384-byte units
inline constexpr uint32_t SQLUB_SECTION_TO_DELETE = 4;   // an empty file object deletes its file on restore
inline constexpr uint32_t SQLUB_SECTION_NO_EMPTY = 0x1000;  // an empty or missing file writes no object
inline constexpr int32_t SQLUB_END_POINT_WARNING_CODE = int32_t(0x85100086);

int32_t sqlubWriteStartMarker(SQLU_BUFMAN_CB* bm);
int32_t sqlubWriteComprLib(SQLU_BUFMAN_CB* bm);
int32_t sqlubWriteComprUserData(SQLU_BUFMAN_CB* bm);
int32_t sqlubWritePoolList(SQLU_BUFMAN_CB* bm);
int32_t sqlubWriteHistoryFile(SQLU_BUFMAN_CB* bm);
int32_t sqlubWritePoolTable(SQLU_BUFMAN_CB* bm);
int32_t sqlubWriteDbConfig(SQLU_BUFMAN_CB* bm);
int32_t sqlubWriteBufferPoolFile(SQLU_BUFMAN_CB* bm);
int32_t sqlubWriteMirrorLogHeader(SQLU_BUFMAN_CB* bm);
int32_t sqlubWriteDatalinkCfg(SQLU_BUFMAN_CB* bm);
// A file of the database folder as a type-22 object with its section flags.
int32_t sqlubWriteDbFile(SQLU_BUFMAN_CB* bm, const char* name, uint32_t flags);
int32_t sqlubWriteEndOfInitialData(SQLU_BUFMAN_CB* bm);
// The end point of the backup: 0, the end record's warning code
// (SQLUB_END_POINT_WARNING_CODE), or the reported sqlcode.
int32_t sqlubSetEndOfBackupPoint(SQLU_BUFMAN_CB* bm);
int32_t sqlubWriteEndLogRecord(SQLU_BUFMAN_CB* bm, uint64_t* value);
int32_t sqlubWriteLogFileHeader(SQLU_BUFMAN_CB* bm);
int32_t sqlubWriteDatalinkFiles(SQLU_BUFMAN_CB* bm);
int32_t sqlubWriteTail(SQLU_BUFMAN_CB* bm);

// The pool table's unit for a transfer size: 16384 bytes below 69632, else 65536.
uint32_t sqlubPoolTableUnit(uint32_t transferSize);
// Raises `stored` to at least `value` by compare-and-exchange, never
// lowering it; answers the larger of the two.
uint64_t sqlubRaiseTime(uint64_t* stored, uint64_t value);
