// The engine's state as a wrapper sees it (Wrapper_Utilities), the version
// splitter, the fenced application control block, and the connection of
// the calling agent to a server (sqlqgConnect).
#pragma once

#include <cstdint>

#include "kvtexport.h"
#include "sqlca.h"

class Remote_Connection;

// The engine's release unless the engine (the harness) sets another.
inline constexpr int32_t SQLQG_KVT_RELEASE = 8010500;
// Bit of get_app_cb_status: cursors stay open across commits.
inline constexpr uint32_t SQLQG_APP_CURSOR_HOLD = 0x4;

class KVT_EXPORT Wrapper_Utilities {
public:
    static int32_t get_kvt_release();
    static int get_isolation();            // 0 to 3
    static uint16_t get_codepage();        // the application's
    static uint16_t get_sb_DB_codepage();  // the database's single-byte code page
    static uint16_t get_db_DB_codepage();  // the database's double-byte code page
    static uint32_t get_app_cb_status();
    static int32_t get_rqrioblk();         // the client I/O block in bytes
    // Change the case of `length` bytes of `text` in place in `codepage`,
    // keeping the length: a character whose other case has another length
    // stays. 0, or -901 for a null text or an unknown code page.
    static int convert_to_upper(char* text, int length, uint16_t codepage);
    static int convert_to_lower(char* text, int length, uint16_t codepage);
    // The next token of `text` (null: continue the text of `context`)
    // between the delimiter characters, terminated in place, or null when
    // none is left. Keeps its place in *context only.
    static char* string_to_tokens(char* text, const char* delimiters, char** context);
    // Raises the error through sqlqgError: routine, SQL code, the token
    // count, then a length and a text per token. Answers the SQL code.
    static int report_error(const char* routine, int32_t sqlcode, int count, ...);
};

// The three parts of a version text split at '.' into 8-byte buffers
// (missing parts empty): 0, or -1 for a null or empty text, a part of more
// than 7 characters or a fourth part (the buffers are then empty).
KVT_EXPORT int deconstruct_version(const char* version, char* part1, char* part2, char* part3);

// The fenced application control block of the calling agent.
struct sqlqg_fmp_app_cb {
    uint16_t codepage_area[4];  // the application's code page, for sqlnlsBlankPad
    struct sqlca* sqlca;        // where a wrapper leaves a remote SQLCA's first word; may be null
};
KVT_EXPORT sqlqg_fmp_app_cb* sqlqg_get_vxfmp_app_cb();

// The calling agent's connection to the server `server` (one per server and
// thread): the first call has the server create one for the agent's user
// mapping and connects it; later calls answer the same object until the
// unit of work or the server ends. 0, -901 for an unknown server, or the
// wrapper's code (nothing is kept then).
KVT_EXPORT int sqlqgConnect(const char* server, Remote_Connection** connection);
