// Trace and logs of the engine's operating-system layer (libkvtsys.so): the
// trace flag words and records, the diagnostic log and the administration
// log of the instance.
//
// Trace: g_sqltCompTraceFlags holds one 32-bit flag word per component
// (indexed by the word number the component's code names). A caller tests
// its word before it calls a record function (the SQLT_TRACE_* macros do),
// so that a trace call site costs one load and one test while tracing is
// off. The words are set when the library loads from KVT_TRACE
// ("<word>:<mask>,...", decimal or 0x hex) and by sqltSetTraceFlags. A
// record is one line of the process's trace file "kvttrace.<pid>.trc" in
// the diagnostic folder (mode 0600): time, thread, the function id in hex
// (component in the high 16 bits, function in the low), its probe name,
// the record kind, the probe (data point) number and the data in hex, at
// most SQLT_MAX_TRACE_DATA bytes of each item with its full length.
//
// Diagnostic log "kvtdiag.log" in the diagnostic folder (mode 0640): each
// entry is one header line "<local time with microseconds> PID:<pid>
// TID:<thread> INSTANCE:<name or -> NODE:<the thread's node, 3 digits> COMPONENT:<n>
// FUNCTION:<n> PROBE:<n> LEVEL:<level> <Severe|Error|Warning|Info>"
// followed by its body, every body line indented by two blanks, and one
// empty line. Entries above the diagnostic level (sqltSetDiagLevel,
// KVT_DIAGLEVEL at load, default 3) are dropped. Texts, tokens and dumps are
// bounded: a text at SQLT_MAX_LOG_TEXT bytes, a dump at SQLT_MAX_LOG_DUMP
// bytes with its full length stated; cuts keep whole UTF-8 characters.
//
// The diagnostic folder is the one set by sqltSetDiagPath, else
// $KVT_DIAGPATH, else the instance's log/ folder
// ($KVT_INSTROOT/$KVTINSTANCE/log). Without any of them entries and records
// go to standard error, never to a shared temporary folder.
//
// Every entry and record is built whole and written with one write on a
// descriptor opened O_APPEND|O_NOFOLLOW, so entries of threads and processes
// never interleave. A log that cannot be written never fails or blocks the
// caller: the lost entries are counted and reported once on standard error
// when the process ends. The log functions answer 0.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// The number of flag words in g_sqltCompTraceFlags.
#define SQLT_COMP_TRACE_WORDS 256
// The flag bits of a word.
#define SQLT_TRACE_ENTRY 0x01u
#define SQLT_TRACE_EXIT 0x02u
#define SQLT_TRACE_DATA 0x04u
#define SQLT_TRACE_ERROR 0x08u
#define SQLT_TRACE_ALL 0x80u
// The largest number of bytes of one traced item that a record shows.
#define SQLT_MAX_TRACE_DATA 4096
// The largest text (message, title, label) of a diagnostic entry in bytes.
#define SQLT_MAX_LOG_TEXT 4096
// The largest dump or data item of a diagnostic entry in bytes.
#define SQLT_MAX_LOG_DUMP 8192

// The diagnostic levels of an entry.
#define SQLT_LEVEL_SEVERE 1
#define SQLT_LEVEL_ERROR 2
#define SQLT_LEVEL_WARNING 3
#define SQLT_LEVEL_INFO 4

extern uint32_t g_sqltCompTraceFlags[SQLT_COMP_TRACE_WORDS];

// The gates that callers test before they call a record function: entry,
// exit and data when their bit or the all bit is set, errors on their own
// bit only. The word is read atomically (a plain load on this machine), so
// that a word may change while threads trace.
#define SQLT_TRACE_WORD(word) __atomic_load_n(&g_sqltCompTraceFlags[word], __ATOMIC_RELAXED)
#define SQLT_WANTS_ENTRY(word) ((SQLT_TRACE_WORD(word) & (SQLT_TRACE_ENTRY | SQLT_TRACE_ALL)) != 0)
#define SQLT_WANTS_EXIT(word) ((SQLT_TRACE_WORD(word) & (SQLT_TRACE_EXIT | SQLT_TRACE_ALL)) != 0)
#define SQLT_WANTS_DATA(word) ((SQLT_TRACE_WORD(word) & (SQLT_TRACE_DATA | SQLT_TRACE_ALL)) != 0)
#define SQLT_WANTS_ERROR(word) ((SQLT_TRACE_WORD(word) & SQLT_TRACE_ERROR) != 0)

