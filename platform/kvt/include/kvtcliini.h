// The CLI settings calls of libkvtcli.so over the instance's INI files:
// level 2 is the instance's kvtcli.ini, level 1 the user's (kvt_inst's
// cliSettingsPath names both). The file name argument is the settings
// file's name ("kvtcli.ini"), which the levels place.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Results beside 0.
#define KVTCLI_INI_NO_FILE 1     // the level names no file: no instance, no home folder, another level
#define KVTCLI_INI_REFUSED 2     // a section, keyword or value that a line could not hold, or a null argument
#define KVTCLI_INI_SMALL 3       // the buffer is too small for the list's end
// Anything else is the layer's code of a failed read or write.

// Writes `value` for `keyword` in `section` of the level's file (the file
// and section made when missing); an empty value removes the keyword. The
// file is rewritten whole under the safe writer's lock.
int CLI_iniWriteStrNew(const char* file, const char* section, const char* keyword, const char* value,
                       int reserved, int level);

// Reads into `buffer` (`size` bytes): with no section, the section names;
// with a section and no keyword, its keywords; with both, the value (else
// `default_text`). Lists are texts each ended by a zero, the list by an
// empty text. *level 1 or 2 reads that level; 0 reads both, the user's
// first: a section list then holds the user's sections and then the
// instance's, and *user_count (when not null) the number of the user's; a
// section is the user's when it has one, else the instance's. A missing
// file reads as an empty one.
int CLI_iniReadStrNew(const char* file, const char* section, const char* keyword, char* buffer, size_t size,
                      const char* default_text, int reserved, int* level, int* user_count);

#ifdef __cplusplus
}  // extern "C"
#endif
