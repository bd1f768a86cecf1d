// The media controllers' routines (sqlumcom: the writer, the device layer,
// the vendor interface and the buffer hand-off; sqlumcrst: the reader),
// all on one control block (sqlumciblkh.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "sqlumciblkh.h"

// ------------------------------------------------------------ numbers
inline constexpr uint32_t SQLUM_COMPONENT = 21;
inline constexpr uint32_t SQLUM_FN_COMMON = 1200;   // sqlumcom
inline constexpr uint32_t SQLUM_FN_DEVICES = 1201;
inline constexpr uint32_t SQLUM_FN_VENDOR = 1202;
inline constexpr uint32_t SQLUM_FN_HANDOFF = 1203;
inline constexpr uint32_t SQLUM_FN_READER = 1204;   // sqlumcrst
// The vendor entry points' function ids (their probe names are the entry
// points' names).
inline constexpr uint32_t SQLUM_FN_SQLUVINT = 1221;
inline constexpr uint32_t SQLUM_FN_SQLUVGET = 1222;
inline constexpr uint32_t SQLUM_FN_SQLUVPUT = 1223;
inline constexpr uint32_t SQLUM_FN_SQLUVEND = 1224;
inline constexpr uint32_t SQLUM_FN_SQLUVDEL = 1225;

// Engine codes of the media layer.
inline constexpr int32_t SQLUM_END_OF_DISKETTE = 95;
inline constexpr int32_t SQLUM_NO_FILE_LEFT = 96;
inline constexpr int32_t SQLUM_END_OF_TAPE = 97;
inline constexpr int32_t SQLUM_END_OF_FILE = 98;
inline constexpr int32_t SQLUM_UNKNOWN_END = -98;
inline constexpr int32_t SQLUM_DISK_FULL = 2059;
inline constexpr int32_t SQLUM_NO_MEMORY = -2009;
inline constexpr int32_t SQLUM_IO_ERROR = -2025;
inline constexpr int32_t SQLUM_BAD_DEVICE = -2036;
inline constexpr int32_t SQLUM_INTERNAL = -2038;
inline constexpr int32_t SQLUM_QUEUE_ERROR = -2044;
inline constexpr int32_t SQLUM_SEQ_MISMATCH = -2054;
inline constexpr int32_t SQLUM_ACCESS_DENIED = -2061;
inline constexpr int32_t SQLUM_DEVICE_ERROR = -2062;
inline constexpr int32_t SQLUM_NO_MEDIA_HEADER = -2068;
inline constexpr int32_t SQLUM_LIB_NOT_LOADED = -2071;
inline constexpr int32_t SQLUM_LIB_NO_ENTRY = -2072;
inline constexpr int32_t SQLUM_VENDOR_FAILED = -2079;
inline constexpr int32_t SQLUM_SEQ_DONE_ALREADY = 2536;
inline constexpr int32_t SQLUM_BAD_HEADER = -2570;
inline constexpr int32_t SQLUM_OBJECT_ENDED = 4;   // vendor: no more data in this object
inline constexpr int32_t SQLUM_OBJECT_LAST = 2;    // vendor: the object's last data

// The device classes of the INITIATE.
inline bool sqlumIsVendorClass(char c) { return c == 'A' || c == 'X' || c == 'O'; }
inline bool sqlumIsLocalClass(char c) { return c == 'L' || c == 'S' || c == 'C' || c == 'Q'; }
// "KWF", "XBSA", "VENDOR" or "".
const char* sqlumVendorKindName(char deviceClass);

// ------------------------------------------------- condition reporting
// Each formats its text into the block's message text first. Tokens are
// texts joined by 0xFF (null: none).
int32_t sqlumReportWarning(sqlumciblkh* b, uint32_t probe, int32_t code, const char* tokens, const char* format, ...)
    __attribute__((format(printf, 5, 6)));
int32_t sqlumReportError(sqlumciblkh* b, uint32_t probe, int32_t code, const char* tokens, const char* format, ...)
    __attribute__((format(printf, 5, 6)));
