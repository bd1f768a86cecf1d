#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "cipher.h"
#include "passwordcipher.h"

namespace {

using Bytes = std::vector<unsigned char>;

// The published DES tables (FIPS 46), from which the test derives what the
// exported tables must hold.
constexpr int kP[32] = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
                        2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};
constexpr int kPC1[56] = {57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18,
                          10, 2,  59, 51, 43, 35, 27, 19, 11, 3,  60, 52, 44, 36,
                          63, 55, 47, 39, 31, 23, 15, 7,  62, 54, 46, 38, 30, 22,
                          14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};
constexpr int kPC2[48] = {14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10, 23, 19, 12, 4,
                          26, 8,  16, 7,  27, 20, 13, 2,  41, 52, 31, 37, 47, 55, 30, 40,
                          51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};
constexpr int kShifts[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};
constexpr int kS[8][64] = {
    {14, 4,  13, 1, 2,  15, 11, 8,  3,  10, 6,  12, 5,  9,  0, 7,  0,  15, 7,  4,  14, 2,
     13, 1,  10, 6, 12, 11, 9,  5,  3,  8,  4,  1,  14, 8,  13, 6, 2,  11, 15, 12, 9,  7,
     3,  10, 5,  0, 15, 12, 8,  2,  4,  9,  1,  7,  5,  11, 3,  14, 10, 0,  6,  13},
    {15, 1,  8,  14, 6,  11, 3,  4,  9,  7, 2,  13, 12, 0, 5,  10, 3,  13, 4,  7,  15, 2,
     8,  14, 12, 0,  1,  10, 6,  9,  11, 5, 0,  14, 7,  11, 10, 4, 13, 1,  5,  8,  12, 6,
     9,  3,  2,  15, 13, 8,  10, 1,  3,  15, 4, 2,  11, 6,  7,  12, 0, 5,  14, 9},
    {10, 0,  9,  14, 6,  3,  15, 5,  1,  13, 12, 7,  11, 4,  2,  8,  13, 7,  0,  9,  3,  4,
     6,  10, 2,  8,  5,  14, 12, 11, 15, 1,  13, 6,  4,  9,  8,  15, 3,  0,  11, 1,  2,  12,
     5,  10, 14, 7,  1,  10, 13, 0,  6,  9,  8,  7,  4,  15, 14, 3,  11, 5,  2,  12},
    {7,  13, 14, 3,  0, 6,  9, 10, 1,  2,  8,  5,  11, 12, 4,  15, 13, 8,  11, 5,  6,  15,
     0,  3,  4,  7,  2, 12, 1, 10, 14, 9,  10, 6,  9,  0,  12, 11, 7,  13, 15, 1,  3,  14,
     5,  2,  8,  4,  3, 15, 0, 6,  10, 1,  13, 8,  9,  4,  5,  11, 12, 7,  2,  14},
    {2, 12, 4, 1,  7,  10, 11, 6,  8,  5,  3,  15, 13, 0, 14, 9,  14, 11, 2,  12, 4,  7,
     13, 1, 5, 0,  15, 10, 3,  9,  8,  6,  4,  2,  1,  11, 10, 13, 7, 8,  15, 9,  12, 5,
     6,  3, 0, 14, 11, 8,  12, 7,  1,  14, 2,  13, 6,  15, 0,  9, 10, 4,  5,  3},
    {12, 1,  10, 15, 9,  2,  6,  8,  0,  13, 3,  4,  14, 7,  5,  11, 10, 15, 4,  2,  7,  12,
     9,  5,  6,  1,  13, 14, 0,  11, 3,  8,  9,  14, 15, 5,  2,  8,  12, 3,  7,  0,  4,  10,
     1,  13, 11, 6,  4,  3,  2,  12, 9,  5,  15, 10, 11, 14, 1,  7,  6,  0,  8,  13},
    {4,  11, 2,  14, 15, 0,  8,  13, 3,  12, 9, 7,  5,  10, 6,  1, 13, 0,  11, 7,  4,  9,
     1,  10, 14, 3,  5,  12, 2,  15, 8,  6,  1, 4,  11, 13, 12, 3, 7,  14, 10, 15, 6,  8,
     0,  5,  9,  2,  6,  11, 13, 8,  1,  4,  10, 7, 9,  5,  0,  15, 14, 2, 3,  12},
    {13, 2,  8,  4, 6,  15, 11, 1,  10, 9,  3,  14, 5,  0,  12, 7,  1,  15, 13, 8,  10, 3,
     7,  4,  12, 5, 6,  11, 0,  14, 9,  2,  7,  11, 4,  1,  9,  12, 14, 2,  0,  6,  10, 13,
     15, 3,  5,  8, 2,  1,  14, 7,  4,  10, 8,  13, 15, 12, 9,  0,  3,  5,  6,  11}};

