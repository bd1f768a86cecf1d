// The file type modifier section: its fields in their packing order, its
// formats as child sections, the code-page check of its delimiter, the
// size rule and the partition files.
#include "sqluModifierSection.h"

#include <stdio.h>
#include <string.h>

#include "kvtnumbers.h"
#include "sqlnls.h"
#include "sqlofile.h"
#include "sqluCodePageSection.h"
#include "sqluSectionLinks.h"
#include "sqluint.h"
#include "sqlzkrcb.h"

namespace {

// Holds the parsed modifiers as a section that can be packed, sent and rebuilt. iAddPart1 and
// iAddPart2 list fields by length and address, and the matching iAfterPart methods repair or check
// what was received. The three formats travel as child sections pointing into the same options
// record. unpack must come before parsing, since it clears the options; sqluParseModifiers does
// both. The remaining methods adjust the null indicator to the code pages, derive a size setting,
// and name and create the dump file.
constexpr uint32_t kUnicodeCodePage = 1208;
constexpr uint8_t kEbcdicDelimiter = 0xE8;
constexpr uint32_t kPartFileOptions = 74;  // create, write, replace
constexpr const char* kPartFileWords[] = {"cord", "prep", "part", "load", "load"};

struct Field {
    int32_t length;
    void* at;
};

}  // namespace

// ------------------------------------------------------------------ formats

int sqluDateTimeFormatSection::iAddPart1(sqluSectionEntryList* l) {
    // The eight fields add up to the 120 bytes of the format: three arrays of 32, 8 separators and
    // four words.
    sqluDateTimeFormat& f = *format;
    const Field fields[] = {{sizeof f.elementCode, f.elementCode}, {sizeof f.elementLength, f.elementLength},
                            {sizeof f.elementWidth, f.elementWidth}, {sizeof f.separators, f.separators},
                            {4, &f.elementCount}, {4, &f.totalLength}, {4, &f.textStart}, {4, &f.textEnd}};
    for (const Field& field : fields)
        if (const int rc = addTriplet(l, field.length, field.at)) return rc;
    return 0;
}

int sqluDateTimeFormatSection::iAfterPart1(uint32_t flags) {
    // Only a received format is checked; a count of 8 fills the arrays and is accepted, 9 is
    // refused.
    if (flags & SQLU_CHANNEL_SEND) return 0;
    // The element count indexes the element arrays.
    if (format->elementCount < 0 || format->elementCount > SQLU_FORMAT_ELEMENTS) return -2032;
    return 0;
}

// ------------------------------------------------------------------ section

sqluModifierSection::sqluModifierSection() {
    // The pointers aim into this object's own options, which iResetMembers clears in place, so
    // they stay valid after a reset.
    m_formats[0].format = &options.dateFormat;
    m_formats[1].format = &options.timeFormat;
    m_formats[2].format = &options.timestampFormat;
}

int sqluModifierSection::iInitMembers(SQLO_MEM_POOL pool) {
    // Links the formats as child members, stopping at the first that fails.
    for (sqluDateTimeFormatSection& f : m_formats)
        if (const int rc = newMember<sqluFixedLink>(&f)) return rc;
    (void)pool;
    return 0;
}

// Zeroing is not the same as the parse defaults: pageFreeSpace becomes 0 here and -1 only in
// sqluParseFileTypeMod. sizeSetting gets -1, the mark applySizeRule looks for. partNamed is
// cleared along with the name it describes.
void sqluModifierSection::iResetMembers() {
    memset(&options, 0, sizeof options);
    firstWord = extraFlag = 0;
    sizeSetting = -1;
    memset(extraBlock, 0, sizeof extraBlock);
    extra = nullptr;
    memset(&header, 0, sizeof header);
    partNamed = 0;
}

int sqluModifierSection::unpack(SQLO_MEM_POOL pool) {
    length = sizeof *this;
    inUse = 1;
    // The members are reset only after init succeeds; on failure they keep their former contents.
    if (const int rc = init(pool)) return rc;
    iResetMembers();
    return 0;
}

