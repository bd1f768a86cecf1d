#include "cipher.h"

#include <array>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "privatefile.h"

namespace {

// The published DES tables (FIPS 46). Bit positions count from 1 at the
// most significant bit.
constexpr std::uint8_t kIP[64] = {58, 50, 42, 34, 26, 18, 10, 2,  60, 52, 44, 36, 28, 20, 12, 4,
                                  62, 54, 46, 38, 30, 22, 14, 6,  64, 56, 48, 40, 32, 24, 16, 8,
                                  57, 49, 41, 33, 25, 17, 9,  1,  59, 51, 43, 35, 27, 19, 11, 3,
                                  61, 53, 45, 37, 29, 21, 13, 5,  63, 55, 47, 39, 31, 23, 15, 7};
constexpr std::uint8_t kFP[64] = {40, 8, 48, 16, 56, 24, 64, 32, 39, 7, 47, 15, 55, 23, 63, 31,
                                  38, 6, 46, 14, 54, 22, 62, 30, 37, 5, 45, 13, 53, 21, 61, 29,
                                  36, 4, 44, 12, 52, 20, 60, 28, 35, 3, 43, 11, 51, 19, 59, 27,
                                  34, 2, 42, 10, 50, 18, 58, 26, 33, 1, 41, 9,  49, 17, 57, 25};
constexpr std::uint8_t kP[32] = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
                                 2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};
constexpr std::uint8_t kPC1[56] = {57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18,
                                   10, 2,  59, 51, 43, 35, 27, 19, 11, 3,  60, 52, 44, 36,
                                   63, 55, 47, 39, 31, 23, 15, 7,  62, 54, 46, 38, 30, 22,
                                   14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};
constexpr std::uint8_t kPC2[48] = {14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10,
                                   23, 19, 12, 4,  26, 8,  16, 7,  27, 20, 13, 2,
                                   41, 52, 31, 37, 47, 55, 30, 40, 51, 45, 33, 48,
                                   44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};
constexpr std::uint8_t kShifts[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};
constexpr std::uint8_t kS[8][4][16] = {
    {{14, 4, 13, 1, 2, 15, 11, 8, 3, 10, 6, 12, 5, 9, 0, 7},
     {0, 15, 7, 4, 14, 2, 13, 1, 10, 6, 12, 11, 9, 5, 3, 8},
     {4, 1, 14, 8, 13, 6, 2, 11, 15, 12, 9, 7, 3, 10, 5, 0},
     {15, 12, 8, 2, 4, 9, 1, 7, 5, 11, 3, 14, 10, 0, 6, 13}},
    {{15, 1, 8, 14, 6, 11, 3, 4, 9, 7, 2, 13, 12, 0, 5, 10},
     {3, 13, 4, 7, 15, 2, 8, 14, 12, 0, 1, 10, 6, 9, 11, 5},
     {0, 14, 7, 11, 10, 4, 13, 1, 5, 8, 12, 6, 9, 3, 2, 15},
     {13, 8, 10, 1, 3, 15, 4, 2, 11, 6, 7, 12, 0, 5, 14, 9}},
    {{10, 0, 9, 14, 6, 3, 15, 5, 1, 13, 12, 7, 11, 4, 2, 8},
     {13, 7, 0, 9, 3, 4, 6, 10, 2, 8, 5, 14, 12, 11, 15, 1},
     {13, 6, 4, 9, 8, 15, 3, 0, 11, 1, 2, 12, 5, 10, 14, 7},
     {1, 10, 13, 0, 6, 9, 8, 7, 4, 15, 14, 3, 11, 5, 2, 12}},
    {{7, 13, 14, 3, 0, 6, 9, 10, 1, 2, 8, 5, 11, 12, 4, 15},
     {13, 8, 11, 5, 6, 15, 0, 3, 4, 7, 2, 12, 1, 10, 14, 9},
     {10, 6, 9, 0, 12, 11, 7, 13, 15, 1, 3, 14, 5, 2, 8, 4},
     {3, 15, 0, 6, 10, 1, 13, 8, 9, 4, 5, 11, 12, 7, 2, 14}},
    {{2, 12, 4, 1, 7, 10, 11, 6, 8, 5, 3, 15, 13, 0, 14, 9},
     {14, 11, 2, 12, 4, 7, 13, 1, 5, 0, 15, 10, 3, 9, 8, 6},
     {4, 2, 1, 11, 10, 13, 7, 8, 15, 9, 12, 5, 6, 3, 0, 14},
     {11, 8, 12, 7, 1, 14, 2, 13, 6, 15, 0, 9, 10, 4, 5, 3}},
    {{12, 1, 10, 15, 9, 2, 6, 8, 0, 13, 3, 4, 14, 7, 5, 11},
     {10, 15, 4, 2, 7, 12, 9, 5, 6, 1, 13, 14, 0, 11, 3, 8},
     {9, 14, 15, 5, 2, 8, 12, 3, 7, 0, 4, 10, 1, 13, 11, 6},
     {4, 3, 2, 12, 9, 5, 15, 10, 11, 14, 1, 7, 6, 0, 8, 13}},
    {{4, 11, 2, 14, 15, 0, 8, 13, 3, 12, 9, 7, 5, 10, 6, 1},
     {13, 0, 11, 7, 4, 9, 1, 10, 14, 3, 5, 12, 2, 15, 8, 6},
     {1, 4, 11, 13, 12, 3, 7, 14, 10, 15, 6, 8, 0, 5, 9, 2},
     {6, 11, 13, 8, 1, 4, 10, 7, 9, 5, 0, 15, 14, 2, 3, 12}},
    {{13, 2, 8, 4, 6, 15, 11, 1, 10, 9, 3, 14, 5, 0, 12, 7},
     {1, 15, 13, 8, 10, 3, 7, 4, 12, 5, 6, 11, 0, 14, 9, 2},
     {7, 11, 4, 1, 9, 12, 14, 2, 0, 6, 10, 13, 15, 3, 5, 8},
     {2, 1, 14, 7, 4, 10, 8, 13, 15, 12, 9, 0, 3, 5, 6, 11}}};