void sqlumLogError(sqlumciblkh* b, uint32_t probe, const void* data, size_t length, const char* format, ...)
    __attribute__((format(printf, 5, 6)));
void sqlumTraceCondition(sqlumciblkh* b, uint32_t probe, const char* format, ...) __attribute__((format(printf, 3, 4)));
// Every field of groups 1 to 9 to the trace, one labelled line each (the
// vendor options text stays out). Also the text into `out` when given.
void sqlumDumpMCib(const sqlumciblkh* b, char* out = nullptr, size_t size = 0);
// The token forms: "<text>\xFF<reason>" with the text cut so the whole fits
// 68 characters; "<reason>\xFF<text>"; a text cut to `limit` characters.
void sqlumTokenTextReason(char* out, const char* text, int32_t reason);
void sqlumTokenReasonText(char* out, int32_t reason, const char* text);
void sqlumTokenText(char* out, const char* text, size_t limit = 69);
inline constexpr size_t SQLUM_TOKENS_SIZE = 80;

// ---------------------------------------------------- vendor interface
int32_t sqlumInitVendorDevice(sqlumciblkh* b);
int32_t sqlumVendorWrite(sqlumciblkh* b, void* handle, void* buffer, uint32_t* length);
int32_t sqlumVendorRead(sqlumciblkh* b, void* handle, void* buffer, uint32_t* length);
int32_t sqlumVendorEnd(sqlumciblkh* b, void* handle, SQLU_VENDOR_INIT_OUT* out, int32_t action);
int32_t sqlumVendorClaimSeq(sqlumciblkh* b, const SQLU_VENDOR_INIT_OUT* out);
int32_t sqlumVendorError(const SQLU_VENDOR_RETURN* rc, sqlumciblkh* b, int32_t result, uint32_t function);
// Builds the information record and init input (action 'W' or 'R').
int32_t sqlumBuildVendorInfo(sqlumciblkh* b);
// Frees the init input and information record, and unloads the library
// when loaded.
void sqlumUnloadVendor(sqlumciblkh* b);
// The guarded callers: the entry point's result, or 30 after a signal or a
// failure of the guard.
int sqlumCallSqluvint(sqluvint_fn fn, SQLU_VENDOR_INIT_IN* in, SQLU_VENDOR_INIT_OUT* out, SQLU_VENDOR_RETURN* rc);
int sqlumCallSqluvget(sqluvget_fn fn, void* handle, SQLU_VENDOR_DATA* data, SQLU_VENDOR_RETURN* rc);
int sqlumCallSqluvput(sqluvput_fn fn, void* handle, SQLU_VENDOR_DATA* data, SQLU_VENDOR_RETURN* rc);
int sqlumCallSqluvend(sqluvend_fn fn, int32_t action, void* handle, SQLU_VENDOR_INIT_OUT* out, SQLU_VENDOR_RETURN* rc);
int sqlumCallSqluvdel(sqluvdel_fn fn, SQLU_VENDOR_INIT_IN* in, SQLU_VENDOR_DEL_IN* del, SQLU_VENDOR_RETURN* rc);
// True (once) when this thread's last guarded call ended in a signal.
bool sqlumVendorCallInterrupted();
// The folder and the file to load a vendor library from, by class: 0, or
// -2071 with reason 2 for an 'O' name that may not be loaded.
int32_t sqlumVendorLibraryPlace(char deviceClass, const char* name, char* folder, size_t folderSize, char* file,
                                size_t fileSize);

// ---------------------------------------------------------- devices
int32_t sqlumGetDeviceType(sqlumciblkh* b);
int32_t sqlumOpenDevice(sqlumciblkh* b, uint32_t openOptions, uint32_t tapeOptions);
int32_t sqlumPrepareBackupFile(sqlumciblkh* b);
int32_t sqlumOpenNextRestoreFile(sqlumciblkh* b, uint32_t openOptions);
int32_t sqlumClaimNextSeq(sqlumciblkh* b);
int32_t sqlumReadLocal(sqlumciblkh* b, void* buffer, uint32_t* length);
int32_t sqlumWriteLocal(sqlumciblkh* b, const void* buffer, uint32_t* length);
int32_t sqlumCloseLocalDevice(sqlumciblkh* b);
int32_t sqlumWriteDevice(sqlumciblkh* b, const void* buffer, uint32_t* length, int header);
int32_t sqlumMediaController(sqlumciblkh* b, void* buffer, uint32_t* length);
int32_t sqlumCheckReadTail(sqlumciblkh* b, const void* buffer, uint32_t* length);
int32_t sqlumCheckMediaSeq(sqlumciblkh* b);
void sqlumMarkSeqDone(sqlumciblkh* b);
// Makes a written disk file durable (its data and its folder entry).
int32_t sqlumSyncLocalFile(sqlumciblkh* b);

