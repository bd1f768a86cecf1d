// The compression library of a backup or restore, as each buffer
// manipulator uses it: the library chosen and loaded, its entry points
// resolved, the two information records filled, a context opened and
// closed, and the eight entry points called only through their guards.
//
// A signal inside the library may have damaged the thread's memory: the
// call fails (30), and from then on no library is loaded again in this
// process (-2071 reason 2 with a diagnostic entry).
#pragma once

#include <cstdint>

#include "sqlubufman.h"
#include "sqlucompr.h"

// The function numbers of this area's diagnostic entries.
inline constexpr uint32_t SQLUB_FN_COMPR_CALL = 1300;   // the guarded calls
inline constexpr uint32_t SQLUB_FN_COMPR_SETUP = 1301;  // sqlubComprSetup and the context
inline constexpr uint32_t SQLUB_FN_COMPR_INFO = 1302;   // sqlubComprInfo
inline constexpr uint32_t SQLUB_FN_COMPR_LOAD = 1303;   // sqlubComprLoad
inline constexpr uint32_t SQLUB_FN_COMPR_TERM = 1304;   // sqlubComprTerm

// Codes of this area.
inline constexpr int32_t SQLUB_COMPR_LOAD_FAILED = -2071;     // tokens: the path, reason 1 missing / 2 not loadable
inline constexpr int32_t SQLUB_COMPR_NO_ENTRY = -2072;        // tokens: the path, reason 2 (none: an empty name)
inline constexpr int32_t SQLUB_COMPR_NO_RESTORE_ENTRY = -2427;  // tokens: the path and the entry point
inline constexpr int32_t SQLUB_COMPR_INIT_FAILED = -2062;     // tokens: the file name, reason 1
inline constexpr int32_t SQLUB_COMPR_CALL_FAILED = -2079;     // tokens: the file name and 1 or the result
inline constexpr int32_t SQLUB_COMPR_WRONG_PLATFORM = -2570;
inline constexpr int32_t SQLUB_COMPR_NO_STORED_LIBRARY = -2577;
inline constexpr int32_t SQLUB_NO_INSTALL_PATH = -902;
inline constexpr int32_t SQLUB_OPTIONS_FILE_OPEN = -2036;     // token: the file name
inline constexpr int32_t SQLUB_OPTIONS_FILE_IO = -2048;       // tokens: the file name, reason 4
inline constexpr int32_t SQLUB_NO_MEMORY = -2009;
// The library the installation ships, under its bin folder.
inline constexpr const char* SQLUB_DEFAULT_COMPR_LIBRARY = "kvtcompr.dll";
// The longest options file name, and the largest options file read.
inline constexpr uint32_t SQLUB_OPTIONS_NAME_MAX = 255;
inline constexpr uint32_t SQLUB_OPTIONS_FILE_MAX = 1u << 20;

// The guarded calls: the entry point's slot value first, then its
// arguments; the library's result, or SQLUV_CALL_INTERRUPTED when the call
// did not complete ("Signal encountered in <entry>\n" or "Unexpected OSS
// error\n" in the diagnostic log).
int sqlubInitCompression(void* entry, COMPR_KVTINFO* info, COMPR_PIINFO* piInfo, COMPR_HANDLE* handle);
int sqlubGetSavedBlock(void* entry, COMPR_HANDLE handle, uint32_t length, void* block);
int sqlubCompress(void* entry, COMPR_HANDLE handle, const char* source, uint32_t sourceLength, uint32_t pageP2,
                  char* target, uint32_t targetLength, uint32_t* consumed, uint32_t* produced, uint32_t* checksum);
uint32_t sqlubGetMaxCompressedSize(void* entry, COMPR_HANDLE handle, uint32_t sourceLength);
int sqlubTermCompression(void* entry, COMPR_HANDLE handle);
int sqlubInitDecompression(void* entry, COMPR_KVTINFO* info, COMPR_HANDLE* handle);
int sqlubDecompress(void* entry, COMPR_HANDLE handle, const char* source, uint32_t sourceLength, char* target,
                    uint32_t targetLength, uint32_t* produced, uint32_t* checksum);
int sqlubTermDecompression(void* entry, COMPR_HANDLE handle);

// True once a guarded call of this process ended in a signal.
bool sqlubComprPoisoned();
// Tests only: forgets that a signal was met.
void sqlubComprResetPoison();

// When the request compresses (backup or restore): chooses the library,
// fills the records, loads and resolves it, opens the context and takes
// the work buffer. 0, or the sqlcode recorded in the block's error record
// and reported to the agent.
int32_t sqlubComprSetup(SQLU_BUFMAN_CB* bm);
// Fills COMPR_KVTINFO (once per operation, under the agent's latch) and
// reads an "@file" options text into the agent's copy.
int32_t sqlubComprInfo(SQLU_BUFMAN_CB* bm);
// Loads the chosen library and resolves the entry points the action needs.
int32_t sqlubComprLoad(SQLU_BUFMAN_CB* bm);
// The buffer manipulator's end: the context closed (failures logged), then
// the module unloaded.
void sqlubComprTerm(SQLU_BUFMAN_CB* bm);
