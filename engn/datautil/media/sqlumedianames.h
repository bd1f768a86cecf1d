// The names of a load's media: the file-transfer pipe, the files of a
// numbered series, and media paths qualified against the current folder.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// The pipe prefix of the layer's named pipes; the layer makes the last
// component a FIFO in the instance's run folder.
#define SQLU_PIPE_PREFIX "\\\\.\\pipe\\"
#define SQLU_TAPE_PREFIX "\\\\.\\tape"
// The room of a transfer pipe's name: the prefix, "LD", the process id in
// at least six hexadecimal digits (eight at most), '_', the call's number
// in the process (eight hexadecimal digits at most) and the terminator.
#define SQLU_PIPE_NAME_SIZE 32

// "\\.\pipe\LD", the process id as six or more upper-case hexadecimal
// digits, '_' and the number of this call in the process (hexadecimal, from
// 0) into `out` (SQLU_PIPE_NAME_SIZE bytes): every call a name of its own.
// Answers 0.
int sqluMakeTransferPipeName(int32_t unused, char* out);
// "%s.%3.3d" of the base name and the number into `out` (SQLU_NAME_SIZE
// bytes): 0, or -5 when the name does not fit (nothing written).
int sqluMakeNumberedFileName(int32_t number, const char* base, char* out);

// Option bits and modes of sqluQualifyMediaPath.
#define SQLU_QUALIFY_SPLIT 0x1          // the name has a directory part to qualify
#define SQLU_QUALIFY_NO_TRAILING 0x10   // remove a trailing separator
#define SQLU_QUALIFY_TRAILING 0x100     // append a separator
#define SQLU_QUALIFY_FOLDER_KIND 0x1000 // mode 3 asks for path kind 5
#define SQLU_QUALIFY_EMPTY_OK 0x10      // options exactly this: an empty name is the current folder
#define SQLU_QUALIFY_CHECK 3            // mode: check the directory, qualify nothing
// Results.
#define SQLU_QUALIFY_WRONG_KIND (-1)
#define SQLU_QUALIFY_EMPTY (-3)
#define SQLU_QUALIFY_FAILED (-4)
#define SQLU_QUALIFY_TOO_LONG (-5)

// The name qualified into `out` of `size` bytes: "NUL", pipes (option bit
// 1, path kind 1) and tapes kept; a relative directory part (taken whole
// characters of `codepage`) qualified by the layer. 0 or a result above.
int sqluQualifyMediaPath(const char* name, uint32_t codepage, uint32_t options, int32_t pathKind, int32_t mode,
                         char* out, size_t size);

#ifdef __cplusplus
}  // extern "C"
#endif
