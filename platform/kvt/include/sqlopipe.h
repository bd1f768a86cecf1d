// Named pipes and tapes of the engine's operating-system layer
// (libkvtsys.so). A pipe name (its last component; letters, digits, '.',
// '_' and '-') becomes a FIFO (0600) in the instance's run folder (0700).
// The creating side reads; a peer opens it by name to write (or to read).
// "Try again" is SQLO_PIPE_NO_DATA (no writer yet, nothing in time) or
// SQLO_PIPE_BUSY (no reader yet, an interrupted call); the end of the data
// is SQLO_END_OF_FILE (the writer closed) or SQLO_PIPE_ENDED (the reader
// closed). There is no tape device: the tape calls answer SQLO_DEVICE_ERROR.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct sqlo_named_pipe* SQLO_NPHANDLE;

// The access code of sqloOpenNamedPipe that reads; any other writes.
#define SQLO_PIPE_READ_ACCESS 65

// Makes the pipe's FIFO and opens its reading end; the FIFO goes when the
// creator closes it. SQLO_ALREADY_EXISTS when the name is taken.
int sqloCreateNamedPipe(const char* name, uint32_t flags, SQLO_NPHANDLE* handle);
// Opens an existing pipe by name: SQLO_PIPE_BUSY while a writer finds no
// reader yet.
int sqloOpenNamedPipe(const char* name, uint32_t access, SQLO_NPHANDLE* handle);
// Waits up to `wait` milliseconds (-1: without limit) for the writer of a
// reading end: 0 when one has come, SQLO_PIPE_NO_DATA when none came.
int sqloConnectIfNotConnected(SQLO_NPHANDLE handle, int32_t wait);
// Reads what is there, up to `length` bytes, waiting up to `wait`
// milliseconds (-1: without limit) for something.
int sqloReadNamedPipe(SQLO_NPHANDLE handle, void* buffer, size_t length, size_t* count, int32_t wait);
// Writes all `length` bytes.
int sqloWriteNamedPipe(SQLO_NPHANDLE handle, const void* buffer, size_t length, size_t* count);
int sqloCloseNamedPipe(SQLO_NPHANDLE handle);

int sqloOpenTape(const char* device, uint32_t options, int* handle);
int sqloInitTape(const char* device, uint32_t blockSize);
int sqloSetTapePosition(const char* device, uint32_t position);
int sqloCloseTape(int handle);

#ifdef __cplusplus
}  // extern "C"
#endif