// The order of the S-boxes in sbtab and in the schedule words: the odd ones,
// then the even ones.
constexpr int kBoxOrder[8] = {1, 3, 5, 7, 2, 4, 6, 8};

constexpr unsigned char kDefaultSystemKey[8] = {0x3A, 0x7E, 0x11, 0xC4, 0x58, 0x9D, 0x02, 0xF6};

constexpr std::uint32_t rotr(std::uint32_t w, int n) { return (w >> n) | (w << (32 - n)); }
constexpr std::uint32_t rotl(std::uint32_t w, int n) { return (w << n) | (w >> (32 - n)); }

// Output bit i (from the top) is input bit table[i] of an inBits-wide value.
constexpr std::uint64_t permute(std::uint64_t in, const std::uint8_t* table, int outBits,
                                int inBits) {
    std::uint64_t out = 0;
    for (int i = 0; i < outBits; ++i) out = (out << 1) | ((in >> (inBits - table[i])) & 1);
    return out;
}

// A 64-bit permutation as the OR of one table entry per input nibble: each
// output bit copies one input bit, so the parts of the input permute apart.
// Sixteen look-ups in place of a loop over the 64 bits, on every block.
using NibbleTables = std::array<std::array<std::uint64_t, 16>, 16>;

constexpr NibbleTables makeNibbleTables(const std::uint8_t* table) {
    NibbleTables tables{};
    for (int n = 0; n < 16; ++n)
        for (std::uint64_t v = 0; v < 16; ++v) tables[n][v] = permute(v << (60 - 4 * n), table, 64, 64);
    return tables;
}

constexpr NibbleTables kIPTables = makeNibbleTables(kIP);
constexpr NibbleTables kFPTables = makeNibbleTables(kFP);

std::uint64_t permute64(std::uint64_t in, const NibbleTables& tables) {
    std::uint64_t out = 0;
    for (int n = 0; n < 16; ++n) out |= tables[n][(in >> (60 - 4 * n)) & 15];
    return out;
}

