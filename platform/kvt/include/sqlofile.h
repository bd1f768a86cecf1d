// Files of the engine's operating-system layer (libkvtsys.so). Paths take
// '\\' as a separator as they take '/'. Every call answers 0 or a reason
// code of tables/reasoncodes.def: SQLO_NOT_FOUND for a missing file,
// SQLO_PATH_NOT_FOUND for a missing folder on its path, SQLO_ACCESS_DENIED,
// SQLO_NOT_OPENABLE (an I/O error), SQLO_SHARING_VIOLATION (busy),
// SQLO_DEVICE_FULL, SQLO_NOT_SEEKABLE. Files the layer may create are opened
// without following a link, and every descriptor is closed on exec.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <sys/uio.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef int SQLO_FHANDLE;  // -1: none

// Opens `name` with the options of tables/openoptions.def; a file created
// gets `mode` when it is not 0, else 0640, never writable by others. A file
// that an open with SQLO_OPEN_CREATE found existing answers
// SQLO_FILE_EXISTED, with the file open.
int sqloopenp(const char* name, uint32_t options, uint32_t mode, SQLO_FHANDLE* handle);
// Reads up to `length` bytes, waiting for all of them: a count below the
// length means end of file; nothing at all answers SQLO_END_OF_FILE.
int sqloread(SQLO_FHANDLE handle, void* buffer, size_t length, size_t* count);
// Reads what has arrived, up to `length` bytes, waiting up to `wait`
// milliseconds of engine time (-1: without limit) for something: for a
// reader of a pipe that must not wait for its writer forever.
// SQLO_PIPE_NO_DATA when nothing came in time; SQLO_END_OF_FILE when the
// writer has closed and nothing is left.
int sqloReadWithin(SQLO_FHANDLE handle, void* buffer, size_t length, size_t* count, int32_t wait);
// For a handle opened with SQLO_OPEN_NO_WAIT: waits up to `wait`
// milliseconds of engine time (-1: without limit) for a FIFO's writer. 0
// once there is something to read or a writer has come and gone (the
// handle's reads wait for data again from then on); SQLO_PIPE_NO_DATA when
// none came in time. A caller that must stay interruptible waits in steps.
int sqloAwaitWriter(SQLO_FHANDLE handle, int32_t wait);
// Writes all `length` bytes; a failure answers its code with the count of
// the bytes that went out.
int sqlowrite(SQLO_FHANDLE handle, const void* buffer, size_t length, size_t* count);
// Moves the file position to the offset (low and high words) from origin 0
// (start), 1 (current position) or 2 (end); `position` (may be null) gets
// the new position.
int sqlochgfileptr(SQLO_FHANDLE handle, uint32_t offsetLow, int32_t offsetHigh, int origin, int64_t* position);
int sqloclose(SQLO_FHANDLE handle);
// Reads and writes at `offset`, as sqloread and sqlowrite do, without
// moving the file position: threads may share one handle. A handle opened
// with SQLO_OPEN_DIRECT takes buffers, lengths and offsets aligned to 4096.
int kvtReadAt(SQLO_FHANDLE handle, void* buffer, size_t length, uint64_t offset, size_t* count);
int kvtWriteAt(SQLO_FHANDLE handle, const void* buffer, size_t length, uint64_t offset, size_t* count);
// The same for `count` pieces written one after another from `offset` on;
// `written` the bytes that went out.
int kvtWriteGatherAt(SQLO_FHANDLE handle, const struct iovec* pieces, int count, uint64_t offset, size_t* written);
// Makes what was written to the file durable: its data and its size reach
// the disk before the call returns (fdatasync). Counts for the sync fault
// hook; a failed sync answers the layer's code (SQLO_NOT_OPENABLE for an
// I/O error), and what was written since the last sync that succeeded may
// be lost.
int sqlofsync(SQLO_FHANDLE handle);
// Makes the entries of the folder `path` durable: files made, renamed or
// removed in it stay so through a crash. Counts for the sync fault hook.
int sqlofsyncFolder(const char* path);
// Sets the file's size (low and high words); 0, 0 empties it.
int sqlonewsize(SQLO_FHANDLE handle, uint32_t sizeLow, uint32_t sizeHigh);
// The file's size in two halves, its modification time (seconds) and its
// permission bits.
int sqloFileStats(SQLO_FHANDLE handle, uint32_t* sizeHigh, uint32_t* sizeLow, uint32_t* modified,
                  uint32_t* permissions);
// 1 takes the file's lock without waiting (SQLO_SHARING_VIOLATION while
// another open, in this process or another, holds it), 3 gives it back.
// The last word is 0.
int sqloflock(SQLO_FHANDLE handle, int request, uint32_t reserved);

// Deletes a file; the flags word is 0.
int sqlodelete(const char* name, uint32_t flags);
// Copies `from` over `to` whole: a reader of `to` sees the old file or the
// new one, never a part. The flags word is 0.
int sqlocopy(const char* from, const char* to, uint32_t flags);
// Moves `from` to `to`, replacing it; across file systems as a copy and a
// delete. The flags word is 0.
int sqlomove(const char* from, const char* to, uint32_t flags);
// The SQLO_ATTR_* bits of what `path` names.
int sqloFileAttrib(const char* path, uint32_t* attributes);
// 0 makes a file writable by its owner, 1 read-only.
int sqloSetFileAccessMode(const char* name, int mode);

// What ossFileGetInfo tells of a path.
typedef struct oss_file_info {
    uint64_t size;        // bytes
    uint32_t attributes;  // SQLO_ATTR_* as sqloFileAttrib gives them
    int64_t modified;     // seconds since 1970
} OSSFileInfo;
int ossFileGetInfo(const char* path, OSSFileInfo* info);

// A file for stream writing: opened with the options of sqloopenp; what
// sqlofwrt writes goes out whole at once.
typedef struct sqlo_stream* SQLO_STREAM;
int sqloOpenStreamFile(const char* name, uint32_t options, uint32_t mode, SQLO_STREAM* stream);
int sqlofwrt(SQLO_STREAM stream, const void* buffer, size_t length);
int sqlofclo(SQLO_STREAM stream);

#ifdef __cplusplus
}  // extern "C"
#endif
