// The application's remote file services (libkvteng.so): a utility that
// runs for a client reads files that lie on the client's machine through
// the application's channel, inside the client's running request. The
// client serves only the files its own request names, read-only.
#pragma once

#include <stdint.h>

#include "sqlca.h"

#ifdef __cplusplus
extern "C" {
#endif

#define SQLE_CLIENT_FILE_EOF ((int32_t)0x800500E7)  // a read at the end of the file
#define SQLE_CLIENT_FILE_READ_MAX 32768u           // the most one read asks for
#define SQLE_CLIENT_FILE_NAME_MAX 1024u

// Opens the client's file `name` for the calling thread's agent: `mode` and
// `flags` are kept as the caller passes them (2, 916: read a load input);
// `handle` gets the client's handle, `bufferSize` and `buffer` the transfer
// buffer the reads fill (owned by the services until the close), `lobInfo`
// (may be null) zeroes. 0, or a reason code with the sqlca set (-2036 when
// the client cannot open the file; -30081 when there is no client channel).
int sqle_kvtra_as_open_file(const char* name, int32_t mode, int32_t flags, uint32_t* handle, void* lobInfo,
                            uint32_t* bufferSize, void** buffer, struct sqlca* ca);
// Reads at most `size` (capped at SQLE_CLIENT_FILE_READ_MAX) bytes of the
// open file into the open's transfer buffer: 0 with `count` bytes,
// SQLE_CLIENT_FILE_EOF at the end (count 0), or a reason code.
int sqle_kvtra_as_read_file(uint32_t handle, uint32_t size, uint32_t* count, struct sqlca* ca);
// Closes the file and frees its transfer buffer: 0 or a reason code.
int sqle_kvtra_as_close_file(uint32_t handle, struct sqlca* ca);

#ifdef __cplusplus
}
#endif
