// Paths and folders of the engine's operating-system layer (libkvtsys.so):
// splitting paths, making and removing folders, and the folder search. Paths
// take '\\' as a separator as they take '/'. A part that does not fit its
// field is refused with SQLO_AREA_TOO_SMALL, never cut.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define SQLO_DRIVE_SIZE 3
#define SQLO_FOLDER_SIZE 256
#define SQLO_NAME_SIZE 255

// Splits `path` into its drive ("" here), its folder up to and with the last
// separator, and its last component, each terminated; a null field is not
// filled.
int sqloppth(const char* path, char* drive, char* folder, char* name);
// Makes a folder and any missing folders above it (mode 0: 0750);
// SQLO_ALREADY_EXISTS when the folder exists.
int sqlomkdirp(const char* path, uint32_t mode);
// Removes an empty folder (SQLO_FOLDER_NOT_EMPTY otherwise).
int sqlormdir(const char* path);
// Removes a folder with all it holds; links in it are removed, never followed.
int sqlodeletedir(const char* path);
// The absolute form of a folder's path, with '.' and '..' resolved and
// without links followed, into `buffer` of `size` bytes.
int sqloqualifydir(const char* path, char* buffer, size_t size);

// The kind of a path as the callers check it: SQLO_PATH_RELATIVE when it is
// not absolute, SQLO_PATH_NO_FOLDER when it names no existing folder; 0 for
// an absolute path of a folder. `kind` (the caller's path class) is unused:
// every class is checked alike.
uint32_t sqloPathType(const char* path, int kind);

// One entry of a search.
typedef struct sqlo_find_entry {
    char name[SQLO_NAME_SIZE + 1];
    uint32_t attributes;  // SQLO_ATTR_* (tables/fileattributes.def)
    uint64_t size;
} SQLO_FIND_ENTRY;

typedef struct sqlo_find* SQLO_FIND_HANDLE;

// Starts a search of `pattern`: a folder, taken as it is, and a last
// component in which '*' and '?' match, with the SQLO_FIND_* kinds of
// `mask`. Gives at most *count entries (in: the room; out: how many),
// SQLO_NOT_FOUND when nothing matches. The search never leaves its folder:
// links to folders are not followed.
int sqlofindf2(const char* pattern, uint32_t mask, SQLO_FIND_HANDLE* handle, SQLO_FIND_ENTRY* entries,
               uint32_t* count);
// The next entries; SQLO_NO_MORE_FILES when none are left.
int sqlofindn2(SQLO_FIND_HANDLE handle, SQLO_FIND_ENTRY* entries, uint32_t* count);
int sqlofindclose(SQLO_FIND_HANDLE handle);

#ifdef __cplusplus
}  // extern "C"
#endif
