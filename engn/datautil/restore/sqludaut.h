// The automatic incremental restore: the controller that every restore
// request passes through (sqludautController), its context between the
// calls of one run, the chain of images with the backup matrix worked out
// from the ".BRI" and the recovery history, and the run's trace file.
#pragma once

#include <cstdint>
#include <cstdio>

#include "sqlca.h"
#include "sqluint.h"

struct SQLU_BAPP_CB;
struct sqlu_media_list;
struct sqlu_tablespace_bkrst_list;
struct sqlu_tablespace_entry;

inline constexpr uint32_t SQLUD_FN_AUTO = 2390;    // the controller
inline constexpr uint32_t SQLUD_FN_CHAIN = 2391;   // chain and matrix
inline constexpr uint32_t SQLUD_FN_ENTRY = 2392;   // the route-ins

inline constexpr int32_t SQLUD_SQLCODE_NO_CONNECTION = -1024;
inline constexpr int32_t SQLUD_SQLCODE_ACTION = -2008;
inline constexpr int32_t SQLUD_SQLCODE_MEMORY = -2009;
inline constexpr int32_t SQLUD_SQLCODE_BRI = -2024;
inline constexpr int32_t SQLUD_SQLCODE_MEDIA = -2056;
inline constexpr int32_t SQLUD_SQLCODE_NOT_FOUND = -2542;
inline constexpr int32_t SQLUD_SQLCODE_CHAIN = -2571;
inline constexpr uint32_t SQLUD_TRACE_FAILED = 0x870F0011u;

// Media entries as the controller copies them.
inline constexpr uint32_t SQLUD_LOCAL_ENTRY = 220;    // reserved 4, path 216
inline constexpr uint32_t SQLUD_VENDOR_ENTRY = 520;   // reserved 4, name 260, object 256
inline constexpr uint32_t SQLUD_TS_ENTRY = 24;        // reserved 4, name 20
inline constexpr uint32_t SQLUD_TS_NAME = 20;

extern "C" uint32_t sqludautController(uint32_t action, bool automatic, char* timestamp, char* agentId,
                                       uint32_t parallelism, void* passThrough, int32_t* status,
                                       int32_t* restoreFlags, SQLU_BAPP_CB* request,
                                       sqlu_tablespace_bkrst_list* tablespaces, sqlu_media_list* media,
                                       bool translate, sqlca* ca);

// ------------------------------------------------------- chain and matrix

// A table space of the ".BRI".
struct SQLUD_AUT_TBSP {
    char name[SQLUD_TS_NAME] = {};
    uint32_t fullBackupId = 0;
    uint16_t poolId = 0;
};

// One selected history entry.
struct SQLUD_AUT_HIST {
    uint32_t scanIndex = 0;
    char timestamp[15] = {};
    char restoredImage[15] = {};
    char location[256] = {};
    uint32_t locatedSessions = 0;
    uint8_t firstSession = 0;
    char operation = 0, object = 0, operationType = 0, deviceType = 0, mediaType = 0;
    uint32_t tablespaceCount = 0;
    char (*tablespaces)[19] = nullptr;   // the history's 19-byte names
};

struct SQLUD_AUT_HISTLIST {
    uint32_t count = 0;
    uint32_t capacity = 0;
    uint32_t target = 0;
    SQLUD_AUT_HIST* records = nullptr;
};

// One backup image of the chain.
struct SQLUD_AUT_SLOT {
    char timestamp[15] = {};
    char mediaType = 0;
    uint32_t mediaCount = 0;
    uint8_t* media = nullptr;          // entries in the layout of the media type
    uint32_t imageTablespaces = 0;     // what the history lists for the image
    uint32_t toRestore = 0;
    sqlu_tablespace_bkrst_list* list = nullptr;
};

struct SQLUD_AUT_CHAIN {
    char current[15] = {};
    uint32_t next = 0;
    uint32_t length = 0;
    uint32_t restored = 0;
    SQLUD_AUT_SLOT* slots = nullptr;
    char mediaType = 0;
    uint32_t mediaCount = 0;
    uint8_t* media = nullptr;          // the caller's media entries, copied
};

// What the run keeps between calls (the thread's static data holds it).
struct SQLUD_AUT_CONTEXT {
    uint8_t automatic = 0;
    const void* application = nullptr; // the application whose run it is
    SQLUD_AUT_CHAIN chain;
    SQLU_BAPP_CB* request = nullptr;   // the first call's block, copied
    char target[15] = {};
    uint32_t parallelism = 0;
    bool translate = false;
    int32_t action = 0;                // the copied caller action for the later images
    FILE* trace = nullptr;
    // The chain's work memory, freed once the chain is built.
    SQLUD_AUT_TBSP* tablespaces = nullptr;
    uint32_t tablespaceCount = 0;
    SQLUD_AUT_HISTLIST history;
    char* matrix = nullptr;
};

struct sqle_agent_privatecb;

// ------------------------------------------------------- the controller's steps

// -2009 "Insufficient memory.\n" into the error record.
void sqludAutNoMemory(uint32_t probe, SQLU_ERR_REC& err);
// -2056 for a media type the run cannot read.
void sqludAutUnknownMedia(char type, const char* where, const char* timestamp, SQLU_ERR_REC& err);
// A ".BRI" of the database present: -2024 with its advice (also into err).
int32_t sqludAutCheckBRI(const char* dbPath, SQLU_ERR_REC& err);
// The chain after the initial restore: the ".BRI" table spaces, the
// history scan, the slots, the matrix and each slot's list; 0 or the code.
int32_t sqludAutMakeChain(SQLUD_AUT_CONTEXT* c, const sqle_agent_privatecb* engine, SQLU_ERR_REC& err);
// Frees the chain's work memory (table spaces, history list, matrix).
void sqludAutFreeWork(SQLUD_AUT_CONTEXT* c);
// Frees the chain's slots (the target slot's media are the chain's own copy).
void sqludAutFreeChain(SQLUD_AUT_CHAIN& chain);
// Frees the context with its chain (the trace is closed by the caller).
void sqludAutFree(SQLUD_AUT_CONTEXT* c);

// ------------------------------------------------------- the trace file

// Opens <instance>/autodump/<node>/<alias>.log: "w" with the trace header on
// the run's first call, "a" and a blank line later; a failure is logged and
// the run goes on without a trace.
void sqludAutOpenTrace(SQLUD_AUT_CONTEXT* c, bool first, const sqle_agent_privatecb* engine);
void sqludAutTraceTablespaces(SQLUD_AUT_CONTEXT* c);
void sqludAutTraceMatrix(SQLUD_AUT_CONTEXT* c);
void sqludAutTraceImage(SQLUD_AUT_CONTEXT* c, uint32_t index, const char* timestamp, const sqlu_media_list* media,
                        const sqlu_tablespace_bkrst_list* tablespaces);
// Writes the final sqlcode unless the run waits (status 4), and closes.
void sqludAutCloseTrace(FILE* trace, int32_t status, int32_t sqlcode);