// Sets flag word `word` to `mask` (for tests and the process that starts
// tracing); a word outside the array is ignored.
void sqltSetTraceFlags(int word, uint32_t mask);

// Trace records under a function id (component in the high 16 bits).
void sqltEntry(uint32_t id);
void sqltExit(uint32_t id, int64_t result);
void sqltData(uint32_t id, uint32_t probe, size_t length, const void* data);
void sqltData2(uint32_t id, uint32_t probe, size_t length1, const void* data1, size_t length2,
               const void* data2);
void sqltData3(uint32_t id, uint32_t probe, size_t length1, const void* data1, size_t length2,
               const void* data2, size_t length3, const void* data3);
void sqltError(uint32_t id, uint32_t probe, size_t length, const void* data);

// One name of a library's table of probe names.
struct sqlt_identifier {
    uint32_t id;       // the function id
    const char* name;  // its probe name, at most 8 characters
};

// Registers a library's table of probe names (a library does it when it
// loads); the table must live as long as the process. A later table wins
// for an id named twice.
void sqltRegisterIdentifiers(const struct sqlt_identifier* table, size_t count);

// The 8-character probe name of a function id into name (9 bytes, blank
// padded and terminated): its registered name, else the id's eight hex
// digits.
void sqltGetIdentiferStrings(uint32_t id, char* name);

// The size of the buffer that sqltGetDiagPath fills.
#define SQLT_DIAG_PATH_SIZE 256

// The diagnostic folder into buffer (SQLT_DIAG_PATH_SIZE bytes), terminated;
// empty when entries go to standard error. `kind` is 1 (the folder). Answers
// 0; -1 for no buffer; -2, with an empty buffer, for a folder too long for
// it (a cut path would name another folder).
int sqltGetDiagPath(char* buffer, int kind);
// Sets the diagnostic folder of the process (the process that runs an
// instance sets its own at start); an empty folder sends entries to
// standard error; null goes back to $KVT_DIAGPATH or the instance's log/
// folder, read anew.
void sqltSetDiagPath(const char* folder);
// Sets the diagnostic level: entries of a higher level are dropped.
void sqltSetDiagLevel(int level);
// The number of entries and records lost because a log could not be
// written, since the process started.
uint64_t sqltLostLogEntries(void);

// A text entry; when data is not null, its length bytes follow as a dump.
int sqlt_logerr_str(uint32_t component, uint32_t function, uint32_t probe, const char* text,
                    const void* data, size_t length, int level);
// Message `message` of "kvtsql.mo" with the inserts of `tokens`: each token
// ends with 0xFF, and one more 0xFF follows the last (null: none). The sixth
// argument is unused and 0.
int sqlt_logerr(uint32_t component, uint32_t function, uint32_t probe, int message, const char* tokens,
                int reserved, int level);
// A labelled data item.
int sqlt_logerr_data(const char* label, const void* data, size_t length, int level);
// A reason code with its constant's name, meaning and SQL code. The last
// argument is unused and 0.
int sqlt_logerr_zrc(uint32_t component, uint32_t function, uint32_t probe, int32_t code, int level,
                    int reserved);
// A title and a text ("ProfileName" and the name).
int sqlt_logerr_string(uint32_t component, uint32_t function, uint32_t probe, const char* title,
                       const char* text, int level);
// A titled dump of length bytes.
int sqlt_logerr_dump(uint32_t component, uint32_t function, uint32_t probe, const char* title,
                     const void* data, size_t length, int level);
// A text with the system's error number and its text.
int sqlt_system_error(uint32_t component, uint32_t function, uint32_t probe, int system_error,
                      const char* text, int level);

// One line in the administration log "admin.log" of the diagnostic folder:
// the time, the level, component and function, and message `message` of
// "kvtsql.mo" with the inserts of `tokens` (as sqlt_logerr).
int sqlt_logadmin(uint32_t component, uint32_t function, int message, const char* tokens, int level);

#ifdef __cplusplus
}  // extern "C"
#endif
