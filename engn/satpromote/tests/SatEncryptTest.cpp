// satencrypt: the cipher against the published DES vectors, the blocks of
// the export deciphered again (by our reading and by the openssl program),
// the refusals, the key setting's file, and calls on many threads at once.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "KvtTestInstall.h"
#include "ScratchFolder.h"
#include "descbc.h"
#include "programrun.h"
#include "satencrypt.h"
#include "targetpaths.h"

// The tests build on each other: the cipher functions are checked against known vectors first, and
// the later tests then use the same decipher function to open the blocks that the export returns.
// encrypt() lays out the arguments of one call and collects the indicator, state and block;
// decipher() turns a block back into its 32 bytes of text, filler included. The fixture gives each
// test an instance whose key file decides the key, and without one the default key applies. The
// last test goes through the host program and lets openssl do the deciphering.
extern "C" int satencrypt(void*, void*, int16_t*, int16_t*, char*, char*, char*, char*);

namespace {

using namespace satpromote;

// Two digits make one byte, and an odd digit at the end is dropped: "abc" gives the single byte
// 0xab.
std::vector<uint8_t> hex(const std::string& text) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < text.size(); i += 2) out.push_back(static_cast<uint8_t>(std::stoul(text.substr(i, 2), nullptr, 16)));
    return out;
}

