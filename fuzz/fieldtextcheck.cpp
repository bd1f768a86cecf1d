// The rules of one fuzz input of the field texts (see fieldtextcheck.h).
#include "fieldtextcheck.h"

#include <cstring>
#include <memory>
#include <vector>

#include <stdlib.h>

#include "sqldlob.h"
#include "sqlucodepage.h"
#include "sqluFileTMod.h"
#include "sqluint.h"
#include "sqluitext.h"

namespace {

// Fills the output before a conversion; a byte that no longer holds it has been written.
constexpr char kCanary = '#';

// The compiled format of a DATEFORMAT, TIMEFORMAT or TIMESTAMPFORMAT text,
// or false when the parser refuses it.
bool compile(int32_t kind, const std::string& format, sqluFileTModOptions& options) {
    // Indexed by kind - 1, so kind must be 1, 2 or 3; the caller's modulo keeps it there.
    static const char* const keywords[] = {"DATEFORMAT=\"", "TIMEFORMAT=\"", "TIMESTAMPFORMAT=\""};
    const std::string text = std::string(keywords[kind - 1]) + format + "\"";
    // Keeps the size well inside the int16_t length word set below.
    if (text.size() > 2000) return false;
    // Length word and text with no terminator, so the parser has to stop by the length alone.
    std::unique_ptr<char[]> block(new char[sizeof(int16_t) + text.size()]);
    auto* mod = reinterpret_cast<sqluModText*>(block.get());
    mod->length = int16_t(text.size());
    std::memcpy(mod->data, text.data(), text.size());
    sqlca ca{};
    return sqluParseFileTypeMod(mod, &options, '1', 14, &ca, 4096, 1) == 0;
}

// Returns an empty string both for a good conversion and for a proper refusal; only accepted tells
// them apart, and it is set after the last check.
std::string convert(const sqluDateTimeFormat& format, int32_t kind, const std::vector<char>& field, bool& accepted) {
    char out[64];
    std::memset(out, kCanary, sizeof out);
    // data() of an empty vector may be null, so an empty field is passed as two equal pointers
    // into a literal.
    const char* start = field.empty() ? "" : field.data();
    const int32_t rc = sqluConvertDateTime(out, start, start + field.size(), &format, ' ', 1208, 1208, kind);
    // The one refusal allowed here. It must leave all 64 bytes of the output as they were.
    if (rc == 3191) {
        for (char c : out)
            if (c != kCanary) return "3191 wrote the output";
        return {};
    }
    if (rc != 0) return "converter answered " + std::to_string(rc);
    // The field's characters are copied unchecked (a later conversion
    // refuses a bad value), so the output may hold any byte: its
    // terminator stands at its length.
    const size_t want = kind == 1 ? 10 : kind == 2 ? 8 : 26;
    if (out[want] != '\0') return "no terminator after " + std::to_string(want) + " characters";
    // For a time, the NUL stands at out[8] and out[9] to out[63] must still be the canary.
    for (size_t i = want + 1; i < sizeof out; ++i)
        if (out[i] != kCanary) return "written past the output";
    accepted = true;
    return {};
}

std::string classify(const std::uint8_t* text, std::size_t n, bool& accepted) {
    std::vector<char> copy(text, text + n);
    copy.push_back('\0');
    // Measured with strlen and not taken from n, since a NUL inside the input ends the text early.
    // The classifier gets a writable copy and may change characters, but the length must stay the
    // same.
    const size_t length = std::strlen(copy.data());
    const sqluNumericChars chars{'.', '+', '-', {'E', 'e'}, '.', '0', '9', nullptr};
    const int32_t kind = sqluClassifyNumericText(copy.data(), &chars);
    if (kind != 480 && kind != 484 && kind != 496 && kind != -1) return "classifier answered " + std::to_string(kind);
    if (std::strlen(copy.data()) != length) return "the text changed its length";
    accepted = kind != -1;
    return {};
}

std::string decimal(const std::uint8_t* text, std::size_t n, bool& accepted) {
    std::vector<char> copy(text, text + n);
    // Sixteen bytes are just what 31 digits and a sign need. Both halves of 0xEE are above 9 and
    // neither sign checked below, so a byte the conversion should have filled but left alone fails
    // the checks.
    std::vector<uint8_t> packed(16, 0xEE);
    int16_t precision = -1, scale = -1;
    const int rc = sqluDecimalFromText(copy.empty() ? "" : copy.data(), int32_t(n), packed.data(), &precision, &scale);
    if (rc != 0) {
        if (rc != SQLU_RC_DECIMAL_NOT_NUMBER && rc != SQLU_RC_DECIMAL_TOO_LONG && rc != SQLU_RC_DECIMAL_EXPONENT_TEXT)
            return "decimal answered " + std::to_string(rc);
        return {};
    }
    if (precision < 1 || precision > 31 || scale < 0 || scale > precision) return "precision or scale";
    // Two digits to a byte, with the sign in the last low half: precision 5 gives 3 bytes, and
    // precision 4 also gives 3, with one spare leading half. The range check above keeps this
    // within the 16 bytes of packed.
    const int bytes = precision / 2 + 1;
    const uint8_t sign = packed[size_t(bytes) - 1] & 0x0F;
    if (sign != 0x0C && sign != 0x0D) return "sign";
    for (int i = 0; i < bytes; ++i) {
        if ((packed[size_t(i)] >> 4) > 9) return "digit";
        // The low half of the last byte is the sign, already checked, so it is left out here.
        if (i < bytes - 1 && (packed[size_t(i)] & 0x0F) > 9) return "digit";
    }
    accepted = true;
    return {};
}

// A LOB file location in the location mode, under one LOB path that is an
// empty folder: nothing is found, a null location clears its field, and
// nothing is written past the field or the header.
std::string lobLocation(const std::uint8_t* text, std::size_t n, bool& accepted) {
    // Made once per process and shared by later inputs, which avoids a new folder for each one.
    // When mkdtemp fails, a fixed path takes its place.
    static const std::string folder = [] {
        char name[] = "/tmp/fieldtextXXXXXX";
        const char* made = mkdtemp(name);
        return std::string(made ? made : "/nonexistent-lob-folder");
    }();
    const char* paths[] = {folder.c_str()};
    sqlucacb cb{};
    cb.blankChar = ' ';
    cb.lobPaths = paths;
    cb.lobPathCount = 1;
    cb.lobLocationMode = 1;
    // A writable copy, because a null location is expected to zero the field in place.
    std::vector<char> field(text, text + n);
    std::vector<uint8_t> slot(SQLU_LOB_FILE_SLOT, 0);
    auto* header = reinterpret_cast<sqllf_cso*>(slot.data());
    header->count = 1;
    sqllf_cso_piece* piece = sqllfFirstPiece(header);
    piece->kind = SQLLF_CSO_FILE;
    piece->extra = 16;
    sqllf_lob_file* record = sqluSlotLobFile(slot.data());
    // The piece carries the address of the record, not its contents. The record lies in the same
    // slot, so slot must stay alive and unresized until the checks are done.
    std::memcpy(sqllfPieceExtra(piece), &record, sizeof record);
    uint8_t found = 0, null = 0;
    int16_t length = 0;
    int32_t first = 0;
    // An empty field goes in as a null pointer with length 0.
    sqluLobFileLocate(&cb, field.empty() ? nullptr : field.data(), header, int32_t(n), &found, &null, &length, 0, 0,
                      &first, 0);
    if (found) return "found in an empty folder";
    if (first != 0) return "first path moved";
    if (null) {
        for (char c : field)
            if (c != 0) return "a null location kept its field";
    }
    if (std::memchr(record->name, 0, sizeof record->name) == nullptr) return "name without its end";
    // For this reader, accepted means that the location was taken as null, as a found file is
    // already a failure.
    accepted = null != 0;
    return {};
}

}  // namespace