Bytes hex(const std::string& text) {
    Bytes out;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2)
        out.push_back(static_cast<unsigned char>(std::stoi(text.substr(i, 2), nullptr, 16)));
    return out;
}

std::vector<std::uint32_t> schedule(const Bytes& key) {
    std::vector<std::uint32_t> ktab(64);
    initktab(key.data(), ktab.data());
    return ktab;
}

const Bytes kZeroChain(8, 0);

Bytes encipher(const Bytes& key, Bytes data, int direction = 1, const Bytes& chain = kZeroChain) {
    const auto ktab = schedule(key);
    encstring(direction, ktab.data(), chain.data(), static_cast<unsigned>(data.size()),
              data.data());
    return data;
}

Bytes decipher(const Bytes& key, const Bytes& data, const Bytes& chain = kZeroChain) {
    return encipher(key, data, 0, chain);
}

// A fixed pseudo-random buffer of n bytes.
Bytes sample(std::size_t n, unsigned seed = 7) {
    Bytes out(n);
    for (auto& b : out) b = static_cast<unsigned char>((seed = seed * 1103515245 + 12345) >> 16);
    return out;
}

const Bytes kKey = hex("3A7E11C4589D02F6");

TEST(Cipher, SbtabIsTheSBoxesThroughPRotatedRightByOne) {
    const int order[8] = {1, 3, 5, 7, 2, 4, 6, 8};
    for (int t = 0; t < 8; ++t) {
        const int box = order[t];
        for (int input = 0; input < 64; ++input) {
            const int row = (input >> 5) * 2 + (input & 1);
            const int column = (input >> 1) & 0xF;
            // The 32 S-output bits, bit 1 first, with this box's nibble set.
            bool s[33] = {};
            for (int b = 0; b < 4; ++b)
                s[4 * box - 3 + b] = (kS[box - 1][16 * row + column] >> (3 - b)) & 1;
            std::uint32_t p = 0;  // P: output bit j is S-output bit kP[j - 1]
            for (int j = 1; j <= 32; ++j)
                if (s[kP[j - 1]]) p |= 1u << (32 - j);
            const std::uint32_t expected = (p >> 1) | (p << 31);
            ASSERT_EQ(sbtab[t][input], expected) << "table " << t << " entry " << input;
        }
    }
}

TEST(Cipher, KseltabIsTheKeyScheduleOfPc1ShiftsAndPc2) {
    // Follow labelled key bits through PC-1, the rotations and PC-2.
    std::vector<int> c(28), d(28);
    for (int i = 0; i < 28; ++i) {
        c[i] = kPC1[i] - 1;  // key bit 0..63
        d[i] = kPC1[28 + i] - 1;
    }
    for (int round = 0; round < 16; ++round) {
        std::rotate(c.begin(), c.begin() + kShifts[round], c.end());
        std::rotate(d.begin(), d.begin() + kShifts[round], d.end());
        std::vector<int> subkey(48);  // key bit behind each subkey bit
        for (int i = 0; i < 48; ++i) {
            const int cd = kPC2[i] - 1;
            subkey[i] = cd < 28 ? c[cd] : d[cd - 28];
        }
        const int boxes[2][4] = {{1, 3, 5, 7}, {2, 4, 6, 8}};
        for (int half = 0; half < 2; ++half)
            for (int j = 0; j < 24; ++j) {
                const int keyBit = subkey[6 * (boxes[half][j / 6] - 1) + j % 6];
                const std::uint32_t expected = 7 * (keyBit / 8) + keyBit % 8;
                ASSERT_NE(keyBit % 8, 7) << "a parity bit in the schedule";
                ASSERT_EQ(kseltab[(2 * round + half) * 24 + j], expected)
                    << "round " << round << " half " << half << " bit " << j;
            }
    }
}

