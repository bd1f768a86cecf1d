// sqluiirc: the column records of an IXF file, one description per column,
// the placement of the columns over a row's data records, and the list of
// columns whose length prefixes count characters.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "ixfpipe.h"
#include "ixfreport.h"
#include "kvtnumbers.h"
#include "sqlocp.h"
#include "sqloenv.h"
#include "sqluixfmt.h"

namespace {

using namespace ixf;

constexpr const char* kRoutine = "SQLUIIRC";
// A negative code ends the whole run of column records: readColumns returns as soon as a column's
// result is below 0.
constexpr int32_t kBadVersionField = -3012, kLengthNotNumber = -3079, kTooShort = -3080, kNotC = -3081,
                  kInputEnded = -3082, kBadDataRecord = -3083, kBadPosition = -3084, kOutOfPlace = -3085,
                  kBadMarker = -3517, kInterrupted = -3005;
// Positive codes are warnings. The column is usually marked not loadable, but its placement is
// still checked and the next column record is read.
constexpr int32_t kBadName = 3155, kBadNullable = 3156, kBadType = 3157, kBadSingleCp = 3158, kBadDoubleCp = 3159,
                  kBadLength = 3160, kBadPrecision = 3161, kBadScale = 3162, kBlankFloat = 3163,
                  kBadFloatLength = 3164, kUnsupported = 3165;
constexpr int kRefuseLocatorsSetting = 378;

// The name field as a message token: its bytes without the trailing blanks,
// within the room an sqlca has for one token.
struct NameToken {
    // Points into the record and is not ended by a zero byte, so it is good only with length, and
    // only while the record's bytes stay where they are.
    const char* text;
    uint16_t length;
    explicit NameToken(const uint8_t* field) : text(reinterpret_cast<const char*>(field)) {
        // Counts back from the end of the field: "ID" followed by blanks gives 2, and an all-blank
        // field gives 0. Blanks inside a name are kept.
        size_t n = column::kNameWidth;
        while (n > 0 && field[n - 1] == ' ') --n;
        length = static_cast<uint16_t>(std::min<size_t>(n, SQLU_TOKEN_ROOM - 1));
    }
};

bool characterFamily(int32_t t) {
    return t == 448 || t == 452 || t == 456 || t == 396 || t == 408 || t == 920 || t == 964;
}
bool graphicFamily(int32_t t) { return t == 464 || t == 468 || t == 472 || t == 412 || t == 924 || t == 968; }
bool binaryFamily(int32_t t) { return t == 404 || t == 916 || t == 960; }
bool locatorType(int32_t t) { return t == 960 || t == 964 || t == 968; }
// For these types readLength ignores the length field and leaves length and scale at 0.
bool fixedSizeType(int32_t t) { return t == 384 || t == 388 || t == 392 || t == 492 || t == 496 || t == 500; }
// The list is exactly the character, graphic and binary families together. A type added to one of
// those needs an entry here too, or readLength turns it down as unsupported.
bool lengthType(int32_t t) {
    switch (t) {
        case 396: case 404: case 408: case 412: case 448: case 452: case 456: case 464: case 468: case 472:
        case 916: case 920: case 924: case 960: case 964: case 968: return true;
        default: return false;
    }
}

// Locators are refused only if the setting can be read and its text is a flag that gives 1. A
// failed read leaves them accepted.
bool locatorsRefused() {
    const char* text = nullptr;
    return sqloGetEnvInternal(kRefuseLocatorsSetting, &text) == 0 && sqloStr2Flag(text) == 1;
}

// One column record's reading: the result so far and the column in hand.
class ColumnReader {
public:
    // The record must already have the version 2 layout, since nearly every offset used here
    // belongs to it; readColumns widens a version 1 record first.
    ColumnReader(Uiiwa* wa, Reporter& report, const uint8_t* record, IxfColumn* column)
        : wa_(wa), report_(report), r_(record), c_(column), name_(record + column::kName) {}

