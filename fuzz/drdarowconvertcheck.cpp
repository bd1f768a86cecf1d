/*
 * Runs one fetched column text through a converter and judges the return code, the bytes written
 * and the error left pending. The input's head gives the converter, the indicator and the array
 * width, and delivered_length turns the last two into the count of bytes the converter gets. The
 * pending error is state kept outside the result, so it is cleared before the run, read after a
 * refusal and cleared again at the end.
 */
#include "drdarowconvertcheck.h"

#include <cstring>
#include <memory>

#include "drdavalues.h"
#include "sqlqg.h"
#include "sqlr.h"
#include "sqlv.h"

namespace {

// Reading also clears the pending error, so a second call would not give the same text. The token
// is cut by its length field; zero or less gives an empty string.
std::string raisedText() {
    sqlca ca{};
    sqlqgGetError(&ca);
    sqlqgErrorreset();
    return std::string(ca.sqlerrmc, static_cast<size_t>(ca.sqlerrml > 0 ? ca.sqlerrml : 0));
}

bool packedDigits(const uint8_t* bytes, int count) {
    for (int i = 0; i < count; ++i)
        if ((bytes[i] >> 4) > 9 || (bytes[i] & 0x0F) > 9) return false;
    return true;
}

}  // namespace

DrdaRowConvertCheck checkDrdaRowConvertInput(const std::uint8_t* data, std::size_t size) {
    DrdaRowConvertCheck check;
    if (size < 4) return check;
    sqlqgErrorreset();
    check.conversion = data[0] & 3;
    // Bytes 0xFF 0xFF give -1, so negative indicators are reached too.
    const int16_t indicator = static_cast<int16_t>(data[1] | data[2] << 8);
    const int width = 1 + data[3] % 64;
    // Exactly the width: asan sees a read past it.
    std::unique_ptr<char[]> array(new char[static_cast<size_t>(width)]);
    std::memset(array.get(), 0, static_cast<size_t>(width));
    std::memcpy(array.get(), data + 4, std::min<size_t>(size - 4, static_cast<size_t>(width)));
    const int n = delivered_length(indicator, width, 1);
    // Must come before the switch: n is cast to size_t there, and a negative count would become a
    // huge length.
    if (n < 0 || n > width - 1) {
        check.failure = "the bytes taken pass the width less the terminator";
        return check;
    }
    uint8_t out[SQLR_MAX_DECIMAL_BYTES] = {};
    const char* refusal = nullptr;
    int rc = 0;
    switch (check.conversion) {
    case 0:
        rc = convert_date(array.get(), static_cast<size_t>(n), out);
        refusal = "Bad date format";
        if (rc == 0 && !packedDigits(out, 4)) check.failure = "a date of bytes that are no digits";
        break;
    case 1:
        rc = convert_time(array.get(), static_cast<size_t>(n), out);
        refusal = "Bad time format";
        if (rc == 0 && !packedDigits(out, 3)) check.failure = "a time of bytes that are no digits";
        break;
    case 2: {
        sqlz_value value{};
        value.type = drda::kDecimal;
        // Precision in the low byte, scale in the next: 31 + 5 * 256 = 1311, matching the 31 and 5
        // given to the print below.
        value.length = static_cast<int16_t>(31 | 5 << 8);
        value.data = out;
        rc = convert_decimal_output(array.get(), static_cast<size_t>(n), &value);
        refusal = "cannot print decimal column";
        char text[40];
        if (rc == 0 && sqlrxDecToCharWithDelimiter(out, text, 31, 5, '.') != 0) check.failure = "a decimal that does not print";
        break;
    }
    default: {
        rc = convert_timestamp_output(array.get(), static_cast<size_t>(n), out);
        refusal = "cannot print timestamp column";
        char text[SQLV_TIMESTAMP_TEXT_SIZE];
        if (rc == 0 && sqlvstmp2char(out, SQLV_FORM_SQL, text) != 0) check.failure = "a timestamp that names none";
    }
    }
    check.accepted = rc == 0;
    if (rc != 0) {
        const std::string text = raisedText();
        if (rc != -901 || text != refusal) check.failure = "a refusal raised " + std::to_string(rc) + " " + text;
    } else if (sqlqgErrortest()) {
        check.failure = "an accepted text left an error";
    }
    sqlqgErrorreset();
    return check;
}