struct KnownAnswer {
    const char* key;
    const char* plain;
    const char* cipher;
};

TEST(Cipher, SingleBlocksGiveThePublishedAnswers) {
    for (const KnownAnswer& k : {KnownAnswer{"133457799BBCDFF1", "0123456789ABCDEF", "85E813540F0AB405"},
                                 KnownAnswer{"0E329232EA6D0D73", "8787878787878787", "0000000000000000"},
                                 KnownAnswer{"0101010101010101", "8000000000000000", "95F8A5E5DD31D900"},
                                 KnownAnswer{"0101010101010101", "4000000000000000", "DD7F121CA5015619"},
                                 KnownAnswer{"8001010101010101", "0000000000000000", "95A8D72813DAA94D"},
                                 KnownAnswer{"4001010101010101", "0000000000000000", "0EEC1487DD8C26D5"},
                                 KnownAnswer{"0123456789ABCDEF", "4E6F772069732074", "3FA40E8A984D4815"}}) {
        EXPECT_EQ(encipher(hex(k.key), hex(k.plain)), hex(k.cipher)) << k.key << " " << k.plain;
        EXPECT_EQ(decipher(hex(k.key), hex(k.cipher)), hex(k.plain)) << k.key << " " << k.cipher;
    }
}

TEST(Cipher, WholeBlocksChainAsPublished) {
    // Cipher block chaining with a non-zero start block.
    const Bytes key = hex("0123456789ABCDEF");
    const Bytes chain = hex("1234567890ABCDEF");
    const std::string text = "Now is the time for all ";
    const Bytes plain(text.begin(), text.end());
    const Bytes expected = hex("E5C7CDDE872BF27C43E934008C389C0F683788499A7C05F6");
    EXPECT_EQ(encipher(key, plain, 1, chain), expected);
    EXPECT_EQ(decipher(key, expected, chain), plain);
}

TEST(Cipher, EveryLengthComesBackInBothDirectionsAndNoByteBeyondIsTouched) {
    for (std::size_t n = 0; n <= 48; ++n) {
        Bytes guarded = sample(n + 8, static_cast<unsigned>(n));
        const Bytes original = guarded;
        const auto ktab = schedule(kKey);
        for (int first : {1, 0}) {
            encstring(first, ktab.data(), kZeroChain.data(), static_cast<unsigned>(n),
                      guarded.data());
            if (n > 0) {
                EXPECT_NE(guarded, original) << n;
            }
            EXPECT_TRUE(std::equal(guarded.begin() + n, guarded.end(), original.begin() + n))
                << "bytes beyond the length changed, length " << n;
            encstring(1 - first, ktab.data(), kZeroChain.data(), static_cast<unsigned>(n),
                      guarded.data());
            EXPECT_EQ(guarded, original) << "length " << n << " first direction " << first;
        }
    }
}

TEST(Cipher, PartialTailIsXoredWithTheEnciphermentOfTheLastBlock) {
    for (std::size_t n : {1u, 5u, 7u, 9u, 14u, 17u, 23u, 30u}) {
        const Bytes plain = sample(n, 99);
        const Bytes cipher = encipher(kKey, plain);
        const std::size_t whole = n / 8 * 8;
        // The whole blocks are plain chaining.
        const Bytes head = encipher(kKey, Bytes(plain.begin(), plain.begin() + whole));
        EXPECT_TRUE(std::equal(head.begin(), head.end(), cipher.begin())) << n;
        // The key stream: the last ciphertext block (the zero block when there
        // is none) enciphered once more.
        const Bytes last = whole ? Bytes(cipher.begin() + whole - 8, cipher.begin() + whole)
                                 : kZeroChain;
        const Bytes stream = encipher(kKey, last);
        for (std::size_t i = whole; i < n; ++i)
            EXPECT_EQ(cipher[i], plain[i] ^ stream[i - whole]) << "length " << n << " byte " << i;
    }
}