// Sender and receiver must list the same fields in the same order and with the same lengths. The
// formats are absent because they are child sections.
int sqluModifierSection::iAddPart1(sqluSectionEntryList* l) {
    sqluFileTModOptions& o = options;
    // The fields in their packing order: two words of the section, eleven
    // modifier words (the last the Unicode flag), the pad byte, the
    // delimiter, its override mode, five words, the file name, two words,
    // the size setting, six, a byte, five and eleven words, and the extra
    // block's byte.
    const Field fields[] = {
        {4, &firstWord}, {4, &extraFlag},
        {4, &o.lobsInFile}, {4, &o.codePage}, {4, &o.codePageGiven}, {4, &o.colDel}, {4, &o.charDel},
        {4, &o.decPt}, {4, &o.dlDel}, {4, &o.decPlusBlank}, {4, &o.datesIso}, {4, &o.stripTrailing},
        {4, &o.noCheckLengths},
        {1, &o.padChar}, {1, &o.nullIndChar}, {4, &o.nullIndCharForm},
        {4, &o.recLen}, {4, &o.noEofChar}, {4, &o.forceIn}, {4, &o.binaryNumerics}, {4, &o.packedDecimal},
        {sizeof o.dumpFile, o.dumpFile},
        {4, &o.dumpFileAccessAll}, {4, &o.useDefaults}, {4, &sizeSetting},
        {4, &o.impliedDecimal}, {4, &o.noHeader}, {4, &o.ignoreHeader}, {4, &o.pageFreeSpace},
        {4, &o.totalFreeSpace}, {4, &o.indexFreeSpace},
        {1, &o.reserved6[0]},
        {4, &o.rowWarnings}, {4, &o.fastParse}, {4, &o.anyOrder}, {4, &o.noDoubleDel}, {4, &o.delPriorityChar},
        {4, &o.identityMissing}, {4, &o.identityIgnore}, {4, &o.identityOverride}, {4, &o.generatedMissing},
        {4, &o.generatedIgnore}, {4, &o.generatedOverride}, {4, &o.keepBlanks}, {4, &o.zonedDecimal},
        {4, &o.useGraphicCodePage}, {4, &o.noCharDel}, {4, &o.clientBufSize},
        {1, &extraBlock[0]},
        {sizeof header.names, header.names}, {sizeof header.field, header.field},
        {sizeof header.words, header.words},
    };
    // Adding or removing a field breaks the build until this count is changed as well.
    static_assert(sizeof fields / sizeof fields[0] == 49 + 3, "49 fields and the header block");
    for (const Field& f : fields)
        if (const int rc = addTriplet(l, f.length, f.at)) return rc;
    return 0;
}

// sqluOpenPartFile formats the name with %s and depends on this terminator.
int sqluModifierSection::iAfterPart1(uint32_t flags) {
    // A received file name ends within its field.
    if (!(flags & SQLU_CHANNEL_SEND)) options.dumpFile[sizeof options.dumpFile - 1] = 0;
    return 0;
}

int sqluModifierSection::iAddPart2(sqluSectionEntryList* l) {
    // extraFlag travels in the first part, so a receiver already knows whether the block follows.
    return extraFlag == 1 ? addTriplet(l, sizeof extraBlock, extraBlock) : 0;
}

int sqluModifierSection::iAfterPart2(uint32_t flags) {
    // The address of the block has no meaning for a receiver, so the pointer is set again from the
    // flag.
    if (!(flags & SQLU_CHANNEL_SEND)) extra = extraFlag == 1 ? extraBlock : nullptr;
    return 0;
}

// Adapts the null indicator, called the delimiter here, to the code-page class. A class above 5 is
// treated as EBCDIC. The warning is decided on the character as given, before it is folded to
// upper case, and does not stop the folding.
int32_t sqluModifierSection::checkCodepage(uint32_t fileCodePage, uint32_t databaseCodePage, int32_t cpClass) {
    int32_t result = 0;
    if (fileCodePage == kUnicodeCodePage) options.noCheckLengths = 1;
    // The unsigned view makes the comparisons with 0x80 and 129 work where char is signed.
    auto& delimiter = reinterpret_cast<uint8_t&>(options.nullIndChar);
    const int32_t mode = options.nullIndCharForm;
    if (mode == 1 && fileCodePage != databaseCodePage && (cpClass > 5 || delimiter >= 0x80))
        result = SQLU_WARN_DELIMITER_CODEPAGE;
    // Folds to upper case. In EBCDIC the capitals lie 64 above the small letters: 'a' is 129 and
    // becomes 193, 'A'.
    if (cpClass <= 5)
        (void)sqlnlstoup(1, databaseCodePage, &options.nullIndChar);
    else if (delimiter >= 129 && delimiter <= 169)
        delimiter = uint8_t(delimiter + 64);
    // With no indicator given, the field still holds the ASCII default 'Y', which is 89 and lies
    // outside the folded range, so the EBCDIC value replaces it.
    if (mode == 0 && cpClass > 5) delimiter = kEbcdicDelimiter;
    return result;
}

