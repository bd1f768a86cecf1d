// The transfers under the layer's file calls: whole reads and writes over
// partial transfers and EINTR, and syncs, each through the fault hooks.
#pragma once

#include <sys/types.h>
#include <sys/uio.h>

#include <cstddef>
#include <cstdint>

namespace kvt {

// Writes all `length` bytes; answers 0 or the reason code, `written` the
// bytes that went out. The write fault hook acts on each system write.
int32_t writeAll(int fd, const void* buffer, size_t length, size_t& written);
// Reads until `length` bytes or the end of the file; answers 0 or the code.
int32_t readAll(int fd, void* buffer, size_t length, size_t& count);
// The same at an offset, leaving the file position alone, so that threads
// may share the descriptor; a negative offset is SQLO_CALL_FAILED.
int32_t writeAllAt(int fd, const void* buffer, size_t length, off_t offset, size_t& written);
int32_t readAllAt(int fd, void* buffer, size_t length, off_t offset, size_t& count);
// Writes the pieces one after another from `offset` on, as writeAllAt
// writes one buffer: each system write (pwritev) through the fault hook.
int32_t writeGatherAt(int fd, const struct iovec* pieces, int count, off_t offset, size_t& written);
// Syncs a file or folder descriptor through the sync fault hook: fsync, or
// fdatasync for a file's data and its size (not its other attributes).
int32_t syncDescriptor(int fd);
int32_t dataSyncDescriptor(int fd);
// Opens with EINTR retried; -1 with errno set on failure.
int openRetrying(const char* path, int flags, mode_t mode);

}  // namespace kvt

#include <functional>
#include <string>

namespace kvt {

// Syncs the folder (its host path): the entries made, renamed or removed in
// it last through a crash. Through the sync fault hook.
int32_t syncFolder(const std::string& folder);

// Replaces `target` whole: `fill` writes a new temporary file in the same
// folder (created new, never through a link, with `mode`), which is synced
// and renamed over the target, and the folder is synced. A failure removes
// the temporary file and leaves the target as it was.
int32_t replaceFile(const std::string& target, mode_t mode, const std::function<int32_t(int fd)>& fill);

// Reads a small file whole as the safe writer does (see readSmallFile in
// safewriter.h), by its host path.
int32_t readSmallFile(const std::string& path, size_t limit, std::string& content);

// The safe writer's read-modify-write: under the lock of kvtSafeWrite,
// `change` gets the target's content (empty when there is none or a link
// stands in its place; read as readSmallFile reads, so a target longer than
// `limit` is SQLO_CALL_FAILED)
// and edits it; its code, when not 0, ends the call with the target
// untouched, else the edited content replaces the target as replaceFile does.
int32_t rewriteFile(const std::string& target, mode_t mode, size_t limit,
                    const std::function<int32_t(std::string& content)>& change);

}  // namespace kvt
