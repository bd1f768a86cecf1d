// The safe writer of small files (configuration, directories, profile
// variables, secrets) in libkvtsys.so: under an exclusive lock on the file
// "<path>.lck" beside the target, the content goes to a new temporary file
// in the same folder, is synced, renamed over the target, and the folder is
// synced. A reader sees the old file or the new one, never a part; a crash
// or a failure at any point leaves the old file whole. The kill point
// "safewrite.rename" lies between the temporary file's sync and the rename.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Writes `length` bytes as the new content of `path` (its separators as
// sqloopenp takes them) with permission bits `mode` (0600 for secrets);
// answers 0 or a reason code (SQLO_DEVICE_FULL for a full disk).
int kvtSafeWrite(const char* path, const void* data, size_t length, uint32_t mode);

#ifdef __cplusplus
}  // extern "C"

#include <functional>
#include <string>

namespace kvt {

// Reads a small file whole, as the safe writer reads the file it replaces:
// never through a link and never waiting (a FIFO does not block the open),
// a regular file only (SQLO_ACCESS_DENIED for a link, a FIFO, a device or a
// folder), at most `limit` bytes (SQLO_CALL_FAILED for a longer file, never
// read in part); SQLO_NOT_FOUND when it is missing.
int readSmallFile(const char* path, size_t limit, std::string& content);

// The safe writer's read-modify-write for the libraries above the layer
// (directories, configuration and profile files): under the lock of
// kvtSafeWrite, `change` gets the file's content (empty when there is none)
// and edits it; its code, when not 0, ends the call with the file untouched,
// else the edited content replaces the file as kvtSafeWrite does. The old
// file is read as readSmallFile reads it, at most `limit` bytes; a link in
// its place counts as no file and is replaced. Two
// processes that change one file this way lose neither change.
int safeRewrite(const char* path, uint32_t mode, size_t limit, const std::function<int(std::string& content)>& change);

}  // namespace kvt
#endif