int32_t sqluModifierSection::checkCodepage(const sqluCodePageSection* cp) {
    return checkCodepage(uint32_t(cp->member(SQLU_CP_FILE)), uint32_t(cp->member(SQLU_CP_TARGET)),
                         cp->member(SQLU_CP_FILE_CLASS));
}

// Fills the setting only while it is -1, so a value already present stands. The result is
// truncated: a count of 50 with factor 201 gives 100.5 and stores 100.
void sqluModifierSection::applySizeRule(const uint16_t* rowCount, float factor) {
    if (sizeSetting != -1 || !rowCount) return;
    sizeSetting = int32_t(float(*rowCount) * 0.01f * factor);
}

int32_t sqluParseModifiers(sqluModifierSection* section, SQLO_MEM_POOL pool, sqluModText* text, int32_t, int32_t,
                           char fileType, uint32_t, int32_t cpKind, struct sqlca* ca, uint32_t pageSize) {
    // Has to come first: unpack clears the options that the parse then fills.
    if (const int rc = section->unpack(pool)) return rc;
    return sqluParseFileTypeMod(text, &section->options, fileType, cpKind, ca, pageSize, 0);
}

namespace {

int32_t partFileFailed(const char* name, sqlca* ca) {
    if (ca) {
        const char* tokens[] = {name};
        // strnlen bounds the length of the token by SQLU_NAME_SIZE.
        const uint16_t lengths[] = {uint16_t(strnlen(name, SQLU_NAME_SIZE))};
        sqlegsca(SQLU_SQLCODE_BAD_PART_FILE, 1, lengths, tokens, ca);
    }
    return SQLU_SQLCODE_BAD_PART_FILE;
}

}  // namespace

// Adds the partition suffix to the name and, if asked, creates the file. An empty name means no
// dump file and succeeds at once. `kind` is checked only when a suffix is to be added.
int32_t sqluOpenPartFile(sqluModifierSection* section, int32_t kind, int32_t create, struct sqlca* ca) {
    char* name = section->options.dumpFile;
    if (!name[0]) return 0;
    const bool partitioned = sqlz_krcbp && sqlz_krcbp->instanceType == SQLZ_INSTANCE_PARTITIONED;
    // partNamed keeps a second call from adding a second suffix.
    if (partitioned && !section->partNamed) {
        if (kind < SQLU_PART_FILE_COORDINATOR || kind > SQLU_PART_FILE_LOAD2) return partFileFailed(name, ca);
        // A name that would not fit with its suffix is refused, never cut
        // into another file's name.
        char extended[sizeof section->options.dumpFile];
        // On node 3 with the word "load", /tmp/bad becomes /tmp/bad.load.003. The remainder keeps
        // the node part at three digits, as the 246-character limit of the parse assumes.
        const int n = snprintf(extended, sizeof extended, "%s.%s.%3.3d", name, kPartFileWords[kind - 1],
                               int(sqlz_krcbp->nodeNumber) % 1000);
        if (n < 0 || size_t(n) >= sizeof extended) return partFileFailed(name, ca);
        // The extra byte copies the terminator.
        memcpy(name, extended, size_t(n) + 1);
        section->partNamed = 1;
    }
    // Without `create` the call only settles the name.
    if (!create) return 0;
    // Rejected rows are the table's data: the owner alone reads the file
    // unless DUMPFILEACCESSALL was allowed.
    const uint32_t mode = section->options.dumpFileAccessAll ? SQLU_DUMPFILE_MODE_ALL : SQLU_DUMPFILE_MODE;
    SQLO_FHANDLE handle = -1;
    // The handle is closed again at once: the call leaves a file with the chosen mode, not an open
    // one. If opening fails, the extended name stays in the options and is the one reported.
    if (sqloopenp(name, kPartFileOptions, mode, &handle) != 0) return partFileFailed(name, ca);
    (void)sqloclose(handle);
    return 0;
}