TEST(Cipher, ShortBuffersAreTheirOwnInverse) {
    for (std::size_t n = 1; n < 8; ++n) {
        const Bytes plain = sample(n, 3);
        for (int direction : {0, 1}) {
            const Bytes once = encipher(kKey, plain, direction);
            EXPECT_EQ(once, encipher(kKey, plain, 1 - direction)) << n;
            EXPECT_EQ(encipher(kKey, once, direction), plain) << n;
        }
    }
}

TEST(Cipher, SameLeadingBlocksGiveSameLeadingCipherBlocks) {
    Bytes a = sample(40, 5);
    Bytes b = a;
    b[20] ^= 0x55;  // differs from the third block on
    const Bytes ca = encipher(kKey, a);
    const Bytes cb = encipher(kKey, b);
    EXPECT_TRUE(std::equal(ca.begin(), ca.begin() + 16, cb.begin()));
    EXPECT_FALSE(std::equal(ca.begin() + 16, ca.begin() + 24, cb.begin() + 16));
}

TEST(Cipher, EveryNonZeroDirectionEnciphers) {
    const Bytes plain = sample(21, 11);
    const Bytes expected = encipher(kKey, plain, 1);
    for (int direction : {2, -1, 1000}) EXPECT_EQ(encipher(kKey, plain, direction), expected);
}

TEST(Cipher, ParityBitsDoNotChangeTheSchedule) {
    Bytes flipped = kKey;
    for (std::size_t i = 0; i < flipped.size(); i += 3) flipped[i] ^= 1;
    EXPECT_EQ(schedule(flipped), schedule(kKey));
    Bytes other = kKey;
    other[0] ^= 2;  // a key bit
    EXPECT_NE(schedule(other), schedule(kKey));
}

TEST(Cipher, DecipheringScheduleIsTheRoundsReversed) {
    const auto ktab = schedule(kKey);
    for (int round = 0; round < 16; ++round) {
        EXPECT_EQ(ktab[32 + 2 * round], ktab[30 - 2 * round]);
        EXPECT_EQ(ktab[33 + 2 * round], ktab[31 - 2 * round]);
    }
    for (std::uint32_t word : ktab) EXPECT_EQ(word & 0x03030303u, 0u);  // unused bits stay clear
}

TEST(Cipher, SwapbytesAndTheHooks) {
    Bytes odd{'a', 'b', 'c', 'd', 'e'};
    swapbytes(odd.size(), odd.data());
    EXPECT_EQ(odd, (Bytes{'b', 'a', 'd', 'c', 'e'}));
    swapbytes(0, odd.data());
    EXPECT_EQ(odd, (Bytes{'b', 'a', 'd', 'c', 'e'}));

    unsigned long length = odd.size();
    const Bytes before = odd;
    EXPECT_EQ(preprocessencstring(&length, odd.data()), 0);
    EXPECT_EQ(postprocessencstring(&length, odd.data()), 0);
    EXPECT_EQ(length, before.size());
    EXPECT_EQ(odd, before);
}

class CipherSystemKey : public testing::Test {
protected:
    void TearDown() override { unsetenv("ZQ_SYSTEM_KEY_FILE"); }
    // Writes a key file with the given text and mode and names it in the environment.
    void keyFile(const std::string& text, mode_t mode) {
        const std::string path = folder_.write("system.key", text);
        chmod(path.c_str(), mode);
        setenv("ZQ_SYSTEM_KEY_FILE", path.c_str(), 1);
    }
    const zqtest::ScratchFolder folder_{"zqkey"};
};

TEST_F(CipherSystemKey, DefaultWhenNoFileIsNamed) {
    unsetenv("ZQ_SYSTEM_KEY_FILE");
    unsigned char key[8] = {};
    ASSERT_EQ(readSystemKey(key), 0);
    EXPECT_EQ(Bytes(key, key + 8), hex("3A7E11C4589D02F6"));
}

TEST_F(CipherSystemKey, FileOfItsOwnerOnlyGivesTheKey) {
    keyFile(" 0123456789abcdef\n", 0600);
    unsigned char key[8] = {};
    ASSERT_EQ(readSystemKey(key), 0);
    EXPECT_EQ(Bytes(key, key + 8), hex("0123456789ABCDEF"));
}