// --------------------------------------------------- the writer
void sqlumMCMain(void* start, uint32_t size);
// A writer on the calling thread: its block made from `start`, the views
// of its buffers set, its queues opened, the state machine run to its end.
void sqlumMCRunWriter(const sqlumMCStart* start, const sqlumBufferViews* views);
void sqlumMCStateMachine(sqlumciblkh* b);
int32_t sqlumOpenQueues(sqlumciblkh* b);
int32_t sqlumWriteBuffer(sqlumciblkh* b);
// The block's set-up from the start record (writer 1 or 0); null when no
// block could be had.
sqlumciblkh* sqlumNewMCib(const sqlumMCStart* start, int32_t writer);
// The start of a writer's or a reader's EDU: its start record read, its
// creator told that it runs, its block made; null when there is no start
// record, or when no block could be had (a diagnostic entry at `probe` of
// `function`, the creator told that the EDU ended).
sqlumciblkh* sqlumStartEdu(void* start, uint32_t size, int32_t writer, uint32_t function, uint32_t probe);
void sqlumFreeMCib(sqlumciblkh* b);

// ------------------------------------------------------ buffer hand-off
int32_t sqlumGetBufferAddress(sqlumciblkh* b, SQLU_XFER_BUFFER** out, SQLO_QUE_DESC* queue);
int32_t sqlumPutBuffer(sqlumciblkh* b, SQLU_XFER_BUFFER* buffer, SQLO_QUE_DESC* queue);
// The transfer buffer behind the address a buffer message carries (the
// block's views, else the address itself); null, with the error reported,
// for an address the views do not know.
SQLU_XFER_BUFFER* sqlumBufferView(sqlumciblkh* b, void* address);
void sqlumNextFullQueue(sqlumciblkh* b);
int32_t sqlumPutHeaderOnly(sqlumciblkh* b, SQLU_XFER_BUFFER* buffer, SQLO_QUE_DESC* returnQueue, int32_t* done);
void sqlumSelectFullQueueNames(sqlumciblkh* b, const sqlumMCParms* parms, int32_t writer);

// ------------------------------------------------------- the reader
void sqlumMRMain(void* start, uint32_t size);
void sqlumMRStateMachine(sqlumciblkh* b);
int32_t sqlumMRInitiate(sqlumciblkh* b);
int32_t sqlumMRStartMedia(sqlumciblkh* b);
int32_t sqlumMRSendMediaHeader(sqlumciblkh* b);
int32_t sqlumMRReadMediaHeader(sqlumciblkh* b);
int32_t sqlumMRHeaderTokens(sqlumciblkh* b, int32_t code, const char* device, const char* second, size_t length,
                            char* tokens);
int32_t sqlumMRBufferStep(sqlumciblkh* b);
int32_t sqlumMRFillBuffer(sqlumciblkh* b);
int32_t sqlumMRHandOn(sqlumciblkh* b);
int32_t sqlumMREnd(sqlumciblkh* b);
int32_t sqlumMRClose(sqlumciblkh* b, int32_t vendorAction);
int32_t sqlumMRNewDevice(sqlumciblkh* b);
int32_t sqlumMRWaitRemoteInit(sqlumciblkh* b);
void sqlumAlignBuffer(SQLU_XFER_BUFFER* buffer);
// The transfer-size rule: the size a reader uses for an image of size
// `image` given the default `given` (both non-zero).
uint32_t sqlumChooseTransferSize(uint32_t given, uint32_t image);