FieldTextCheck checkFieldTextInput(const std::uint8_t* data, std::size_t size) {
    FieldTextCheck check;
    // The second byte is needed below: rest[0] is read for the kind, and n - 1 must not wrap.
    if (size < 2) return check;
    // Bytes from 0xF0 pick the LOB location; below, the reader is the byte modulo 4.
    check.reader = data[0] >= 0xF0 ? 4 : data[0] % 4;
    const std::uint8_t* rest = data + 1;
    const std::size_t n = size - 1;
    if (check.reader == 4) {
        check.failure = lobLocation(rest, n, check.accepted);
        return check;
    }
    if (check.reader == 2) {
        check.failure = classify(rest, n, check.accepted);
        return check;
    }
    if (check.reader == 3) {
        check.failure = decimal(rest, n, check.accepted);
        return check;
    }
    const int32_t kind = 1 + rest[0] % 3;
    const std::uint8_t* text = rest + 1;
    const std::size_t left = n - 1;
    sqluDateTimeFormat format{};
    std::vector<char> field;
    if (check.reader == 0) {
        // Without a NUL the whole remainder is the format and the field stays empty.
        const void* nul = std::memchr(text, 0, left);
        const size_t formatLength = nul ? size_t(static_cast<const std::uint8_t*>(nul) - text) : left;
        sqluFileTModOptions options{};
        // A format the parser refuses ends the input with no failure and accepted still false.
        if (!compile(kind, std::string(reinterpret_cast<const char*>(text), formatLength), options)) return check;
        format = kind == 1 ? options.dateFormat : kind == 2 ? options.timeFormat : options.timestampFormat;
        if (nul) field.assign(text + formatLength + 1, text + left);
    } else {
        // A format record of the input's bytes, the field after it.
        const size_t take = std::min(left, sizeof format);
        // A short input leaves the rest of the record zero and the field empty. The record skips
        // the parser, so the converter meets values that no format text need produce.
        std::memcpy(&format, text, take);
        field.assign(text + take, text + left);
    }
    check.failure = convert(format, kind, field, check.accepted);
    return check;
}