    // Steps 5 to 15; the result: 0, the first warning, or an error.
    int32_t read(int32_t index) {
        // Cleared before the first check, because the steps below only ever set the mark and two
        // of them test it.
        c_->notLoadable = 0;
        readName();
        readNullable();
        const bool typeValid = readType();
        if (typeValid) checkMarker();
        readCodePages();
        // Runs only on a column with no mark so far. A type or code page that could not be read
        // was never stored, so comparing them would use whatever the entry held before.
        if (c_->notLoadable == 0) checkFamily();
        readLength();
        readPlacement(index);
        return result_;
    }

private:
    // The first code stays the result: after 3156 a later 3160 is still said, but 3156 is
    // returned. An error already in result_ is not replaced either.
    void warn(int32_t code, bool markColumn = true) {
        if (markColumn) c_->notLoadable = -1;
        say(code);
        if (result_ == 0) result_ = code;
    }
    // Unlike warn, this replaces an earlier result, so a warning can't hide the code that has to
    // stop the reading.
    void error(int32_t code) {
        c_->notLoadable = -1;
        say(code);
        result_ = code;
    }
    void say(int32_t code) {
        const uint16_t length = name_.length;
        const char* token = name_.text;
        report_.say(code, 1, &length, &token);
    }
    // Works as warn does, but the message has two tokens, first the type field as it stands in the
    // record, then the name.
    void sayTypeAndName(int32_t code) {
        c_->notLoadable = -1;
        const uint16_t lengths[2] = {column::kTypeWidth, name_.length};
        const char* tokens[2] = {reinterpret_cast<const char*>(r_ + column::kType), name_.text};
        report_.say(code, 2, lengths, tokens);
        if (result_ == 0) result_ = code;
    }

    void readName() {
        int32_t length = 0;
        const uint8_t* field = r_ + column::kNameLength;
        if (!readNumber(field, column::kNameLengthWidth, &length) || length < 1 || length > 256) {
            // The warning is given in either case. If leadingDigits gives 0 for the field, the
            // column stays loadable; otherwise it is marked as well. The name and its length are
            // not stored on this path.
            const bool keepLoadable = leadingDigits(field, column::kNameLengthWidth) == 0;
            warn(kBadName, !keepLoadable);
            return;
        }
        const sqluCodePageBlock* cp = codePages(wa_);
        // With equal code pages, or when the caller accepts the file's code pages as they are, the
        // whole field is copied with its trailing blanks and no conversion; nameLength tells how
        // much of it counts.
        if (cp->inputCodePage == cp->databaseCodePage || wa_->acceptCodePages == 1) {
            c_->nameLength = static_cast<uint16_t>(length);
            std::memcpy(c_->name, r_ + column::kName, column::kNameWidth);
            return;
        }
        const char* source = reinterpret_cast<const char*>(r_ + column::kName);
        SQLO_CPCV_OUTPUT out{};
        out.target = c_->name;
        out.room = sizeof c_->name;
        out.option24 = out.option25 = out.option26 = 1;
        uint32_t left = 0;
        const int rc = sqlocpcv(&source, static_cast<size_t>(length), cp->inputCodePage, cp->databaseCodePage, 0,
                                &out, &left);
        // The converted length is the room offered minus the room left over, since conversion can
        // change the number of bytes. It is set before rc is tested, so a conversion that stopped
        // early also leaves a length.
        c_->nameLength = static_cast<uint16_t>(sizeof c_->name - out.room);
        if (rc == 0) return;
        const int code = sqluCpcvError(cp->inputCodePage, cp->databaseCodePage, sizeof c_->name, source,
                                       static_cast<size_t>(length), wa_->loadCommon, kRoutine, rc, wa_->sqlca);
        // sqluCpcvError turns the conversion's return code into a message code, and 0 means the
        // column goes on as normal. Setting result_ directly loses nothing, because readName is
        // the first step.
        if (code != 0) {
            c_->notLoadable = -1;
            result_ = code;
        }
    }

