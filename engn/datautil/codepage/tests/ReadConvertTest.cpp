// LOB file values read in converted chunks, and their converted length.
#include <gtest/gtest.h>

#include <iconv.h>

#include <string>
#include <vector>

#include "LobCsoSupport.h"
#include "ScratchFolder.h"
#include "kvtnumbers.h"
#include "sqlnls.h"
#include "sqlucodepage.h"

namespace {

using cpagetest::LobFileValue;

// Gives the expected text from a converter independent of the code under test. Four output bytes
// for each input byte plus 16 are enough for the UTF-8 asked for here, and UTF-8 has no shift
// state that a closing iconv call would have to write out.
std::string iconvAll(const char* from, const char* to, const std::string& in) {
    iconv_t cd = iconv_open(to, from);
    std::string out(in.size() * 4 + 16, '\0');
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size(), outLeft = out.size();
    char* dst = out.data();
    const size_t rc = iconv(cd, &src, &srcLeft, &dst, &outLeft);
    iconv_close(cd);
    EXPECT_NE(rc, size_t(-1));
    out.resize(out.size() - outLeft);
    return out;
}

// The value read whole in chunks of `chunk` bytes of output; `reads` gets
// the bytes each chunk took from the file.
int readAll(LobFileValue& v, uint32_t chunk, std::string& out, std::vector<uint64_t>* reads = nullptr,
            uint32_t* substituted = nullptr) {
    SQLO_FHANDLE file = -1;
    if (int rc = sqloopenp(v.file.name, SQLO_OPEN_READ, 0, &file)) return rc;
    const uint64_t at = sqluCsoFileOffset(v.cso());
    if (at) (void)sqlochgfileptr(file, uint32_t(at), 0, 0, nullptr);
    // The total is the converted length, so when the pages differ sqluFixCSOSize must have run on
    // the value first.
    const uint64_t total = v.first()->length;
    std::vector<char> buffer(chunk), scratch(chunk);
    // The carried bytes, their count and the shift state live outside the loop because a
    // character, or a double-byte run of page 930, can begin in one chunk and go on in the next.
    char carry[4];
    uint32_t carryCount = 0;
    uint8_t shift = 0;
    uint64_t bytesRead = 0;
    int rc = 0;
    out.clear();
    for (uint64_t done = 0; rc == 0 && done < total;) {
        const uint32_t room = uint32_t(std::min<uint64_t>(chunk, total - done));
        const uint64_t before = bytesRead;
        rc = sqluReadConvertChunk(v.cso(), buffer.data(), scratch.data(), &bytesRead, room, done, total, carry,
                                  &carryCount, &shift, file, nullptr, substituted);
        // The call reports no output length: on success the whole room counts as filled, which is
        // why the last room is cut to what is left of the total.
        if (rc == 0) out.append(buffer.data(), room);
        if (reads) reads->push_back(bytesRead - before);
        done += room;
    }
    (void)sqloclose(file);
    return rc;
}

class ReadConvertTest : public ::testing::Test {
protected:
    zqtest::ScratchFolder folder{"readconvert"};
};

TEST_F(ReadConvertTest, WithoutConversionChunksOfTheRoom) {
    std::string data(300000, 'x');
    for (size_t i = 0; i < data.size(); ++i) data[i] = char('a' + i % 26);
    // Offset 4 skips HEAD, so a reader that ignored the offset would return other bytes.
    LobFileValue v(folder.write("lob", "HEAD" + data), 4, uint32_t(data.size()), 1208, 1208);
    ASSERT_EQ(sqluFixCSOSize(v.cso(), 0, nullptr, nullptr), 0);
    EXPECT_EQ(v.first()->length, 300000u) << "equal pages leave the value as it is";
    EXPECT_EQ(v.first()->fileLength, 0u);
    std::string out;
    std::vector<uint64_t> reads;
    ASSERT_EQ(readAll(v, 131072, out, &reads), 0);
    EXPECT_EQ(out, data);
    // Two full chunks make 262144 bytes, which leaves 37856 of the 300000.
    EXPECT_EQ(reads, (std::vector<uint64_t>{131072, 131072, 37856}));
}

TEST_F(ReadConvertTest, SingleByteIntoUtf8ReadsAThirdOfTheRoom) {
    std::string data;
    // The bytes run from 0xC0 to 0xDF, so 5000 of them become 10000; the piece then keeps the
    // converted length in `length` and the bytes in the file in `fileLength`.
    for (int i = 0; i < 5000; ++i) data += char(0xC0 + i % 32);  // every byte becomes two
    LobFileValue v(folder.write("lob", data), 0, uint32_t(data.size()), 1252, 1208);
    ASSERT_EQ(sqluFixCSOSize(v.cso(), 0, nullptr, nullptr), 0);
    EXPECT_EQ(v.first()->length, 10000u);
    EXPECT_EQ(v.first()->fileLength, 5000u);
    std::string out;
    std::vector<uint64_t> reads;
    ASSERT_EQ(readAll(v, 3000, out, &reads), 0);
    EXPECT_EQ(out, iconvAll("CP1252", "UTF-8", data));
    ASSERT_FALSE(reads.empty());
    // One call reads several times: 1000 bytes fill 2000 of the room, then a third of the
    // remaining 1000 is read, and so on up to 1500.
    EXPECT_EQ(reads[0], 1500u) << "a third of the room at a time fills 3000 bytes with 1500 read";
}

TEST_F(ReadConvertTest, DoubleByteCharacterSplitAcrossChunks) {
    struct Case {
        uint16_t codepage;
        const char* iconvName;
        std::string text;
    } cases[] = {
        {943, "CP932", "a\x82\xA0\x82\xA2" "b\x88\x9F"},
        {954, "EUC-JP", "a\xA4\xA2\xA4\xA4" "b\x8F\xB0\xA1"},
        {930, "IBM930", "a\x0E\x44\x5A\x44\x5B\x0F" "b\x0E\x45\x41\x0F"},
    };
    for (const Case& c : cases) {
        std::string data;
        for (int i = 0; i < 40; ++i) data += c.text;
        const std::string expect = iconvAll(c.iconvName, "UTF-8", data);
        // Rooms of 1 and 2 bytes are smaller than one three-byte UTF-8 character, and 5 and 7 are
        // no multiples of three, so the cuts fall at changing places within characters.
        for (uint32_t chunk : {1u, 2u, 5u, 7u, 64u}) {
            // The value is built anew for each chunk size because sqluFixCSOSize replaces its
            // length with the converted one.
            LobFileValue v(folder.write("lob" + std::to_string(c.codepage), data), 0, uint32_t(data.size()),
                           c.codepage, 1208);
            ASSERT_EQ(sqluFixCSOSize(v.cso(), 0, nullptr, nullptr), 0);
            EXPECT_EQ(v.first()->length, expect.size()) << c.codepage;
            std::string out;
            ASSERT_EQ(readAll(v, chunk, out), 0) << c.codepage << " chunk " << chunk;
            EXPECT_EQ(out, expect) << c.codepage << " chunk " << chunk;
        }
    }
}

TEST_F(ReadConvertTest, ValueCutInsideItsLastCharacter) {
    const std::string data = "ab\x82";  // the last character of 943 lacks its second byte
    // The file goes on with 0xA0, which would complete the character, so the test also shows that
    // the reader stops at the value's end and substitutes the half character.
    LobFileValue v(folder.write("lob", data + "\xA0tail"), 0, uint32_t(data.size()), 943, 1208);
    ASSERT_EQ(sqluFixCSOSize(v.cso(), 0, nullptr, nullptr), 0);
    unsigned char sub[4] = {};
    const uint32_t n = sqlnlsGetSubChar(1208, sub);
    EXPECT_EQ(v.first()->length, 2 + n);
    std::string out;
    uint32_t substituted = 0;
    ASSERT_EQ(readAll(v, 2, out, nullptr, &substituted), 0);
    EXPECT_EQ(out, "ab" + std::string(reinterpret_cast<char*>(sub), n));
    EXPECT_EQ(substituted, 1u);
}

TEST_F(ReadConvertTest, FileEndsEarly) {
    // The value claims 100 bytes of a file of five, and with equal pages the missing bytes show
    // only when the chunk is read.
    LobFileValue v(folder.write("lob", "short"), 0, 100, 1208, 1208);
    std::string out;
    EXPECT_EQ(readAll(v, 64, out), SQLO_END_OF_FILE);
}

TEST(FixCSOSize, PositionAndCodepagesTaken) {
    zqtest::ScratchFolder folder{"fixcso"};
    // A value whose file ends before it.
    {
        // The offset of 1 MB lies far behind the three bytes of the file, so the failure comes
        // when the size is worked out, before a chunk is read.
        LobFileValue v(folder.write("small", "abc"), 1 << 20, 3, 1252, 1208);
        EXPECT_EQ(sqluFixCSOSize(v.cso(), 0, nullptr, nullptr), SQLO_END_OF_FILE);
        LobFileValue w(folder.file("missing"), 0, 3, 1252, 1208);
        EXPECT_NE(sqluFixCSOSize(w.cso(), 0, nullptr, nullptr), 0);
    }
    // The load's code pages: a file that begins with 0x0E takes the graphic pair.
    const std::string graphic = "\x0E\x44\x5A\x0F";
    LobFileValue g(folder.write("graphic", graphic), 0, uint32_t(graphic.size()), 0, 0);
    // The character pair, source and target, comes first and the graphic pair second. The value's
    // own pages are 0, so the load's pages fill them in.
    const SQLU_LOAD_CODEPAGES pages{1252, 1208, 1390, 1208};
    ASSERT_EQ(sqluFixCSOSize(g.cso(), 1, &pages, nullptr), 0);
    EXPECT_EQ(g.first()->codepage, 1390);
    EXPECT_EQ(g.cso()->codepage, 1208);
    EXPECT_EQ(g.first()->length, iconvAll("IBM930", "UTF-8", graphic).size());
    // A character target of 13488 makes the value's target 13488.
    LobFileValue c(folder.write("char", "abc"), 0, 3, 0, 0);
    // The file begins with a letter and not with 0x0E, so the character pair applies: source 1252,
    // target 13488.
    const SQLU_LOAD_CODEPAGES unicode{1252, 13488, 1390, 13488};
    ASSERT_EQ(sqluFixCSOSize(c.cso(), 1, &unicode, nullptr), 0);
    EXPECT_EQ(c.cso()->codepage, 13488);
    EXPECT_EQ(c.first()->codepage, 1252);
}

}  // namespace
