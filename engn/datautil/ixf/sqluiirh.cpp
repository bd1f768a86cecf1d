// sqluiirh and sqluiirt: the header and table records of an IXF file, the
// code-page decision, and the pass-over of a record's tail.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "ixfpipe.h"
#include "ixfreport.h"
#include "kvtnumbers.h"
#include "sqlocp.h"
#include "sqluixfmt.h"

namespace ixf {

// Moves the read position over count bytes, across as many buffers as it takes. With 100 bytes to
// pass and 40 left in the buffer, it steps 40, fetches the next buffer and steps 60. The caller
// chooses the code reported if the input ends first. Pointers into the current buffer should not
// be used after the call.
int passOver(Uiiwa* wa, Reporter& report, int64_t count, int32_t endCode) {
    while (count > 0) {
        const size_t step = static_cast<size_t>(std::min<int64_t>(count, sqluIxfRemaining(wa)));
        wa->bufferPos += step;
        count -= static_cast<int64_t>(step);
        // Leaves before fetching when the tail ends exactly at the buffer's end. Otherwise a file
        // that stops right there would be reported as cut short.
        if (count == 0) break;
        int getFailed = 0;
        const int rc = sqluIxfNextBuffer(wa, 0, &getFailed);
        if (rc == SQLU_IXF_END_OF_DATA) {
            wa->endOfInput = 1;
            report.say(endCode);
            return endCode;
        }
        // Other failures are returned with no message from here.
        if (rc != 0) return rc;
    }
    return 0;
}

}  // namespace ixf

