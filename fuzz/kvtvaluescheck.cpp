/*
 * Runs one fuzz input through the engine's value services and checks properties that must hold for
 * whatever bytes arrive. The first header byte picks one of four checks: conversion between types,
 * key comparison, reading text into stored bytes, or printing stored bytes as text. The other
 * header bytes choose types, shapes, code pages and flags, and the rest of the input supplies the
 * values. Output areas are filled with a known pattern beforehand, so stray writes show. Each
 * check returns an empty string or the first broken rule, and passes the service's own code out
 * through its result parameter.
 */
#include "kvtvaluescheck.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

#include "kvtnumbers.h"
#include "sqlnls.h"
#include "sqlr.h"
#include "sqlv.h"

namespace {

// Filled from valuetypes.def by letting KVT_VALUETYPE expand to its code and the other two macros
// to nothing. The header bytes index it modulo its size, so a changed number of entries makes a
// saved input pick other types.
constexpr uint16_t kTypes[] = {
#define KVT_VALUETYPE(name, code, text, sqltype, storage, bytes, compare, nullableCompare, meaning) code,
#define KVT_TYPENAME(text, type, form, length, scale, meaning)
#define KVT_NUMBER(name, value, meaning)
#include "valuetypes.def"
#undef KVT_NUMBER
#undef KVT_TYPENAME
#undef KVT_VALUETYPE
};
// Indexed modulo its nine entries: a header byte of 10 picks entry 1, which is 1208.
constexpr uint16_t kCodePages[] = {0, 1208, 1200, 819, 37, 943, 13488, 874, 4711};
constexpr uint8_t kGuard = 0xA5;
constexpr size_t kGuardBytes = 16;

// The input after its header bytes.
struct Input {
    const uint8_t* data;
    size_t size;
    uint8_t at(size_t i) const { return i < size ? data[i] : 0; }
};

// Bytes in an area of exactly their size (a read past it is an address error).
using Bytes = std::vector<uint8_t>;

// The stored width of a fixed type, 0 for the others.
size_t widthOf(uint16_t type, int precision) {
    switch (type) {
    case SQLV_TYPE_SMALLINT: return 2;
    case SQLV_TYPE_INTEGER:
    case SQLV_TYPE_REAL: return 4;
    case SQLV_TYPE_BIGINT:
    case SQLV_TYPE_DOUBLE: return 8;
    case SQLV_TYPE_DATE: return SQLV_DATE_SIZE;
    case SQLV_TYPE_TIME: return SQLV_TIME_SIZE;
    case SQLV_TYPE_TIMESTAMP: return SQLV_TIMESTAMP_SIZE;
    // The shapes that are not valid still need an area, so precision 0 gets the room of 1 and
    // precision 32 that of 31.
    case SQLV_TYPE_DECIMAL: return static_cast<size_t>(sqlzPackedLength(std::clamp(precision, 1, 31)));
    default: return 0;
    }
}

// Makes a DECIMAL length word, scale in the high byte and precision in the low one. The scale can
// be one more than the precision: bytes 5 and 20 give precision 5, scale 20 % 7 = 6 and the word
// 0x0605. The precision also goes out by reference, for sizing the area.
int16_t shapeOf(uint8_t precisionByte, uint8_t scaleByte, int& precision) {
    precision = precisionByte % 33;  // 0 and 32 are shapes that are not valid
    const int scale = scaleByte % (precision + 2);
    return static_cast<int16_t>(scale << 8 | precision);
}

// A value of `type` over `raw`: a fixed type gets its width (padded with
// zeros), any other the raw bytes.
sqlz_value valueOf(uint16_t type, int16_t decimalShape, int precision, const uint8_t* raw, size_t size, Bytes& area,
                   uint16_t codepage) {
    const size_t width = widthOf(type, precision);
    // The limit of 32767 for types without a fixed width keeps the size within the 16-bit length
    // word.
    area.assign(raw, raw + std::min(size, width ? width : size_t{32767}));
    if (width) area.resize(width, 0);
    const int16_t length = type == SQLV_TYPE_DECIMAL ? decimalShape : static_cast<int16_t>(area.size());
    // The value only points into area, so the caller must keep area alive and unresized while
    // using it. With no bytes the value has length 0 and a null address, though it is not flagged
    // as null.
    return sqlz_value{type, length, 0, codepage, area.empty() ? nullptr : area.data()};
}

bool oneOf(int value, std::initializer_list<int> codes) {
    return std::find(codes.begin(), codes.end(), value) != codes.end();
}

std::string checkConvert(const uint8_t* header, Input rest, int& result) {
    const uint16_t from = kTypes[header[1] % std::size(kTypes)], to = kTypes[header[2] % std::size(kTypes)];
    int sourcePrecision = 0, targetPrecision = 0;
    const int16_t sourceShape = shapeOf(header[7], header[8], sourcePrecision);
    Bytes source;
    const sqlz_value value = valueOf(from, sourceShape, sourcePrecision, rest.data, rest.size, source,
                                     kCodePages[header[3] % std::size(kCodePages)]);
    // The target: its declared length, then the guard.
    // Mostly the type's own width for a fixed type, sometimes any length.
    const size_t width = widthOf(to, 0);
    // Gives 0 to 299: bytes 0x2C 0x01 make 300 and so 0, while 0x10 0x01 make 272.
    int16_t declared = static_cast<int16_t>((header[5] | header[6] << 8) % 300);
    // Three of four values of header[6] give a fixed type its own width. The fourth keeps the
    // arbitrary length, so an INTEGER target can be declared with 3 bytes.
    if (width && header[6] % 4 != 0) declared = static_cast<int16_t>(width);
    if (to == SQLV_TYPE_DECIMAL) declared = shapeOf(header[5], header[6], targetPrecision);
    // A DECIMAL's room is its packed length; every other target's its length word.
    const size_t room = to == SQLV_TYPE_DECIMAL ? widthOf(to, targetPrecision) : static_cast<size_t>(declared);
    // The whole area starts as guard bytes. Even a target of length 0 thus has a valid address,
    // and its first byte is already guarded.
    Bytes area(room + kGuardBytes, kGuard);
    const uint16_t codepage = kCodePages[header[4] % std::size(kCodePages)];
    sqlz_value target{to, declared, 0x20, codepage, area.data()};
    result = sqlrxciu(nullptr, &value, &target);
    // The rules from here on hold for every result, so a conversion that fails must also leave the
    // guard and the target's description alone.
    if (!oneOf(result, {0, SQLR_STRING_TRUNCATED, SQLR_NUMBER_OVERFLOW, SQLR_NOT_A_NUMBER, SQLR_EMPTY_FIELD,
                        SQLR_NOT_CONVERTIBLE, SQLO_CALL_FAILED, SQLV_DATE_NOT_VALID, SQLV_DATE_OUT_OF_RANGE,
                        SQLV_TIME_NOT_VALID, SQLV_TIMESTAMP_NOT_VALID, SQLO_CP_NO_CONVERSION, SQLO_CP_TRUNCATED,
                        SQLO_NO_RESOURCES}))
        return "sqlrxciu answered a code outside its own";
    for (size_t i = room; i < area.size(); ++i)
        if (area[i] != kGuard) return "sqlrxciu wrote past the target's declared length";
    if (target.flags != 0x20 || target.codepage != codepage || target.type != to)
        return "sqlrxciu changed the target's flags, code page or type";
    // Only these two types may come back with a new length, and it must lie between 0 and the
    // declared one. Every other target, LONG VARCHAR included, must keep its length word.
    const bool varying = to == SQLV_TYPE_VARCHAR || to == SQLV_TYPE_VARGRAPHIC;
    if (!varying && target.length != declared) return "sqlrxciu changed a fixed target's length";
    if (varying && (target.length < 0 || target.length > declared)) return "a varying target's length beyond its room";
    return "";
}

// Two values for one compare code, as a key of its column holds them.
uint16_t typeOfCode(int code) {
    switch (code) {
    case SQLV_COMPARE_UINT32:
    case SQLV_COMPARE_INT32:
    case SQLV_COMPARE_INT32_NULLABLE: return SQLV_TYPE_INTEGER;
    case SQLV_COMPARE_INT16:
    case SQLV_COMPARE_INT16_NULLABLE: return SQLV_TYPE_SMALLINT;
    case SQLV_COMPARE_INT64:
    case SQLV_COMPARE_INT64_NULLABLE: return SQLV_TYPE_BIGINT;
    case SQLV_COMPARE_DOUBLE:
    case SQLV_COMPARE_DOUBLE_NULLABLE: return SQLV_TYPE_DOUBLE;
    case SQLV_COMPARE_FLOAT:
    case SQLV_COMPARE_FLOAT_NULLABLE: return SQLV_TYPE_REAL;
    case SQLV_COMPARE_DECIMAL:
    case SQLV_COMPARE_DECIMAL_NULLABLE: return SQLV_TYPE_DECIMAL;
    case SQLV_COMPARE_DBCS:
    case SQLV_COMPARE_DBCS_NULLABLE:
    case SQLV_COMPARE_UCA_UTF16:
    case SQLV_COMPARE_UCA_UTF16_NULLABLE: return SQLV_TYPE_VARGRAPHIC;
    // Takes the remaining character codes, and also numbers that name no comparison, which
    // sqlvKeyCompare may refuse.
    default: return SQLV_TYPE_VARCHAR;
    }
}

bool isAnswer(int answer) { return answer == SQLV_EQUAL || answer == SQLV_GREATER || answer == SQLV_LESS; }

// Anything but less or greater comes back unchanged, so equal is its own opposite.
int opposite(int answer) { return answer == SQLV_LESS ? SQLV_GREATER : answer == SQLV_GREATER ? SQLV_LESS : answer; }

std::string checkCompare(const uint8_t* header, Input rest, int& result) {
    // Runs from -3 to 41, so that numbers without a comparison routine can be tried too.
    const int code = header[1] % 45 - 3;
    const uint16_t type = typeOfCode(code);
    int pa = 0, pb = 0;
    // Each of the two bytes gives one value's precision and, by its high half, the other's scale.
    // 0x25 and 0x31 make precision 4 with scale 3 for a, and precision 16 with scale 2 for b.
    const int16_t shapeA = shapeOf(header[3], header[4] >> 4, pa), shapeB = shapeOf(header[4], header[3] >> 4, pb);
    // The first value gets at most 63 bytes of the rest and the second what remains. The + 1 lets
    // either side be empty. The bits of header[2] used here also choose the flags and tables
    // below.
    const size_t split = rest.size ? (header[2] >> 2) % (rest.size + 1) : 0;
    const uint16_t codepage = header[2] & 0x02 ? 13488 : 1200;
    Bytes x, y;
    sqlz_value a = valueOf(type, shapeA, pa, rest.data, split, x, codepage);
    sqlz_value b = valueOf(type, shapeB, pb, rest.data + split, rest.size - split, y, codepage);
    // Only the flag is set. The data and length stay as they were, so a null value still carries
    // bytes.
    if (header[2] & 0x01) a.flags = SQLZ_VALUE_NULL;
    if (header[2] & 0x80) b.flags = SQLZ_VALUE_NULL;
    unsigned char weights[256];
    // Small letters weigh the same as capitals, 'a' (97) as 65, so different bytes can compare as
    // equal under this table.
    for (int i = 0; i < 256; ++i) weights[i] = static_cast<unsigned char>(i >= 'a' && i <= 'z' ? i - 32 : i);
    SQLRXNLS nls;
    sqlvInitNls(&nls, header[2] & 0x04 ? 874 : 1208, header[2] & 0x08 ? weights : nullptr);
    result = sqlvKeyCompare(&nls, code, &a, &b);
    const int back = sqlvKeyCompare(&nls, code, &b, &a);
    if (!isAnswer(result) && !oneOf(result, {SQLNLS_COLLATION_FAILED, SQLV_NO_COMPARE_ROUTINE, SQLO_CALL_FAILED}))
        return "sqlvKeyCompare answered a code outside its own";
    // Both directions must give an answer or both must fail. Two failures need not have the same
    // code.
    if (isAnswer(result) != isAnswer(back) || (isAnswer(result) && back != opposite(result)))
        return "the other way round did not give the opposite answer";
    // Holds for a null value as well: if comparing it with itself gives an answer, that must be
    // equal.
    const int self = sqlvKeyCompare(&nls, code, &a, &a);
    if (isAnswer(self) && self != SQLV_EQUAL) return "a value is not equal to itself";
    const SQLV_KEY_PART descending{0, 1, code};
    const int turned = sqlvKeyCompareParts(&nls, &descending, 1, &a, &b);
    // Equal stays equal and less becomes greater. Anything else is expected to become less, which
    // covers greater and also the codes by which the plain comparison failed.
    if (turned != (result == SQLV_EQUAL ? SQLV_EQUAL : result == SQLV_LESS ? SQLV_GREATER : SQLV_LESS))
        return "a descending part did not turn the answer";
    return "";
}

// The sign nibble a reader writes for a packed decimal's bytes: 0xD for a
// minus value that is not zero, else 0xC.
Bytes canonical(Bytes packed) {
    // Sign nibbles 0xB and 0xD both mean minus. Bytes 0x12 0x3B become 0x12 0x3D, while 0x00 0x0D,
    // a minus zero, becomes 0x00 0x0C. The argument must not be empty, as its last byte is read at
    // once.
    const int sign = packed.back() & 0x0F;
    bool zero = (packed.back() >> 4) == 0;
    for (size_t i = 0; i + 1 < packed.size(); ++i) zero = zero && packed[i] == 0;
    packed.back() = static_cast<uint8_t>((packed.back() & 0xF0) | ((sign == 0xB || sign == 0xD) && !zero ? 0xD : 0xC));
    return packed;
}

// A text reader: nothing written when it refuses; what it reads prints as
// text that reads back to the same bytes.
std::string checkTextReader(const uint8_t* header, Input rest, int& result) {
    const char* text = reinterpret_cast<const char*>(rest.data);
    const auto length = static_cast<uint32_t>(rest.size);
    Bytes out(SQLR_MAX_DECIMAL_BYTES + kGuardBytes, kGuard);
    // Starts as zeros, so an empty first byte later shows that printing failed or produced
    // nothing.
    char printed[64] = {};
    Bytes again(SQLR_MAX_DECIMAL_BYTES, 0);
    size_t written = 0;
    int readBack = 0;
    switch (header[1] % 5) {
    case 0:
        result = sqlvdate(text, length, out.data(), nullptr);
        written = SQLV_DATE_SIZE;
        if (result == 0 && sqlvdate2char(out.data(), SQLV_FORM_ENGINE, printed) == 0)
            readBack = sqlvdate(printed, static_cast<uint32_t>(std::strlen(printed)), again.data(), nullptr);
        break;
    case 1:
        result = sqlvtime(text, length, out.data());
        written = SQLV_TIME_SIZE;
        if (result == 0 && sqlvtime2char(out.data(), header[2] & 1, printed) == 0)
            readBack = sqlvtime(printed, static_cast<uint32_t>(std::strlen(printed)), again.data());
        break;
    case 2:
        result = sqlvstmp(text, length, out.data());
        written = SQLV_TIMESTAMP_SIZE;
        if (result == 0 && sqlvstmp2char(out.data(), header[2] & 1, printed) == 0)
            readBack = sqlvstmp(printed, static_cast<uint32_t>(std::strlen(printed)), again.data());
        break;
    case 3: {
        int32_t precision = 0, scale = 0, p2 = 0, s2 = 0;
        result = sqlrxa2d(text, length, out.data(), &precision, &scale);
        // The precision counts only after success. A refusal is tested against the whole area, so
        // written does not matter then.
        written = result == 0 ? static_cast<size_t>(sqlzPackedLength(precision)) : 0;
        if (result == 0 && sqlrxDecToCharWithDelimiter(out.data(), printed, precision, scale, '.') == 0) {
            readBack = sqlrxa2d(printed, static_cast<uint32_t>(std::strlen(printed)), again.data(), &p2, &s2);
            // Reading the printed text may find another precision and scale for the same number.
            // The value is brought back to the first shape in place, since packed bytes can be
            // compared only in equal shapes.
            if (readBack == 0) readBack = sqlvpdc2dec(again.data(), p2, s2, again.data(), precision, scale);
        }
        break;
    }
    default: {
        int64_t value = 0;
        result = sqlrxa2ll(text, length, &value);
        // A refused integer text is acceptable. This case returns directly because its result is a
        // number and the guarded area is not used.
        if (result == 0) {
            const std::string t = std::to_string(value);
            int64_t back = 0;
            if (sqlrxa2ll(t.data(), static_cast<uint32_t>(t.size()), &back) != 0 || back != value)
                return "an integer's text did not read back";
        }
        return "";
    }
    }
    // The whole area is tested from its first byte, so a reader that refuses may not leave even
    // part of a value behind.
    if (result != 0) {
        for (uint8_t b : out)
            if (b != kGuard) return "a refusing reader wrote";
        return "";
    }
    for (size_t i = written; i < out.size(); ++i)
        if (out[i] != kGuard) return "a reader wrote past its value";
    if (printed[0] == 0) return "what the reader accepted does not print";
    if (readBack != 0) return std::string("the printed text does not read back: ") + printed;
    // Only the bytes of the value are compared. The rest of again is still zero, while out holds
    // guard bytes there.
    if (!std::equal(out.begin(), out.begin() + static_cast<long>(written), again.begin()))
        return std::string("the printed text reads back to other bytes: ") + printed;
    return "";
}

// The readers of stored bytes: refused, or printed as text that reads back.
std::string checkStoredReader(const uint8_t* header, Input rest, int& result) {
    char text[64];
    // Filled with a letter instead of zeros, so that any write by a refusing reader shows. The
    // strlen calls below therefore depend on the terminator the printer writes.
    std::memset(text, 'x', sizeof text);
    Bytes bytes;
    Bytes back(SQLR_MAX_DECIMAL_BYTES, 0);
    int readBack = 0;
    const int kind = header[1] % 4;
    if (kind < 3) {
        const uint16_t type = kind == 0 ? SQLV_TYPE_DATE : kind == 1 ? SQLV_TYPE_TIME : SQLV_TYPE_TIMESTAMP;
        // Short input is padded with zeros and longer input cut, so the reader gets an area of
        // exactly the type's width.
        bytes.assign(rest.data, rest.data + std::min(rest.size, widthOf(type, 0)));
        bytes.resize(widthOf(type, 0), 0);
        result = kind == 0 ? sqlvdate2char(bytes.data(), SQLV_FORM_ENGINE, text)
                 : kind == 1 ? sqlvtime2char(bytes.data(), SQLV_FORM_ENGINE, text)
                             : sqlvstmp2char(bytes.data(), SQLV_FORM_ENGINE, text);
        if (result == 0) {
            const auto n = static_cast<uint32_t>(std::strlen(text));
            readBack = kind == 0 ? sqlvdate(text, n, back.data(), nullptr)
                       : kind == 1 ? sqlvtime(text, n, back.data())
                                   : sqlvstmp(text, n, back.data());
        }
    } else {
        int precision = 0;
        // The shape may be one that is not valid, such as precision 0 or a scale above the
        // precision. The printer may refuse it, but then must not write.
        const int16_t shape = shapeOf(header[2], header[3], precision);
        const int scale = shape >> 8;
        bytes.assign(rest.data, rest.data + std::min(rest.size, widthOf(SQLV_TYPE_DECIMAL, precision)));
        bytes.resize(widthOf(SQLV_TYPE_DECIMAL, precision), 0);
        result = sqlrxDecToCharWithDelimiter(bytes.data(), text, precision, scale, '.');
        if (result == 0) {
            int32_t p = 0, s = 0;
            readBack = sqlrxa2d(text, static_cast<uint32_t>(std::strlen(text)), back.data(), &p, &s);
            if (readBack == 0) readBack = sqlvpdc2dec(back.data(), p, s, back.data(), precision, scale);
            // The input may hold any sign nibble, but reading text back writes only 0xC or 0xD.
            // Without this step 0x12 0x3F would differ from 0x12 0x3C, although both are plus 123.
            bytes = canonical(bytes);
        }
    }
    if (result != 0) {
        for (char c : text)
            if (c != 'x') return "a refusing reader wrote text";
        return "";
    }
    if (readBack != 0) return std::string("the printed text does not read back: ") + text;
    if (!std::equal(bytes.begin(), bytes.end(), back.begin()))
        return std::string("the printed text reads back to other bytes: ") + text;
    return "";
}

}  // namespace

KvtValuesCheck checkKvtValuesInput(const std::uint8_t* data, std::size_t size) {
    constexpr size_t kHeader = 9;
    uint8_t header[kHeader] = {};
    // Header bytes missing from a short input stay zero: five input bytes leave header[5] to
    // header[8] at 0 and the rest empty.
    std::memcpy(header, data, std::min(size, kHeader));
    // The rest in an area of its own size.
    const Bytes restBytes(data + std::min(size, kHeader), data + size);
    // Only points into restBytes, which therefore has to live until the chosen check has returned.
    const Input rest{restBytes.data(), restBytes.size()};
    KvtValuesCheck check;
    // Taken modulo 4, so every first byte leads to a check, and an empty input runs the conversion
    // with all choices at 0.
    switch (header[0] % 4) {
    case 0: check.failure = checkConvert(header, rest, check.result); break;
    case 1: check.failure = checkCompare(header, rest, check.result); break;
    case 2: check.failure = checkTextReader(header, rest, check.result); break;
    default: check.failure = checkStoredReader(header, rest, check.result); break;
    }
    return check;
}