constexpr SbTable makeSbtab() {
    SbTable table{};
    for (int t = 0; t < 8; ++t) {
        const int box = kBoxOrder[t];
        for (int i = 0; i < 64; ++i) {
            const int row = ((i >> 4) & 2) | (i & 1);  // first and last input bit
            const int column = (i >> 1) & 15;         // the four middle bits
            // The box's nibble sits at bits 4*box-3 .. 4*box from the top.
            const std::uint32_t nibble = std::uint32_t{kS[box - 1][row][column]} << (32 - 4 * box);
            const auto p = static_cast<std::uint32_t>(permute(nibble, kP, 32, 32));
            // The rounds keep both halves rotated right by one bit, so that
            // every S-box input is six adjacent bits of a word.
            table[t][i] = rotr(p, 1);
        }
    }
    return table;
}

constexpr KselTable makeKseltab() {
    KselTable table{};
    int shifted = 0;  // how far C and D have rotated left by this round
    for (int round = 0; round < 16; ++round) {
        shifted += kShifts[round];
        for (int half = 0; half < 2; ++half) {      // odd boxes, then even boxes
            for (int group = 0; group < 4; ++group) {
                const int box = kBoxOrder[half * 4 + group];
                for (int b = 0; b < 6; ++b) {
                    // Subkey bit (PC-2 output, from 1) of this box's input bit b.
                    const int cd = kPC2[6 * (box - 1) + b];
                    // Where that bit of the rotated C (1..28) or D (29..56) stood before.
                    const int half28 = cd <= 28 ? 0 : 28;
                    const int before = half28 + (cd - 1 - half28 + shifted) % 28 + 1;
                    const int keyBit = kPC1[before - 1] - 1;  // 0..63, parity bits excluded
                    table[(2 * round + half) * 24 + group * 6 + b] =
                        static_cast<std::uint32_t>(7 * (keyBit / 8) + keyBit % 8);
                }
            }
        }
    }
    return table;
}

std::uint64_t loadBlock(const unsigned char* bytes) {
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v = (v << 8) | bytes[i];  // first byte most significant
    return v;
}

void storeBlock(unsigned char* bytes, std::uint64_t v) {
    for (int i = 7; i >= 0; --i, v >>= 8) bytes[i] = static_cast<unsigned char>(v);
}

// The round function on the rotated right half r, with the round's two
// schedule words; its result is rotated like r.
std::uint32_t feistel(std::uint32_t r, const std::uint32_t* key) {
    // r holds the inputs of S1, S3, S5, S7 at bits 31..26, 23..18, 15..10, 7..2.
    std::uint32_t w = r ^ key[0];
    std::uint32_t f = sbtab[0][(w >> 26) & 63] | sbtab[1][(w >> 18) & 63] |
                      sbtab[2][(w >> 10) & 63] | sbtab[3][(w >> 2) & 63];
    // Four bits further on lie the inputs of S2, S4, S6, S8.
    w = rotl(r, 4) ^ key[1];
    f |= sbtab[4][(w >> 26) & 63] | sbtab[5][(w >> 18) & 63] | sbtab[6][(w >> 10) & 63] |
         sbtab[7][(w >> 2) & 63];
    return f;
}

// DES on one block with 32 schedule words (enciphering or deciphering).
std::uint64_t desBlock(std::uint64_t block, const std::uint32_t* schedule) {
    const std::uint64_t in = permute64(block, kIPTables);
    std::uint32_t l = rotr(static_cast<std::uint32_t>(in >> 32), 1);
    std::uint32_t r = rotr(static_cast<std::uint32_t>(in), 1);
    for (int round = 0; round < 16; ++round) {
        l ^= feistel(r, schedule + 2 * round);
        std::swap(l, r);
    }
    // The last round does not swap: the output is R16 then L16.
    const std::uint64_t out = (std::uint64_t{rotl(r, 1)} << 32) | rotl(l, 1);
    return permute64(out, kFPTables);
}

// XORs the first n bytes of the key-stream block into bytes.
void xorKeyStream(unsigned char* bytes, unsigned n, std::uint64_t stream) {
    for (unsigned i = 0; i < n; ++i) bytes[i] ^= static_cast<unsigned char>(stream >> (56 - 8 * i));
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

int refuse(int error, std::string* reason, const char* text) {
    if (reason) *reason = text;
    return error;
}

}  // namespace

