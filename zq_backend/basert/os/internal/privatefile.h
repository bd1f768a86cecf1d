// Small files that hold a secret (a key, a password): read only when they
// are closed to everybody else, so that a secret another user could read or
// replace is refused rather than trusted.
#pragma once

#include <cstddef>
#include <string>

// Reads the file at path into content: it must belong to this process's
// user (or root) and be closed to group and others (mode 0600 or stricter),
// and hold fewer than limit bytes. Returns 0, or an error number with
// content unchanged and reason set: EACCES (open to others or owned by
// another user), EFBIG (limit bytes or more), or the error of opening or
// reading the file.
int readPrivateFile(const char* path, std::size_t limit, std::string& content,
                    std::string* reason = nullptr);
