// The message calls: texts of the message catalogues (msg/<stem>.msg; the
// catalogue "kvtsql.mo" reads kvtsql.msg), with inserts in place.
//
// Every call writes at most `size` bytes into `buffer`, the text cut on a
// character boundary and always terminated, and answers the length of the
// text written (without the terminator) or a negative result of
// messageresults.def (KVT_MSG_NOT_FOUND, -3, for a number the catalogue
// lacks). A line width above 0 breaks the text at blanks into lines of at
// most that many characters, each ending in a line feed; 0 leaves it whole.
#pragma once

#include <stdint.h>

#include "sqlca.h"

#ifdef __cplusplus
extern "C" {
#endif

// The maximum number of inserts of a message (%1 to %12).
#define SQLO_MAX_INSERTS 12

// Message `number` of `catalogue` with twelve inserts: insert i is the
// lengths[i] bytes at texts[i] (zero-terminated when lengths is null; empty
// when texts[i] is null). Without texts there are no inserts and the text's
// references to them stay as written. A number the catalogue lacks writes a
// fixed text that names the number and the inserts, and answers
// KVT_MSG_NOT_FOUND. `length`, when given, receives the length written (at
// most 65535); the last three arguments are unused and 0.
int sqlogmsg(const char* catalogue, int number, const uint16_t* lengths, const char* const* texts,
             char* buffer, int size, uint16_t* length, int, int, int);

// As sqlogmsg, without code-page conversion (the catalogues are UTF-8), with
// at most eleven inserts, and code_pages (a pair of code pages, or null)
// unused.
int sqlogmsg_noconv(const char* catalogue, int number, const uint16_t* lengths,
                    const char* const* texts, char* buffer, int size, uint16_t* length, int, int,
                    const void* code_pages);

// The message of the sqlca's SQLCODE in `catalogue`, its tokens (sqlerrmc,
// each ended by 0xFF; the last one may lack it) as inserts 1 to 12, broken
// into lines of `width` characters (0: none). A token length above 70 is read
// as 70. A number the catalogue lacks writes the fixed text and answers
// KVT_MSG_NOT_FOUND.
int sqlaintp_api(char* buffer, int size, int width, const char* catalogue, const struct sqlca* ca);

// As sqlaintp_api, the text in the second code page of `code_pages` (two
// 32-bit code pages, source and target; null or a target of 1208: UTF-8 as
// the catalogue holds it), converted by the layer's converter whole
// characters at a time: the length written, or KVT_MSG_BAD_ARGUMENT for a
// conversion the converter lacks. Links libkvtsys.so.
int sqlaintp_cpcv(char* buffer, int size, int width, const char* catalogue, const struct sqlca* ca,
                  const void* code_pages);

// The explanation of the 5-character SQLSTATE (not terminated) from the
// catalogue "kvtstate.mo": the state's own text, else its class's ("42xxx"
// reads "42000"), with the state as insert 1. A state with neither answers
// KVT_MSG_NOT_FOUND and an empty text.
int sqlogstt(char* buffer, int size, int width, const char* sqlstate);

#ifdef __cplusplus
}  // extern "C"
#endif