    // Stores 1 for nullable, 0 for not null and 2 for not null with default. Any flag other than Y
    // or N leaves the field unset and marks the column.
    void readNullable() {
        const uint8_t flag = r_[column::kNullable];
        if (flag == 'Y') {
            c_->nullable = 1;
        } else if (flag == 'N') {
            // Version 2 has a flag byte for the default. Version 1 is recognised by the first 22
            // bytes of the description, and the leading blank is part of the text compared.
            const bool withDefault = wa_->version == 2
                                         ? r_[column::kDefault] == 'Y'
                                         : std::memcmp(r_ + column::kDescription, " NOT NULL WITH DEFAULT", 22) == 0;
            c_->nullable = withDefault ? 2 : 0;
        } else {
            warn(kBadNullable);
        }
    }

    bool readType() {
        int32_t type = 0;
        if (!readNumber(r_ + column::kType, column::kTypeWidth, &type) || type < 1 || type > 999) {
            warn(kBadType);
            return false;
        }
        // The file-reference types of older writers.
        if (type >= 804 && type <= 813 && (type % 4 == 0 || type % 4 == 1)) type += 112;
        c_->typeCode = static_cast<int16_t>(type);
        return true;
    }

    // The marker byte lies at a different offset in each version. A value outside the four
    // accepted ones is an error and not a warning, so the column's placement is not recorded and
    // the reading ends with this column.
    void checkMarker() {
        const uint8_t marker = r_[wa_->version == 2 ? column::kMarker : column::kV1Marker];
        if (marker == 'D' || marker == 'R' || marker == '0' || marker == ' ') return;
        c_->notLoadable = -1;
        report_.say(kBadMarker);
        result_ = kBadMarker;
    }

    void readCodePages() {
        int32_t single = 0, dbl = 0;
        // The two code pages are read independently, so one record can give both warnings. A field
        // that fails is not stored.
        if (readNumber(r_ + column::kSingleByteCp, column::kCpWidth, &single))
            c_->singleByteCodePage = static_cast<uint32_t>(single);
        else
            warn(kBadSingleCp);
        if (readNumber(r_ + column::kDoubleByteCp, column::kCpWidth, &dbl))
            c_->doubleByteCodePage = static_cast<uint32_t>(dbl);
        else
            warn(kBadDoubleCp);
    }

    void checkFamily() {
        const int32_t t = c_->typeCode;
        const uint32_t sb = c_->singleByteCodePage, db = c_->doubleByteCodePage;
        // A character column may have both code pages 0, but not a double-byte one alone. A
        // graphic column needs a double-byte code page, and a binary column must have neither. So
        // type 452 with 0 and 0 passes, while type 464 with 0 and 0 gives 3157.
        const bool wrong = (characterFamily(t) && sb == 0 && db != 0) || (graphicFamily(t) && db == 0) ||
                           (binaryFamily(t) && (sb != 0 || db != 0));
        if (wrong) warn(kBadType);
    }

    void readLength() {
        // Zeroed before any return, so a column that is not loadable, or whose length is turned
        // down, holds 0 and not a value from earlier use.
        c_->scale = 0;
        c_->length = 0;
        if (c_->notLoadable) return;
        const int32_t t = c_->typeCode;
        uint8_t field[column::kColumnLengthWidth];
        // Works on a copy, because a blank float length is filled in below and the record itself
        // must stay unchanged.
        std::memcpy(field, r_ + column::kColumnLength, sizeof field);
        if (fixedSizeType(t)) return;
        if (t == 480) {
            // A blank length is taken as 8. The message goes out through say and not warn, so the
            // column stays loadable and the result does not change.
            if (std::memcmp(field, "     ", sizeof field) == 0) {
                std::memcpy(field, "00008", sizeof field);
                say(kBlankFloat);
            }
            int32_t length = 0;
            if (readNumber(field, sizeof field, &length) && (length == 4 || length == 8))
                c_->length = static_cast<uint16_t>(length);
            else
                warn(kBadFloatLength);
            return;
        }
        if (t == 484) {
            int32_t precision = 0, scale = 0;
            // The field holds two numbers, three digits of precision and then two of scale:
            // "01502" is precision 15, scale 2.
            if (readNumber(field, 3, &precision) && precision >= 1 && precision <= 31) {
                c_->length = static_cast<uint16_t>(precision);
            } else {
                warn(kBadPrecision);
                // With the precision unknown, the scale is checked against the largest one
                // allowed, so that a bad scale is still reported in the same pass.
                precision = 31;
            }
            if (readNumber(field + 3, 2, &scale) && scale >= 0 && scale <= precision)
                c_->scale = static_cast<uint16_t>(scale);
            else
                warn(kBadScale);
            return;
        }
        // Has to come before the lengthType test, which also accepts the locator types and would
        // let them through.
        if (locatorType(t) && locatorsRefused()) {
            sayTypeAndName(kUnsupported);
            return;
        }
        if (lengthType(t)) {
            int32_t length = 0;
            if (readNumber(field, sizeof field, &length) && length >= 1 && length <= 32767)
                c_->length = static_cast<uint16_t>(length);
            else
                warn(kBadLength);
            return;
        }
        sayTypeAndName(kUnsupported);
    }

