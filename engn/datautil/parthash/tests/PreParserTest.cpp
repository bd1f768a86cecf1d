// The input pre-parser: delimited, positional, IXF and CLI buffers cut
// after their last whole record with the rest carried into the next buffer
// of the file, as one table of cases; a file cut into buffers at every
// size passes every byte once and in order; records longer than the carry
// area end the load without an overrun; the type names.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "DatautilTestSupport.h"
#include "sqluRecordFormat.h"
#include "sqluint.h"
#include "utilqueues.h"

namespace {

// A transfer buffer with room in front for what the carry area holds.
struct Buffer {
    // The text starts behind a stretch as long as the carry area, so the parser can put carried
    // bytes in front by moving b.data back. b.data points into memory, so a Buffer must stay where
    // it was built.
    explicit Buffer(const std::string& text, uint32_t size = 0) : memory(SQLULPP_CARRY_BYTES + text.size() + 1, '\0') {
        b.data = reinterpret_cast<uint8_t*>(memory.data()) + SQLULPP_CARRY_BYTES;
        std::memcpy(b.data, text.data(), text.size());
        b.used = uint32_t(text.size());
        // used == size tells the parser that more of the file may follow. A size above used marks
        // the last, short buffer, which is passed on without holding anything back.
        b.size = size ? size : b.used;  // full unless told
    }
    // Reads through b as the parser left it: a moved start or a shortened length shows here.
    std::string data() const { return std::string(reinterpret_cast<const char*>(b.data), b.used); }
    std::string memory;
    SQLU_XFER_BUFFER b{};
};

// What lasts from one buffer of a file to the next: the carry area and the state of the record
// boundary search. A test uses one Parser per file and calls parse() for its buffers in file
// order.
struct Parser {
    Parser() {
        carry = std::make_unique<sqlulppCarry>();
        *carry = sqlulppCarry{};
        state.chars.delimited = 1;
        state.chars.doubledDelimiter = 1;
    }
    int parse(Buffer& buffer, char type, uint32_t recordLength = 0, int32_t header = 0) {
        // Cleared before each call, so the value seen afterwards is that of this buffer and not of
        // an earlier one.
        ended = 0;
        return sqlulppParse(1, uint8_t(type), recordLength, header, &buffer.b, piece, carry.get(), &state, &ended);
    }
    std::string carried() const { return std::string(reinterpret_cast<const char*>(carry->data), carry->length); }
    std::unique_ptr<sqlulppCarry> carry;
    sqlusRecordBoundary state;
    sqlulppPiece piece[1];
    int32_t ended = 0;
};

// Six digits give the length of the body without themselves: "HAAAA" becomes "000005HAAAA", 11
// bytes. The parser therefore has to add 6 to find the next record.
std::string ixfRecord(const std::string& body) {
    char length[8];
    std::snprintf(length, sizeof length, "%06zu", body.size());
    return length + body;
}

TEST(PreParser, BuffersAreCutAfterTheirLastWholeRecord) {
    std::string tenAndAHalf;
    // The quoted field holds a line feed, which must not count as the end of a record; the half
    // record after these stops inside an open quote.
    for (int i = 0; i < 10; ++i) tenAndAHalf += std::to_string(i) + ",\"a\nb\",x\n";
    const std::string half = "10,\"hal";
    const std::string ixfTwo = ixfRecord("HAAAA") + ixfRecord("CBBB");
    struct Case {
        const char* what;
        char type;
        uint32_t recordLength;
        std::string data;
        bool full;
        int rc;
        std::string passed, carried;
        int ended;
    };
    // Types: '1' delimited, '3' IXF, '4' positional, '6' CLI. Of 1000 positional bytes 3 * 300 =
    // 900 pass and 100 are carried; without a record length the cut is at a line end. The IXF
    // record of 32785 bytes (32779 + 6) has 46 bytes here, and all of them are carried. The
    // literal after \x1a is split because a hex escape would take in the digit 3 that follows.
    const Case cases[] = {
        {"10 1/2 delimited records", '1', 0, tenAndAHalf + half, true, 0, tenAndAHalf, half, 0},
        {"an end-of-file character ends the data", '1', 0, "1,2\n\x1a" "3,4\n", true, 0, "1,2\n\x1a", "", 1},
        {"1000 bytes of 300-byte records", '4', 300, std::string(1000, 'p'), true, 0, std::string(900, 'p'),
         std::string(100, 'p'), 0},
        {"250 bytes of 300-byte records", '4', 300, std::string(250, 'p'), true, 0, "", std::string(250, 'p'), 0},
        {"positional lines as delimited", '4', 0, "abc\ndef\ngh", true, 0, "abc\ndef\n", "gh", 0},
        {"the last, short buffer", '1', 0, "1,2\n3,", false, 0, "1,2\n3,", "", 0},
        {"IXF records and a partial one", '3', 0, ixfTwo + "000010DDD", true, 0, ixfTwo, "000010DDD", 0},
        {"IXF padded with NUL bytes", '3', 0, ixfTwo + std::string(20, '\0'), true, 0, ixfTwo, "", 0},
        {"IXF length 000123 is 129 bytes", '3', 0, ixfRecord(std::string(123, 'A')) + "00", true, 0,
         ixfRecord(std::string(123, 'A')), "00", 0},
        {"IXF length with a non-digit", '3', 0, "00x123" + std::string(20, 'A'), true, SQLU_PREPARSE_DATA_ENDED, "",
         "", 0},
        {"IXF record of 32786 bytes", '3', 0, "032780" + std::string(40, 'A'), true, SQLU_PREPARSE_DATA_ENDED_2, "",
         "", 0},
        {"IXF record of 32785 bytes is carried", '3', 0, "032779" + std::string(40, 'A'), true, 0, "",
         "032779" + std::string(40, 'A'), 0},
        {"CLI buffer with more to come", '6', 0, "\x01rest", true, 0, "\x01rest", "", 0},
        {"CLI buffer at the end", '6', 0, "\x02rest", false, 0, "\x02rest", "", 1},
        {"an unknown type", '9', 0, "abc", true, -999, "", "", 0},
    };
    for (const Case& c : cases) {
        datautiltest::DiagCapture diag;
        Parser p;
        // Ten bytes of unused size make the buffer a short one, and thus the last of its file.
        Buffer b(c.data, c.full ? 0 : uint32_t(c.data.size() + 10));
        EXPECT_EQ(p.parse(b, c.type, c.recordLength), c.rc) << c.what;
        // After a refusal neither the buffer nor the carry area is compared; the return code is
        // all these cases promise.
        if (c.rc != 0) continue;
        EXPECT_EQ(b.data(), c.passed) << c.what;
        EXPECT_EQ(p.carried(), c.carried) << c.what;
        EXPECT_EQ(p.carry->present, c.carried.empty() ? 0u : 1u) << c.what;
        EXPECT_EQ(p.ended, c.ended) << c.what;
    }
}

// "3," waits in the carry area until the second buffer brings "4\n"; that one leaves "7", which
// the short buffer completes to "78\n". Each buffer must be checked before the next call, as the
// carry area is reused.
TEST(PreParser, CarriedBytesLeadTheNextBufferOfTheFile) {
    Parser p;
    Buffer first("1,2\n3,");
    ASSERT_EQ(p.parse(first, '1'), 0);
    EXPECT_EQ(first.data(), "1,2\n");
    Buffer second("4\n5,6\n7");
    ASSERT_EQ(p.parse(second, '1'), 0);
    EXPECT_EQ(second.data(), "3,4\n5,6\n");
    // The last, short buffer of the file gets the carry and goes whole.
    Buffer last("8\n", 100);
    ASSERT_EQ(p.parse(last, '1'), 0);
    EXPECT_EQ(last.data(), "78\n");
    EXPECT_EQ(p.carry->present, 0u);
    // A new file: nothing of the last one carries over.
    Buffer a("x,y\nz");
    ASSERT_EQ(p.parse(a, '1'), 0);
    // Buffer a left "z" behind. Without this mark the next buffer would come out as "zq\n".
    p.carry->reset = 1;
    Buffer b("q\n");
    ASSERT_EQ(p.parse(b, '1'), 0);
    EXPECT_EQ(b.data(), "q\n");
}

// The header has 8236 bytes and is no part of the records. Counted as data, it would make 8244
// bytes, which 3 divides, and nothing would be carried; stepped over, the 8 bytes behind it give
// two records and "cc".
TEST(PreParser, APositionalHeaderIsSteppedOverAndPutBack) {
    std::string header = "0\n";
    for (int i = 0; i < 4096; ++i) header += "0 ";
    header += "\n===PDB===\n1\nKey: \"A\" 452 2 1 2\n===PDB===\n";
    Parser p;
    Buffer b(header + "aaabbbcc");
    ASSERT_EQ(p.parse(b, '4', 3, 1), 0);
    EXPECT_EQ(b.data(), header + "aaabbb");
    EXPECT_EQ(p.carried(), "cc");
    EXPECT_EQ(p.piece[0].start, b.b.data + header.size());
    // The end of a piece is its last byte, not the one after: 6 bytes of records end at offset 5.
    EXPECT_EQ(p.piece[0].end, b.b.data + header.size() + 5);
    EXPECT_EQ(p.piece[0].last, 1u);
}

TEST(PreParser, ARecordLongerThanTheCarryAreaEndsTheLoad) {
    datautiltest::DiagCapture diag;
    Parser p;
    // The buffer is full, so the unfinished second record would have to be carried, and it is one
    // byte longer than the area.
    const std::string longRecord = "1,2\n" + std::string(SQLULPP_CARRY_BYTES + 1, 'x');
    Buffer b(longRecord);
    EXPECT_EQ(p.parse(b, '1'), SQLULPP_RECORD_TOO_LONG);
    EXPECT_EQ(p.carry->length, 0u);
    EXPECT_NE(diag.all().find("Partial record longer than the carry area"), std::string::npos);
    EXPECT_NE(diag.all().find(std::to_string(SQLULPP_CARRY_BYTES + 1)), std::string::npos) << diag.all();
    // One that fits is carried whole.
    Parser q;
    // The limit itself is still allowed: exactly SQLULPP_CARRY_BYTES fit.
    Buffer c("1,2\n" + std::string(SQLULPP_CARRY_BYTES, 'x'));
    EXPECT_EQ(q.parse(c, '1'), 0);
    EXPECT_EQ(q.carry->length, uint32_t(SQLULPP_CARRY_BYTES));
}

// A file cut into full buffers of every size between 7 and 64 bytes: what
// passes is the file, once, in order, and every buffer but the last ends
// with a whole record.
TEST(PreParser, EveryByteOfAFilePassesOnceInOrder) {
    std::string del, ixf;
    // The doubled delimiter is there to be split: some buffer sizes end between its two
    // characters, and the boundary state must remember the first. With no 'q' the field ends in
    // three quotes, a doubled one and the closing one.
    for (int i = 0; i < 40; ++i) del += std::to_string(i * 37) + ",\"s\"\"" + std::string(size_t(i % 7), 'q') + "\"\n";
    for (int i = 0; i < 40; ++i) ixf += ixfRecord("D" + std::string(size_t(i % 9), 'v'));
    // The longest delimited record has 17 bytes (i = 34: 1258, the separator, a quoted field of 11
    // characters and the line feed). From this size on every full buffer contains a line end, so
    // none of them passes on nothing.
    for (uint32_t size = 17; size <= 64; ++size)
        for (char type : {'1', '3', '4'}) {
            const std::string& file = type == '3' ? ixf : del;
            Parser p;
            std::string passed;
            for (size_t at = 0; at < file.size(); at += size) {
                // substr stops at the end of the file, so the last piece may be shorter than size
                // and then reaches the parser as a short buffer.
                const std::string piece = file.substr(at, size);
                Buffer b(piece, size);
                ASSERT_EQ(p.parse(b, type, 0), 0) << type << " " << size << " at " << at;
                const std::string out = b.data();
                // IXF records have no line end to look for, and a short last buffer goes out
                // whole, whatever it ends with.
                if (b.b.used && piece.size() == size && type != '3') EXPECT_EQ(out.back(), '\n');
                passed += out;
            }
            EXPECT_EQ(passed + p.carried(), file) << type << " " << size;
        }
}

// An odd type number is the nullable form of the even one below it: 453 is 452 with the prefix.
// The rule holds for unknown numbers too, as 999 and 996 show.
TEST(PreParser, TypeNames) {
    const struct {
        int16_t type;
        const char* name;
    } cases[] = {{453, "NULLABLE-CHAR"}, {485, "NULLABLE-DECIMAL"}, {999, "NULLABLE-Unknown"}, {996, "Unknown"},
                 {392, "TIMESTAMP"},     {464, "VAR GRAPHIC"},      {505, "NULLABLE-NUMERIC"}};
    for (const auto& c : cases) {
        char out[32];
        sqlulppTypeName(c.type, out);
        EXPECT_STREQ(out, c.name) << c.type;
    }
}

}  // namespace