namespace {

using namespace ixf;

// Codes of the header and table readers.
constexpr int32_t kHeaderShort = -3054, kHeaderLengthNotNumber = -3055, kHeaderTooShort = -3056,
                  kHeaderNotH = -3057, kNotIxf = -3058, kBadVersion = -3059, kBadHeadingCount = -3060,
                  kBadSingleByteCp = -3061, kBadDoubleByteCp = -3062, kCpNotConvertible = -3063,
                  kGraphicCpNotConvertible = -3064, kNoTable = -3066, kTableLengthNotNumber = -3067,
                  kTableTooShort = -3068, kTableNotT = -3069, kMarkerC = -3071, kMarkerM = -3072,
                  kMarkerPC = -3073, kMarkerI = -3074, kBadColumnCount = -3075, kBadNameLength = -3076,
                  kBadVersionField = -3012;
constexpr int32_t kHeaderRead = 3150, kCpConverted = 3050, kCpTakenSingle = 3151, kCpTakenDouble = 3152,
                  kTableRead = 3153, kHeadingCountDiffers = 3154;
constexpr int32_t kCpCheckNoMemory = static_cast<int32_t>(0x850F0005);
constexpr uint32_t kProbeHeaderBytes = 10, kProbeDate = 20;

// A number as decimal text.
struct DecimalText {
    // The largest 32-bit value has 10 digits, so the text and its closing zero fit. The length
    // leaves the zero out.
    char text[16];
    uint16_t length;
    explicit DecimalText(uint32_t value) {
        length = static_cast<uint16_t>(std::snprintf(text, sizeof text, "%u", value));
    }
};

// The code-page decision of the header: a warning, 0, or an error.
int decideCodePages(Uiiwa* wa, Reporter& report, const uint8_t* header) {
    sqluCodePageBlock* cp = codePages(wa);
    if (cp->inputCodePage == cp->databaseCodePage) return 0;
    // Decides which pair of code pages the messages name: the single-byte pair if it differs,
    // otherwise the double-byte pair.
    const bool singleDiffers = cp->databaseSingleByte != wa->fileSingleByteCodePage;
    const DecimalText target(singleDiffers ? cp->databaseSingleByte : cp->databaseDoubleByte);
    // Taken straight from the header as the digits in the file, so this must run while the
    // header's buffer is still current.
    const char* fieldToken =
        reinterpret_cast<const char*>(header + (singleDiffers ? header::kSingleByteCp : header::kDoubleByteCp));
    const uint16_t lengths[2] = {header::kCpWidth, target.length};
    const char* tokens[2] = {fieldToken, target.text};
    // The caller takes the data without conversion, so whether one exists is not asked. The result
    // is a warning that names the file's and the database's code page.
    if (wa->acceptCodePages == 1) {
        const int32_t code = singleDiffers ? kCpTakenSingle : kCpTakenDouble;
        report.say(code, 2, lengths, tokens);
        return code;
    }
    const int rc = sqlocpin(cp->inputCodePage, cp->databaseCodePage, 0);
    // A conversion that has to substitute characters counts as possible. The message names the
    // code pages as numbers, from input to database, and not the header field.
    if (rc == 0 || rc == SQLO_CP_SUBSTITUTED) {
        const DecimalText from(cp->inputCodePage), to(cp->databaseCodePage);
        const uint16_t l[2] = {from.length, to.length};
        const char* t[2] = {from.text, to.text};
        report.say(kCpConverted, 2, l, t);
        return kCpConverted;
    }
    if (rc == kCpCheckNoMemory) {
        report.say(SQLU_SQLCODE_NO_MEMORY);
        return SQLU_SQLCODE_NO_MEMORY;
    }
    const int32_t code = singleDiffers ? kCpNotConvertible : kGraphicCpNotConvertible;
    report.say(code, 2, lengths, tokens);
    return code;
}

int readHeader(Uiiwa* wa, Reporter& report) {
    // The header must lie whole in the current buffer; no further buffer is fetched for it.
    if (sqluIxfRemaining(wa) < header::kSize) {
        report.say(kHeaderShort);
        return kHeaderShort;
    }
    const uint8_t* h = wa->bufferPos;
    wa->bufferPos += header::kSize;
    report.data(kProbeHeaderBytes, h, header::kSize);
    int32_t length = 0;
    // Length and record type are checked first and end the reading at once, since the other fields
    // mean nothing if this is not a header record.
    if (!readRecordLength(h, &length)) {
        report.say(kHeaderLengthNotNumber);
        return kHeaderLengthNotNumber;
    }
    if (length < header::kMinLength) {
        report.say(kHeaderTooShort);
        return kHeaderTooShort;
    }
    if (h[kType] != 'H') {
        report.say(kHeaderNotH);
        return kHeaderNotH;
    }
    // Steps that report and go on: the last code raised is returned.
    int32_t error = 0;
    // Lets one pass report several faults in the header. A wrong identifier together with a wrong
    // version gives both messages, and the later code, -3059, is returned.
    auto raise = [&](int32_t code) {
        report.say(code);
        error = code;
    };
    if (std::memcmp(h + header::kIdentifier, "IXF", header::kIdentifierWidth) != 0) raise(kNotIxf);
    // Compared as text, so only these exact four digits are taken. For any other value wa->version
    // is not changed.
    if (std::memcmp(h + header::kVersion, "0002", header::kVersionWidth) == 0) wa->version = 2;
    else if (std::memcmp(h + header::kVersion, "0001", header::kVersionWidth) == 0) wa->version = 1;
    else raise(kBadVersion);
    int32_t count = 0;
    if (readNumber(h + header::kHeadingCount, header::kHeadingCountWidth, &count) && count >= 1)
        wa->headingRecordCount = count;
    else
        raise(kBadHeadingCount);
    int32_t single = 0, dbl = 0;
    if (readNumber(h + header::kSingleByteCp, header::kCpWidth, &single))
        wa->fileSingleByteCodePage = static_cast<uint32_t>(single);
    else
        raise(kBadSingleByteCp);
    // Unlike the fields above, this one returns at once, and its code takes the place of any
    // raised before.
    if (!readNumber(h + header::kDoubleByteCp, header::kCpWidth, &dbl)) {
        report.say(kBadDoubleByteCp);
        return kBadDoubleByteCp;
    }
    wa->fileDoubleByteCodePage = static_cast<uint32_t>(dbl);
    // Placed before the code-page work, which needs both numbers to have been read.
    if (error) return error;
    // Works on the block that decideCodePages compares afterwards, so it has to come first. A
    // failure is reported with the single-byte code, whichever of the two numbers caused it.
    if (sqluGetFileCodepage(codePages(wa), wa->fileSingleByteCodePage, wa->fileDoubleByteCodePage)) {
        report.say(kBadSingleByteCp);
        return kBadSingleByteCp;
    }
    std::memcpy(wa->fileDate, h + header::kDate, header::kDateWidth);
    std::memcpy(wa->fileTime, h + header::kTime, header::kTimeWidth);
    report.data(kProbeDate, wa->fileDate, sizeof wa->fileDate);
    // Only the leading part of the product field is compared, blanks included. The flag is set on
    // a match and otherwise left as it was.
    if (std::memcmp(h + header::kProduct, "KVT   ", header::kFamilyWidth) == 0 ||
        std::memcmp(h + header::kProduct, "DBM   ", header::kFamilyWidth) == 0)
        wa->writtenByProduct = 1;
    // The header's texts go in as the bytes they are, each cut to its field.
    const uint16_t lengths[3] = {header::kProductWidth, header::kDateWidth, header::kTimeWidth};
    const char* tokens[3] = {reinterpret_cast<const char*>(h + header::kProduct),
                             reinterpret_cast<const char*>(h + header::kDate),
                             reinterpret_cast<const char*>(h + header::kTime)};
    report.say(kHeaderRead, 3, lengths, tokens);
    // The header bytes stay valid: the buffer is not handed on before here.
    const int result = decideCodePages(wa, report, h);
    // Only errors stop here. A warning is kept, the tail is still passed over, and the warning
    // becomes the result.
    if (result < 0) return result;
    if (length > header::kMinLength) {
        if (int rc = passOver(wa, report, length - header::kMinLength, kHeaderShort)) return rc;
    }
    return result;
}

// The critical-error entries of a version that is neither 1 nor 2.
int badVersion(Uiiwa* wa, Reporter& report, char recordType) {
    report.say(kBadVersionField);
    char text[96];
    // The record type is put into the text, and two bytes of 0xFF close it. The finished text is
    // well within the 96 bytes.
    std::snprintf(text, sizeof text, "Critical Error: Invalid value in pUiiwa->version while reading '%c' record%c%c",
                  recordType, 0xFF, 0xFF);
    (void)sqlt_logerr_str(SQLU_COMPONENT, kTraceTable & 0xFFFF, 0, text, nullptr, 0, SQLT_LEVEL_SEVERE);
    (void)sqlt_logerr_data("pUiiwa->version : ", &wa->version, sizeof wa->version, SQLT_LEVEL_SEVERE);
    return kBadVersionField;
}

// How many bytes a length field of a table record allows (0 to 256).
bool nameLength(const uint8_t* field, int32_t* length) {
    // Unlike a column's name, a length of 0 is allowed here.
    return readNumber(field, table::kLengthFieldWidth, length) && *length >= 0 && *length <= 256;
}

int readTable(Uiiwa* wa, Reporter& report) {
    int32_t minimum = 0;
    if (wa->version == 2) minimum = table::kMinLength;
    else if (wa->version == 1) minimum = table::kV1MinLength;
    else return badVersion(wa, report, 'T');
    uint8_t* record = nullptr;
    const int rc = sqluiign(wa, &record, minimum);
    // Nothing in wa has been set by this function yet, so the call can be made again from the top.
    if (rc == SQLU_IXF_CALL_AGAIN) return SQLU_IXF_RESUME_TABLE;
    if (rc == SQLU_IXF_END_OF_DATA) {
        report.say(kNoTable);
        return kNoTable;
    }
    if (rc < 0) return rc;
    if (record[kType] != 'T') {
        report.say(kTableNotT);
        return kTableNotT;
    }
    int32_t length = 0;
    if (!readRecordLength(record, &length)) {
        report.say(kTableLengthNotNumber);
        return kTableLengthNotNumber;
    }
    if (length < minimum) {
        report.say(kTableTooShort);
        return kTableTooShort;
    }
    uint8_t widened[table::kSize];
    const uint8_t* t = record;
    // From here on t is read in the version 2 layout, whether it points to the record itself or to
    // the widened copy.
    if (wa->version == 1) {
        widenTable(record, widened);
        t = widened;
    }
    int32_t error = 0;
    // As in the header, the marker and column count checks all run, and the last code raised is
    // the one returned.
    auto raise = [&](int32_t code) {
        report.say(code);
        error = code;
    };
    if (t[table::kMarkerC] != 'C') raise(kMarkerC);
    if (t[table::kMarkerM] != 'M') raise(kMarkerM);
    if (std::memcmp(t + table::kMarkerPC, "PC   ", table::kMarkerPCWidth) != 0) raise(kMarkerPC);
    if (t[table::kMarkerI] != 'I') raise(kMarkerI);
    int32_t columns = 0;
    if (readNumber(t + table::kColumnCount, table::kColumnCountWidth, &columns) && columns >= 1)
        wa->ixfColumnCount = columns;
    else
        raise(kBadColumnCount);
    int32_t tableNameLength = 0;
    // Returns at once, ahead of the codes raised above, because the length is used for the message
    // token below.
    if (!nameLength(t + table::kNameLength, &tableNameLength)) {
        report.say(kBadNameLength);
        return kBadNameLength;
    }
    if (error) return error;
    int32_t result = 0;
    // The heading count takes in the header record, the table record and one record per column: 7
    // heading records go with 5 columns. A difference is only a warning.
    if (wa->headingRecordCount - 2 != wa->ixfColumnCount) {
        report.say(kHeadingCountDiffers);
        result = kHeadingCountDiffers;
    }
    // The texts for message 3153 are kept before the tail moves the buffers.
    char name[256], qualifier[256], source[table::kSourceWidth];
    std::memcpy(name, t + table::kName, 256);
    std::memcpy(qualifier, t + table::kQualifier, 256);
    std::memcpy(source, t + table::kSource, sizeof source);
    int32_t qualifierLength = 0;
    // Read now, while t still points to valid bytes, but reported only after the tail has been
    // passed over.
    const bool qualifierValid = nameLength(t + table::kQualifierLength, &qualifierLength);
    if (length > minimum) {
        if (int tail = passOver(wa, report, length - minimum, kNoTable)) return tail;
    }
    if (!qualifierValid) {
        report.say(kBadNameLength);
        // Replaces a heading count warning. The table message is still given, with an empty
        // qualifier, and the error is returned after it.
        result = kBadNameLength;
        qualifierLength = 0;  // an invalid qualifier is not shown
    }
    const uint16_t lengths[3] = {static_cast<uint16_t>(tableNameLength), static_cast<uint16_t>(qualifierLength),
                                 static_cast<uint16_t>(sizeof source)};
    const char* tokens[3] = {name, qualifier, source};
    report.say(kTableRead, 3, lengths, tokens);
    return result;
}

}  // namespace

// Has to run before the table and column readers, which take the file's version from wa.
extern "C" int sqluiirh(Uiiwa* wa) {
    Reporter report(wa, "SQLUIIRH", kTraceHeader);
    const int rc = readHeader(wa, report);
    return report.finish(rc);
}

// Takes no resume argument: after a call-again result the table record is simply asked for anew.
extern "C" int sqluiirt(Uiiwa* wa) {
    Reporter report(wa, "SQLUIIRT", kTraceTable);
    const int rc = readTable(wa, report);
    return report.finish(rc);
}