constexpr SbTable sbtab = makeSbtab();
constexpr KselTable kseltab = makeKseltab();

void initktab(const unsigned char* key, std::uint32_t* ktab) {
    for (int word = 0; word < 32; ++word) {
        std::uint32_t value = 0;
        for (int j = 0; j < 24; ++j) {
            const std::uint32_t n = kseltab[24 * word + j];
            const std::uint32_t bit = (key[n / 7] >> (7 - n % 7)) & 1;  // bit n % 7 from the top
            value |= bit << (31 - 8 * (j / 6) - j % 6);  // groups at 31..26, 23..18, 15..10, 7..2
        }
        ktab[word] = value;
    }
    // Deciphering runs the rounds backwards: the same pairs in reverse order.
    for (int round = 0; round < 16; ++round) {
        ktab[32 + 2 * round] = ktab[2 * (15 - round)];
        ktab[33 + 2 * round] = ktab[2 * (15 - round) + 1];
    }
}

void encstring(int direction, const std::uint32_t* ktab, const unsigned char* chain,
               unsigned length, unsigned char* buffer) {
    const unsigned whole = length / 8;
    const unsigned tail = length % 8;
    unsigned char* const tailBytes = buffer + 8 * whole;
    if (direction != 0) {
        std::uint64_t previous = loadBlock(chain);
        for (unsigned i = 0; i < whole; ++i) {
            previous = desBlock(loadBlock(buffer + 8 * i) ^ previous, ktab);
            storeBlock(buffer + 8 * i, previous);
        }
        // The tail takes the key stream of the last ciphertext block.
        if (tail) xorKeyStream(tailBytes, tail, desBlock(previous, ktab));
        return;
    }
    // The tail's key stream comes from ciphertext, so it is removed before
    // any block is deciphered, and with the enciphering schedule.
    const std::uint64_t last = whole ? loadBlock(tailBytes - 8) : loadBlock(chain);
    if (tail) xorKeyStream(tailBytes, tail, desBlock(last, ktab));
    // Last block first, so every block still finds its predecessor enciphered.
    for (unsigned i = whole; i-- > 0;) {
        unsigned char* block = buffer + 8 * i;
        const std::uint64_t before = i ? loadBlock(block - 8) : loadBlock(chain);
        storeBlock(block, desBlock(loadBlock(block), ktab + 32) ^ before);
    }
}

ZQRC preprocessencstring(unsigned long*, unsigned char*) { return ZQRC(); }
ZQRC postprocessencstring(unsigned long*, unsigned char*) { return ZQRC(); }

void swapbytes(unsigned long length, unsigned char* buffer) {
    for (unsigned long i = 0; i + 1 < length; i += 2) std::swap(buffer[i], buffer[i + 1]);
}

int readSystemKey(unsigned char key[8], std::string* reason) {
    const char* path = std::getenv("ZQ_SYSTEM_KEY_FILE");
    if (!path || !*path) {
        std::memcpy(key, kDefaultSystemKey, 8);
        return 0;
    }
    const char* malformed = "the system key file must hold 16 hexadecimal digits";
    std::string text;  // a key file holds far fewer than 64 bytes
    const int error = readPrivateFile(path, 64, text, reason);
    if (error == EFBIG) return refuse(EINVAL, reason, malformed);
    if (error != 0) return error;
    // 16 hexadecimal digits, blanks and line ends around them allowed.
    std::string digits;
    for (char c : text)
        if (!std::isspace(static_cast<unsigned char>(c))) digits += c;
    if (digits.size() != 16) return refuse(EINVAL, reason, malformed);
    unsigned char value[8];
    for (int i = 0; i < 8; ++i) {
        const int high = hexValue(digits[2 * i]);
        const int low = hexValue(digits[2 * i + 1]);
        if (high < 0 || low < 0) return refuse(EINVAL, reason, malformed);
        value[i] = static_cast<unsigned char>(high << 4 | low);
    }
    std::memcpy(key, value, 8);
    return 0;
}