TEST(SatEncryptCipher, MatchesThePublishedDesVectors) {
    // The single-block example and the three-block CBC example of the
    // modes-of-operation standard (key 0123456789abcdef).
    const std::vector<uint8_t> key = hex("0123456789abcdef");
    // 24 characters with the blank at the end, which is three DES blocks; without that blank the
    // length would not be a multiple of 8.
    const std::string plain = "Now is the time for all ";
    // With a zero initial vector the first CBC block is the bare cipher of the text, so the first
    // case checks DES alone and the second adds the chaining.
    struct Case {
        const char* iv;
        size_t length;
        const char* cipher;
    } cases[] = {
        {"0000000000000000", 8, "3fa40e8a984d4815"},
        {"1234567890abcdef", 24, "e5c7cdde872bf27c43e934008c389c0f683788499a7c05f6"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> out(c.length), back(c.length);
        desCbcEncipher(key.data(), hex(c.iv).data(), reinterpret_cast<const uint8_t*>(plain.data()), out.data(), c.length);
        EXPECT_EQ(out, hex(c.cipher)) << c.iv;
        desCbcDecipher(key.data(), hex(c.iv).data(), out.data(), back.data(), c.length);
        EXPECT_EQ(std::string(back.begin(), back.end()), plain.substr(0, c.length));
    }
}

// One call of the export, as the host makes it.
struct Call {
    // 99 is neither of the values the tests expect, 0 for a block and -1 for null, so an indicator
    // left unset shows.
    int16_t indicator = 99;
    char state[6] = "00000";
    int returned = 0;
    // Stays empty when the result is null.
    std::vector<uint8_t> block;
};

Call encrypt(const std::string& argument) {
    // The length goes in front of the bytes, so an argument may hold zero bytes and still arrive
    // whole.
    std::vector<char> in(2 + argument.size());
    const uint16_t length = static_cast<uint16_t>(argument.size());
    std::memcpy(in.data(), &length, 2);
    std::memcpy(in.data() + 2, argument.data(), argument.size());
    // The result's room with a guard behind it: nothing is written past the block.
    std::vector<uint8_t> out(2 + kSatBlockSize + 16, 0xEE);
    Call call;
    int16_t argumentIndicator = 0;
    char name[] = "SATENCRYPT", message[71] = {};
    // The name is passed twice, as function name and as specific name. The message has room for 70
    // characters and a terminator.
    call.returned = satencrypt(in.data(), out.data(), &argumentIndicator, &call.indicator, call.state, name, name, message);
    for (size_t i = 2 + kSatBlockSize; i < out.size(); ++i) EXPECT_EQ(out[i], 0xEE) << "written past the block at " << i;
    uint16_t resultLength = 0;
    std::memcpy(&resultLength, out.data(), 2);
    // The result bytes mean something only when the indicator is 0, so the length and the block
    // are looked at only then.
    if (call.indicator == 0) {
        EXPECT_EQ(resultLength, kSatBlockSize);
        call.block.assign(out.begin() + 2, out.begin() + 2 + kSatBlockSize);
    }
    return call;
}

// The initial vector is zero, as the export's has to be for the first 8 bytes to come out right.
// The key is read as 8 bytes, and the block must be a multiple of 8 long.
std::string decipher(const std::vector<uint8_t>& block, const char* key = kSatDefaultKey) {
    static constexpr uint8_t zero[8] = {};
    std::vector<uint8_t> plain(block.size());
    desCbcDecipher(reinterpret_cast<const uint8_t*>(key), zero, block.data(), plain.data(), block.size());
    return std::string(plain.begin(), plain.end());
}

class SatEncrypt : public testing::Test {
protected:
    zqtest::KvtTestInstall m_install{1, {}, {}};
    std::string keyFile() const { return m_install.layout().cfgFolder() + "/satencrypt.key"; }
    void writeKey(const std::string& text, mode_t mode) const {
        // The stream is a temporary that closes at the end of the statement, so the text is in the
        // file before its mode is set. The mode needs its own call because rewriting an existing
        // file keeps the old one.
        std::ofstream(keyFile(), std::ios::trunc) << text;
        chmod(keyFile().c_str(), mode);
    }
};

TEST_F(SatEncrypt, BlocksDecipherToThePasswordBeforeItsTerminator) {
    const std::string thirtyOne(31, 'p');
    // The lengths cover both ends: an empty password puts the terminator at byte 0 with 31 bytes
    // of filler, and 31 characters put it at byte 31 with no filler at all.
    for (const std::string& password : {std::string(), std::string("Secret8c"), thirtyOne, std::string("pw")}) {
        const Call call = encrypt(password);
        ASSERT_EQ(call.indicator, 0) << password;
        EXPECT_EQ(call.returned, 32);
        const std::string plain = decipher(call.block);
        EXPECT_EQ(plain.substr(0, password.size()), password);
        EXPECT_EQ(plain[password.size()], '\0');
        // The filler: blanks and digits of "%5i" fields at their places.
        for (size_t i = password.size() + 1; i < kSatBlockSize; ++i)
            EXPECT_TRUE(plain[i] == ' ' || (plain[i] >= '0' && plain[i] <= '9')) << password << " byte " << i;
    }
}

TEST_F(SatEncrypt, BytesAfterAZeroPlayNoPartAndEqualPrefixesGiveEqualFirstBlocks) {
    // The length 11 takes in the zero and the seven characters behind it; a plain literal would
    // stop at "abc".
    const Call cut = encrypt(std::string("abc\0ignored", 11));
    ASSERT_EQ(cut.indicator, 0);
    EXPECT_EQ(decipher(cut.block).substr(0, 4), std::string("abc\0", 4));
    const Call a = encrypt("Password1"), b = encrypt("Password2"), c = encrypt("Password1");
    ASSERT_EQ(a.indicator, 0);
    // "Password" fills the first 8 bytes, and with the same key and initial vector equal first
    // blocks encipher alike. The ninth character falls in the second block.
    EXPECT_TRUE(std::equal(a.block.begin(), a.block.begin() + 8, b.block.begin()));
    // The filler differs from call to call.
    EXPECT_NE(a.block, c.block);
}

// 32 characters would need 33 bytes with the terminator, one more than the block has; 31 is the
// most that fits.
TEST_F(SatEncrypt, APasswordLongerThanTheBlockHoldsGetsANullResult) {
    const Call call = encrypt(std::string(32, 'x'));
    EXPECT_EQ(call.indicator, -1);
    EXPECT_STREQ(call.state, "22001");
    EXPECT_EQ(call.returned, 0);
}

TEST_F(SatEncrypt, TheKeyComesFromTheInstanceFileWhenThereIsOne) {
    // The line feed after the eight characters is not counted as part of the key.
    writeKey("Ab3dEf7h\n", 0600);
    const Call call = encrypt("topsecret");
    ASSERT_EQ(call.indicator, 0);
    EXPECT_EQ(decipher(call.block, "Ab3dEf7h").substr(0, 10), std::string("topsecret\0", 10));
    // A key file open to others, or not of eight characters, is not used.
    for (const auto& [text, mode] : std::vector<std::pair<std::string, mode_t>>{{"Ab3dEf7h", 0644}, {"short", 0600}}) {
        // The file is rewritten within one process, so these refusals also show that a key read by
        // an earlier call is not kept. A bad file gives a null result, not a fall back to the
        // default key.
        writeKey(text, mode);
        const Call refused = encrypt("topsecret");
        EXPECT_EQ(refused.indicator, -1) << text;
        EXPECT_STREQ(refused.state, "39001");
    }
}

TEST_F(SatEncrypt, CallsOnManyThreadsShareNothing) {
    std::vector<std::thread> threads;
    // Sized before the threads start, and each thread writes only its own element, so no lock is
    // needed. The texts are read after every join.
    std::vector<std::string> failures(8);
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([t, &failures] {
            const std::string password = "thread" + std::to_string(t);
            for (int i = 0; i < 50; ++i) {
                const Call call = encrypt(password);
                if (call.indicator != 0 || decipher(call.block).substr(0, password.size() + 1) != password + '\0')
                    failures[static_cast<size_t>(t)] = "call " + std::to_string(i);
            }
        });
    for (std::thread& t : threads) t.join();
    for (const std::string& f : failures) EXPECT_EQ(f, "");
}

// The procedure host runs the built library's export as the server does,
// the password from a secret file; the block is deciphered by the openssl
// program, which knows nothing of ours.
TEST(SatEncryptHost, TheOpensslProgramDeciphersWhatTheHostReturns) {
    zqtest::KvtTestInstall install{1, {KVTPROC}, {SATPROMOTE_LIBRARY}};
    zqtest::ScratchFolder scratch;
    // The line feed ends the line in the secret file and is not part of the password, as the last
    // check shows.
    const std::string secret = scratch.write("password.secret", "Satell1te\n");
    chmod(secret.c_str(), 0600);
    zqtest::ProgramRun host(scratch, "kvtproc");
    const zqtest::ProgramEnd end = host.run(
        {install.program("kvtproc"), "satpromote", "satencrypt", "--scalar", "--secret", "1=" + secret}, {});
    ASSERT_EQ(end.status, 0) << end.err;
    EXPECT_EQ(end.out.find("Satell1te"), std::string::npos) << end.out;
    const std::string marker = "result: indicator 0 length 32 value ";
    const size_t at = end.out.find(marker);
    // Has to come before the substr below, which would start at a wrong place if the marker were
    // not found.
    ASSERT_NE(at, std::string::npos) << end.out;
    // 32 bytes are printed as 64 hex digits.
    const std::vector<uint8_t> block = hex(end.out.substr(at + marker.size(), 64));
    ASSERT_EQ(block.size(), 32u) << end.out;
    std::ofstream(scratch.file("block.bin"), std::ios::binary).write(reinterpret_cast<const char*>(block.data()), 32);
    zqtest::ProgramRun openssl(scratch, "openssl");
    const zqtest::ProgramEnd plain =
        openssl.run({"openssl", "enc", "-d", "-des-cbc", "-K", "546d35784b713272", "-iv", "0000000000000000", "-nopad",
                     "-provider", "legacy", "-provider", "default", "-in", scratch.file("block.bin")},
                    {});
    ASSERT_EQ(plain.status, 0) << plain.err;
    ASSERT_EQ(plain.out.size(), 32u);
    EXPECT_EQ(plain.out.substr(0, 10), std::string("Satell1te\0", 10));
}

}  // namespace