    void readPlacement(int32_t index) {
        int32_t dataRecord = 0;
        if (readNumber(r_ + column::kDataRecord, column::kDataRecordWidth, &dataRecord) && dataRecord >= 1 &&
            dataRecord <= 999) {
            c_->dataRecordNumber = static_cast<uint16_t>(dataRecord);
        } else {
            // The reading goes on to the position, so a record with both fields wrong gets both
            // messages. The test of result_ further down then keeps the bad number out of the
            // shared placement state.
            error(kBadDataRecord);
        }
        const int32_t position = readPosition(r_ + column::kPosition, column::kPositionWidth);
        if (position < 1 || position > 32767) {
            error(kBadPosition);
            return;
        }
        c_->position = static_cast<uint32_t>(position);
        // Also catches an error from an earlier step, such as a bad marker. A column with only
        // warnings goes on, because its bytes still take up room in the data record.
        if (result_ < 0) return;
        // Columns must come in the order of the data. Record 1 at positions 1 and 12, then record
        // 2 at position 1, is accepted. A repeated position, a step backwards or a skipped record
        // is not. As the count starts at record 0, the first column has to be at record 1,
        // position 1.
        const bool sameRecord = dataRecord == wa_->currentDataRecord && c_->position > wa_->lastPosition;
        const bool nextRecord = c_->position == 1 && dataRecord == wa_->currentDataRecord + 1;
        if (!sameRecord && !nextRecord) {
            error(kOutOfPlace);
            return;
        }
        wa_->currentDataRecord = dataRecord;
        wa_->lastPosition = c_->position;
        // Records can only go up by one, so the latest number is also the count.
        wa_->dataRecordCount = dataRecord;
        // Each column overwrites the entry, so it ends up with the zero-based index of the last
        // column in that data record.
        if (wa_->dataRecords) wa_->dataRecords[dataRecord - 1].lastColumn = static_cast<uint16_t>(index);
        noteLengthFix(index);
        // Asked once per placed column. The code is negative, so readColumns stops after this one.
        if (interrupted(wa_)) result_ = kInterrupted;
    }

    void noteLengthFix(int32_t index) {
        if (c_->notLoadable || wa_->lengthFixCount >= SQLU_IXF_MAX_COLUMNS) return;
        const bool singleByteTarget = codePages(wa_)->databaseDoubleByte == 0;
        const int32_t t = c_->typeCode;
        // Types 464 and 472 are listed when the database has no double-byte code page, and type
        // 412 when it has one. Indexes are zero-based and, as columns are read in order,
        // ascending.
        if ((singleByteTarget && (t == 464 || t == 472)) || (!singleByteTarget && t == 412))
            wa_->lengthFixColumns[wa_->lengthFixCount++] = index;
    }