TEST_F(CipherSystemKey, UnsafeOrMalformedFilesAreRefusedAndTheKeyStays) {
    struct Case {
        std::string text;
        mode_t mode;
        int error;
    };
    for (const Case& c : {Case{"0123456789ABCDEF", 0640, EACCES},
                          Case{"0123456789ABCDEF", 0604, EACCES},
                          Case{"0123456789ABCDE", 0600, EINVAL},
                          Case{"0123456789ABCDEFAA", 0600, EINVAL},
                          Case{"0123456789ABCDEG", 0600, EINVAL},
                          Case{std::string(100, '0'), 0600, EINVAL}}) {
        keyFile(c.text, c.mode);
        unsigned char key[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        std::string reason;
        EXPECT_EQ(readSystemKey(key, &reason), c.error) << c.text;
        EXPECT_FALSE(reason.empty());
        EXPECT_EQ(Bytes(key, key + 8), (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
    }
    setenv("ZQ_SYSTEM_KEY_FILE", folder_.file("missing").c_str(), 1);
    unsigned char key[8] = {};
    EXPECT_EQ(readSystemKey(key), ENOENT);
}

TEST_F(CipherSystemKey, PasswordUnitsAreTheirLittleEndianBytesUnderTheSystemKey) {
    keyFile("0123456789ABCDEF\n", 0600);
    const std::u16string units = u"p\u00e4ss w\u20acrd\u0000";  // odd length, a zero unit framed in
    const std::string bytes = littleEndianBytes(units);
    ASSERT_EQ(bytes.size(), 2 * units.size());
    EXPECT_EQ(bytes.substr(2, 2), std::string("\xe4\x00", 2)) << "low byte first";
    EXPECT_EQ(bytes.substr(12, 2), std::string("\xac\x20", 2));

    std::u16string enciphered;
    std::string reason;
    ASSERT_EQ(cipherUnits(units, 1, enciphered, reason), 0);
    const Bytes expected = encipher(hex("0123456789ABCDEF"), Bytes(bytes.begin(), bytes.end()));
    const std::string got = littleEndianBytes(enciphered);
    EXPECT_EQ(Bytes(got.begin(), got.end()), expected);

    std::u16string back;
    ASSERT_EQ(cipherUnits(enciphered, 0, back, reason), 0);
    EXPECT_EQ(back, units);
    EXPECT_EQ(unitsFromLittleEndian(bytes + "x"), units) << "a last odd byte is dropped";
}

// A thread keeps the schedule of the key it used last: a key that changes
// between two calls (another file, the default again) must be the one used.
TEST_F(CipherSystemKey, EachCallUsesTheKeyAsItStandsThen) {
    const std::string plain = "eight by";
    struct Step {
        const char* keyText;  // null: no file named, the default key
        const char* keyHex;
    };
    for (const Step& step : {Step{"0123456789ABCDEF", "0123456789ABCDEF"}, Step{nullptr, "3A7E11C4589D02F6"},
                             Step{"FEDCBA9876543210", "FEDCBA9876543210"},
                             Step{"0123456789ABCDEF", "0123456789ABCDEF"}}) {
        if (step.keyText)
            keyFile(step.keyText, 0600);
        else
            unsetenv("ZQ_SYSTEM_KEY_FILE");
        std::string bytes = plain;
        std::string reason;
        ASSERT_EQ(cipherWithSystemKey(1, bytes, reason), 0) << step.keyHex;
        EXPECT_EQ(Bytes(bytes.begin(), bytes.end()), encipher(hex(step.keyHex), Bytes(plain.begin(), plain.end())))
            << step.keyHex;
    }
}

TEST_F(CipherSystemKey, PasswordUnitsAreLeftAloneWhenTheKeyCannotBeRead) {
    keyFile("0123456789ABCDEF", 0644);
    std::u16string out = u"kept";
    std::string reason;
    EXPECT_EQ(cipherUnits(u"secret", 1, out, reason), EACCES);
    EXPECT_FALSE(reason.empty());
    EXPECT_EQ(out, u"kept");
}

}  // namespace
