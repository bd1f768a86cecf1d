// The code pages of a load: the classes of code pages, how much a
// conversion can grow a text, the conversion of a request's texts and
// names, and the reading of LOB files with conversion. The code-page
// section itself is sqluCodePageSection.h.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "sqlca.h"
#include "sqldlob.h"
#include "sqlofile.h"
#include "sqlomem.h"

#ifdef __cplusplus
extern "C" {
#endif

struct sqlchar;
struct sqldcol;

// ------------------------------------------------------------ classes

// The classes of tables/cpclasses.def.
#define SQLU_CPCLASS_SINGLE 0
#define SQLU_CPCLASS_MIXED 1
#define SQLU_CPCLASS_DOUBLE 2
#define SQLU_CPCLASS_EUC3 3
#define SQLU_CPCLASS_UCS2 4
#define SQLU_CPCLASS_UTF8 5
#define SQLU_CPCLASS_EBCDIC 6
#define SQLU_CPCLASS_EBCDIC_MIXED 7
#define SQLU_CPCLASS_EBCDIC_DOUBLE 8
// The selector that does not tell the EBCDIC families apart.
#define SQLU_CPCLASS_NO_EBCDIC 1

// The class of a code page (its equivalent's, sqlnlsGetEquivalentCP option 1).
int32_t sqluGetCodepageClass(uint32_t codepage, int32_t selector);

// ------------------------------------------------------ request texts

// The utility status of a routine whose sqlca holds the error.
#define SQLU_STATUS_SQLCA_SET 0x20040
#define SQLU_SQLCODE_NO_CONVERSION (-332)
#define SQLU_SQLCODE_CONVERSION_FAILED (-334)

// The most target bytes one source byte can become: 1.0, 2.0, 3.0 or 4.0.
double sqluCodepageExpansionFactor(uint32_t source, uint32_t target);

// The three converters do nothing and answer 0 when the code pages are
// equal; otherwise they answer 0 or SQLU_STATUS_SQLCA_SET with `ca` set. A
// text whose factor is above 1.0 moves into a zeroed block of `pool`; the
// old one is freed when `freeOld` is set. A conversion that fills its room
// is tried once more in a block of 4 x the input + 2 bytes (the factors
// understate some pairs), so that no valid text is refused.
// A length-prefixed text (sqlchar): its new length in its length word.
int sqluReqCodepageConvertSqlChar(uint32_t source, uint32_t target, struct sqlchar** text, SQLO_MEM_POOL pool,
                                  int32_t freeOld, struct sqlca* ca);
// A NUL-terminated text, padded with blanks up to `padLength` when that is
// positive (a text converted in place must sit in padLength + 1 bytes).
int sqluReqCodepageConvert(uint32_t source, uint32_t target, char** text, SQLO_MEM_POOL pool, int32_t freeOld,
                           int32_t padLength, struct sqlca* ca);
// Every column name of a column descriptor (entries of zero length or
// without a name skipped, as method 'P' gives them), in one block for all.
int sqluReqCodepageConvertColumns(uint32_t source, uint32_t target, struct sqldcol* columns, SQLO_MEM_POOL pool,
                                  int32_t freeOld, struct sqlca* ca);
// A conversion code into the sqlca: 0 for SQLO_CP_SUBSTITUTED (and 0);
// SQLO_CP_NO_CONVERSION -332 ("%d" source, "%d" target, "1"); any other
// -334 with the tokens of sqlnls_fill_error. Both answer
// SQLU_STATUS_SQLCA_SET with the routine's name as probe.
int sqluReqCodepageError(uint32_t source, uint32_t target, size_t room, const void* input, size_t length,
                         const char* routine, int32_t code, struct sqlca* ca);
// An identifier in place: a delimited one ("...") loses its quotes, any
// other is upper-cased in its code page. 0 or sqlnlstoup's code.
int sqluReqNormalizeName(char* text, uint32_t codepage);
// The delimiting quotes of a NUL-terminated text removed in place (two
// quotes inside give one; a lone quote ends the text).
int sqluReqStripQuotes(char* text, uint32_t codepage);

// ---------------------------------------------------- LOB file reading

// The conversion kinds of a pair of code pages.
#define SQLU_CONVERT_NONE 0
#define SQLU_CONVERT_IN_PLACE 1
#define SQLU_CONVERT_VIA_SCRATCH 2
int32_t sqluConversionKind(uint32_t source, uint32_t target);

// A LOB file value is a piece list of kind SQLLF_CSO_FILE: the target code
// page in the list, the source code page in its first piece, the value's
// length in its file in the first piece's fileLength and its converted
// length in the first piece's length. `shift` is the caller's shift state
// between calls (the sqlocpcv bits: SQLO_CPCV_SOURCE_DOUBLE, the source
// stopped in double-byte mode; SQLO_CPCV_TARGET_DOUBLE, the target's run is
// open). The file stands at the value's offset plus the bytes read.

// One block: reads at most the room (via scratch, a third of it when the
// factor is not 1.0 and the scratch is below three times the room), never
// past the value's length in its file, and converts it into `out`.
// `*room` in: the room; out: the converted length. A character cut by the
// end of the value becomes the target's substitution character; one cut
// by the block goes back to the file. 0, the file's code or
// SQLO_CP_BAD_INPUT.
int sqluReadConvertBlock(const sqllf_cso* value, char* out, char* scratch, uint32_t* bytesRead, uint32_t* room,
                         uint64_t offset, uint64_t total, uint8_t* shift, SQLO_FHANDLE file, void* loadCB,
                         uint32_t scratchSize);
// One chunk: fills `room` bytes of `out` with converted data from the
// carry-over of the last call (up to 4 bytes, `*carryCount`) and the file
// (`*bytesRead` counts the value's file bytes consumed). A character that
// no longer fits the room is converted whole and split, its rest carried
// into the next call. The chunk that ends the value fills what a cut
// character leaves with the substitution character, which `*substituted`
// (may be null) counts. 0, the file's code or SQLO_CP_BAD_INPUT. The
// scratch holds `room` bytes.
int sqluReadConvertChunk(const sqllf_cso* value, char* out, char* scratch, uint64_t* bytesRead, uint32_t room,
                         uint64_t offset, uint64_t total, char* carry, uint32_t* carryCount, uint8_t* shift,
                         SQLO_FHANDLE file, void* loadCB, uint32_t* substituted);
// The code pages a LOB file value takes from its load when asked: the
// character pair, the graphic pair (a file that begins with 0x0E) and the
// character target, which makes 1200 and 13488 targets 13488.
typedef struct SQLU_LOAD_CODEPAGES {
    uint16_t charSource, charTarget;
    uint16_t graphicSource, graphicTarget;
} SQLU_LOAD_CODEPAGES;
// The converted length of a LOB file value into its first piece's length
// (nothing for a pair converted in place or not at all). `codepages` is
// read only with `takeCodepages`; its memory comes from `pool` (0: the
// EDU's). 0, -3508 (the file positioned elsewhere) or a code.
int sqluFixCSOSize(sqllf_cso* value, int32_t takeCodepages, const SQLU_LOAD_CODEPAGES* codepages,
                   SQLO_MEM_POOL pool);
// The file name and offset of a LOB file value (first piece, kind 3).
const char* sqluCsoFileName(const sqllf_cso* value);
uint64_t sqluCsoFileOffset(const sqllf_cso* value);

// The two predicates of the load's control logic: the control file's image
// has state bit 31 set and bit 32 clear (the build phase); the table's
// load information names an index object.
int sqlulCtlPhaseIsBuild(const uint8_t* controlImage);
int sqlulHasIndexes(uint16_t indexObjectId);

#ifdef __cplusplus
}  // extern "C"
#endif