    Uiiwa* wa_;
    Reporter& report_;
    const uint8_t* r_;
    IxfColumn* c_;
    NameToken name_;
    // 0 while all is well, above 0 for the first warning, below 0 for an error.
    int32_t result_ = 0;
};

int badVersion(Uiiwa* wa, Reporter& report) {
    report.say(kBadVersionField);
    char text[96];
    std::snprintf(text, sizeof text, "Critical Error: Invalid value in pUiiwa->version while reading 'C' record%c%c",
                  0xFF, 0xFF);
    (void)sqlt_logerr_str(SQLU_COMPONENT, kTraceColumns & 0xFFFF, 0, text, nullptr, 0, SQLT_LEVEL_SEVERE);
    (void)sqlt_logerr_data("pUiiwa->version : ", &wa->version, sizeof wa->version, SQLT_LEVEL_SEVERE);
    return kBadVersionField;
}

void clearTargetEntries(Uiiwa* wa, int32_t i) {
    // The three arrays are optional, and a null one is skipped. A slot may be cleared again when a
    // column is resumed, which changes nothing.
    if (wa->prefixSize) wa->prefixSize[i] = 0;
    if (wa->nullIndicator) wa->nullIndicator[i] = nullptr;
    if (wa->lobDescriptor) wa->lobDescriptor[i] = nullptr;
}

int readColumns(Uiiwa* wa, Reporter& report, int32_t resume) {
    int32_t minimum = 0;
    if (wa->version == 2) minimum = column::kMinLength;
    else if (wa->version == 1) minimum = column::kV1MinLength;
    else return badVersion(wa, report);
    // A resumed call keeps the counters, the placement state and the column index in wa; clearing
    // them would start the numbering again in the middle of the records.
    if (resume == 0) {
        wa->dataRecordCount = 0;
        wa->lengthFixCount = 0;
        wa->currentDataRecord = 0;
        wa->lastPosition = 1;
        wa->columnIndex = 0;
        wa->selectedCount = 0;
    }
    int32_t result = 0;
    for (; wa->columnIndex < wa->ixfColumnCount16; ++wa->columnIndex) {
        const int32_t i = wa->columnIndex;
        clearTargetEntries(wa, i);
        uint8_t* record = nullptr;
        const int rc = sqluiign(wa, &record, minimum);
        // The column index has not moved yet, so the resumed call asks for this same column
        // record.
        if (rc == SQLU_IXF_CALL_AGAIN) return SQLU_IXF_RESUME_COLUMNS;
        if (rc == SQLU_IXF_END_OF_DATA) {
            report.say(kInputEnded);
            return kInputEnded;
        }
        if (rc < 0) return rc;
        if (record[kType] != 'C') {
            report.say(kNotC);
            return kNotC;
        }
        int32_t length = 0;
        if (!readRecordLength(record, &length)) {
            report.say(kLengthNotNumber);
            return kLengthNotNumber;
        }
        if (length < minimum) {
            report.say(kTooShort);
            return kTooShort;
        }
        uint8_t widened[column::kSize];
        const uint8_t* r = record;
        // Brings the older record into the version 2 layout in a local buffer, so ColumnReader
        // needs one set of offsets. The buffer lives until the end of this pass, longer than the
        // reader that points into it.
        if (wa->version == 1) {
            widenColumn(record, widened);
            r = widened;
        }
        IxfColumn* c = &wa->columns[i];
        ColumnReader reader(wa, report, r, c);
        const int32_t code = reader.read(i);
        // An error always wins; otherwise the first warning among the columns is kept.
        if (code < 0) result = code;
        else if (result == 0) result = code;
        // The list is packed and its numbers start at 1: if the second of three columns is not
        // loadable, it holds 1 and 3.
        if (c->notLoadable == 0 && wa->selected) wa->selected[wa->selectedCount++].columnNumber = uint16_t(i + 1);
        if (result < 0) {
            // The return skips the loop's own increment, so the index is moved past this column
            // here.
            ++wa->columnIndex;
            return result;
        }
        // The tail is skipped only after the reader is done, because passing over it can change
        // the buffer that the record lies in.
        if (length > minimum) {
            if (int tail = passOver(wa, report, length - minimum, kInputEnded)) return tail;
        }
    }
    return result;
}

}  // namespace

// A resume of 0 starts with the first column; any other value continues at the column index kept
// in wa.
extern "C" int sqluiirc(Uiiwa* wa, int32_t resume) {
    Reporter report(wa, kRoutine, kTraceColumns);
    const int rc = readColumns(wa, report, resume);
    return report.finish(rc);
}
