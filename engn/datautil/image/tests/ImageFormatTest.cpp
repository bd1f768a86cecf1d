// The image's records and their walk against golden images of the
// fixture builder (`ctest -R ImageFormat`).
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "bufferwalk.h"
#include "imagefixture.h"
#include "imageformat.h"

namespace {

using imagefixture::Bytes;

// Builds golden media in memory with imagefixture and holds the header, walk, tail and order
// functions of the image library to them. walkMedium drives sqluWalkStart and sqluWalkNext over
// one medium, read by read, and gathers the outcome in a Walked, which the tests then sum over all
// media of an image. The order checker is fed from those gathered pieces, so its test depends on
// the walk being right. The other tests write or damage single records by hand and compare the
// return codes, where 0 is success.
struct Walked {
    int rc = 0;
    // Holds the object headers in the order of the walk. After a failure it keeps the pieces read
    // before it, so rc has to be checked first.
    std::vector<sqluboh> pieces;
    int tails = 0;
    // Comes from the tail record and stays 0 for a medium without one, so it means something only
    // when tails is not 0.
    uint32_t mediaCount = 0;
};

// Walks every buffer of a medium, `perRead` of the image's buffers at once.
Walked walkMedium(const Bytes& medium, uint32_t transfer, uint32_t perRead = 1) {
    Walked out;
    // With a transfer size of 32768 and perRead 2, one read is 65536 bytes. The product must not
    // be 0, because the loop below advances by it.
    const uint32_t readSize = transfer * perRead;
    // The first 4096 bytes are the header's block and the buffers begin after it. A medium of 4096
    // bytes or less is walked as empty, with rc 0.
    for (size_t at = 4096; at < medium.size() && out.rc == 0; at += readSize) {
        // The last read may be short: with 36864 bytes after the header and reads of 32768, the
        // second read has 4096 used bytes. The walk gets this count beside the full read size, so
        // that it can stop at the bytes that are really there.
        const uint32_t used = uint32_t(std::min<size_t>(readSize, medium.size() - at));
        sqluBufferWalk walk;
        sqluWalkStart(walk, medium.data() + at, used, readSize, transfer, 0x0A00);
        for (;;) {
            sqluWalkItem item;
            out.rc = sqluWalkNext(walk, item);
            // The end of a buffer leaves the inner loop and the outer one goes on with the next
            // read. A non-zero code leaves both, as the outer condition tests it too.
            if (out.rc != 0 || item.kind == SQLU_WALK_NEXT_BUFFER) break;
            if (item.kind == SQLU_WALK_TAIL) {
                ++out.tails;
                out.mediaCount = item.mediaCount;
            } else {
                out.pieces.push_back(item.object);
            }
        }
    }
    return out;
}

TEST(ImageFormat, MediaHeaderWrittenFieldByFieldMatchesTheTables) {
    imagefixture::HeaderShape shape;
    // These three values are set again in f below. The shape makes the golden bytes and f the
    // written ones, so a value changed on one side alone fails the comparison.
    shape.sequence = 2;
    shape.imageFlags = 0x01;
    shape.catalogNode = 3;
    sqluMediaHeaderFields f;
    std::strcpy(f.alias, "SAMPLE");
    std::strcpy(f.timestamp, shape.timestamp.c_str());
    std::strcpy(f.instance, "kvtinst1");
    f.sequence = 2;
    // The length recorded is 504 although the record has 512 bytes. The comparison below still
    // covers all 512, so the last eight bytes have to agree as well.
    f.headerLength = 504;
    f.level = 0x0A00;
    std::strcpy(f.database, "SAMPLE");
    f.dbConfig = 1002;
    f.imageFlags = 0x01;
    std::strcpy(f.codeset, "UTF-8");
    f.transferSize = 32768;
    f.sessions = 3;
    f.wholeDatabase = 1;
    std::strcpy(f.aliasName, "SAMPLE");
    f.catalogNode = 3;
    f.identityFlag = 1;
    f.identity = 0x5EED0001;
    f.backupTime = 1798454700;
    SQLU_MEDIA_HEADER written;
    sqluPutMediaHeader(f, written);
    const Bytes golden = imagefixture::mediaHeader(shape);
    // The assertion stops at the first byte that differs, and its offset points to the field that
    // was written wrongly.
    for (size_t i = 0; i < 512; ++i) ASSERT_EQ(written.bytes[i], golden[i]) << "byte " << i;
    sqluMediaHeaderFields back;
    sqluGetMediaHeader(written, back);
    EXPECT_STREQ(back.timestamp, shape.timestamp.c_str());
    EXPECT_EQ(back.catalogNode, 3);
    EXPECT_EQ(back.identity, 0x5EED0001u);
    EXPECT_EQ(back.transferSize, 32768u);
}

TEST(ImageFormat, MediaHeaderReadFromAMediumIsCurrentAndBounded) {
    const Bytes golden = imagefixture::mediaHeader({});
    Bytes block(4096, 0);
    // Bytes 504 to 511 of the block stay zero. The reader is expected to hand back the current
    // form, so the length reads 512 afterwards and not the 504 that was stored.
    std::copy(golden.begin(), golden.begin() + 504, block.begin());
    SQLU_MEDIA_HEADER h;
    ASSERT_EQ(sqluReadMediaHeader(block.data(), block.size(), h), 0);
    EXPECT_EQ(sqluMediaU32(h, KVT_IMG_media_header_length), 512u);
    EXPECT_EQ(sqluMediaU32(h, KVT_IMG_media_local1), 0u);
    EXPECT_EQ(sqluMediaU32(h, KVT_IMG_media_local2), 0u);

    struct Case {
        const char* what;
        size_t size;
        uint32_t length;
        uint8_t flip;  // an eye-catcher byte changed
        int rc;
    } cases[] = {
        {"no eye-catcher", 4096, 504, 1, KVT_IMG_NO_MEDIA_HEADER},
        {"shorter than the eye-catcher", 10, 504, 0, KVT_IMG_NO_MEDIA_HEADER},
        {"a length of no level", 4096, 500, 0, KVT_IMG_BAD_MEDIA_HEADER},
        {"a huge length", 4096, 0x7FFFFFF0u, 0, KVT_IMG_BAD_MEDIA_HEADER},
        {"cut before its length", 300, 504, 0, KVT_IMG_BAD_MEDIA_HEADER},
    };
    for (const Case& c : cases) {
        // A fresh copy of the good block for every case, so that a refusal comes from that case's
        // change alone.
        Bytes b = block;
        // The length lies at bytes 56 to 59, lowest byte first: 504 is 0x1F8 and becomes F8 01 00
        // 00.
        b[56] = uint8_t(c.length);
        b[57] = uint8_t(c.length >> 8);
        b[58] = uint8_t(c.length >> 16);
        b[59] = uint8_t(c.length >> 24);
        if (c.flip) b[3] ^= 0x20;
        // The vector keeps its 4096 bytes in the cases of 10 and 300 too. The reader has to go by
        // the size it is told, not by what lies behind it.
        EXPECT_EQ(sqluReadMediaHeader(b.data(), c.size, h), c.rc) << c.what;
    }
}

TEST(ImageFormat, GoldenImageWalksIntoEveryObjectAndOneTail) {
    const auto media = imagefixture::databaseImage({});
    // Counts pieces by type over all media. Looking up a type that was not met inserts a 0, so the
    // check below fails with the type's number instead of throwing.
    std::map<int, int> types;
    int tails = 0;
    uint32_t count = 0;
    for (const Bytes& medium : media) {
        const Walked w = walkMedium(medium, 32768);
        ASSERT_EQ(w.rc, 0);
        for (const sqluboh& o : w.pieces) ++types[o.type];
        tails += w.tails;
        // The guard matters because a medium without a tail has mediaCount 0, which would
        // overwrite the count found on an earlier medium.
        if (w.tails) count = w.mediaCount;
    }
    EXPECT_EQ(tails, 1);
    EXPECT_EQ(count, 3u);
    for (int type : {19, 9, 10, 11, 7, 18, 25, 5, 22, 31, 0, 1, 16, 23, 8, 20, 21}) EXPECT_GT(types[type], 0) << type;
    EXPECT_EQ(types[11], 12);  // 196608 bytes in pieces of 16384 within 32768-byte buffers
    EXPECT_EQ(types[20], 2);   // the control record and one block
}

TEST(ImageFormat, ReaderBufferTwiceTheTransferSizeWalksBothHalves) {
    const auto media = imagefixture::databaseImage({});
    size_t once = 0, twice = 0;
    for (const Bytes& medium : media) {
        // The second walk passes 65536 as the read size and still 32768 as the transfer size, so
        // the walker itself has to step from the first half to the second. If it stopped after the
        // first half, twice would be smaller than once.
        const Walked a = walkMedium(medium, 32768, 1), b = walkMedium(medium, 32768, 2);
        ASSERT_EQ(a.rc, 0);
        ASSERT_EQ(b.rc, 0);
        once += a.pieces.size();
        twice += b.pieces.size();
    }
    EXPECT_EQ(once, twice);
}

TEST(ImageFormat, DamagedBuffersAreRefusedWithoutReadingPastTheirUsedBytes) {
    const auto media = imagefixture::databaseImage({});
    const Bytes& medium = media[0];
    const uint32_t t = 32768;
    struct Case {
        const char* what;
        size_t at;  // offset within the medium's first buffer
        // The value t - 511 is 32257. After the 512-byte object header such a piece would end at
        // 32769, one byte past the buffer, which makes it the smallest length that has to be
        // refused.
        uint32_t value;
        // True writes the value as four bytes, lowest first, and false writes one byte.
        bool word;
        int rc;
    } cases[] = {
        {"a piece length past the used bytes", 20, 0x00FFFFFF, true, KVT_IMG_DAMAGED},
        {"a piece length just past the buffer", 20, t - 511, true, KVT_IMG_DAMAGED},
        {"an eye-catcher flipped at the buffer's start", 2, 'X', false, KVT_IMG_DAMAGED},
    };
    for (const Case& c : cases) {
        // The copy is exactly one buffer long, so a read past the used bytes would also leave the
        // vector's storage, where a memory checker can notice it.
        Bytes b(medium.begin() + 4096, medium.begin() + 4096 + t);
        if (c.word)
            for (int i = 0; i < 4; ++i) b[c.at + i] = uint8_t(c.value >> (8 * i));
        else
            b[c.at] = uint8_t(c.value);
        sqluBufferWalk walk;
        sqluWalkStart(walk, b.data(), t, t, t, 0x0A00);
        sqluWalkItem item;
        // One call is enough, since the damage lies in the first object header of the buffer.
        EXPECT_EQ(sqluWalkNext(walk, item), c.rc) << c.what;
    }
    // Zero bytes after the last piece end the buffer.
    Bytes b(t, 0);
    std::copy(medium.begin() + 4096, medium.begin() + 4096 + 1024, b.begin());
    // Keeps the first piece whole, its 512-byte header and 12 bytes of data, and clears everything
    // from byte 524 on. The second call therefore meets zeros where an object header could start
    // and must report the buffer's end, not damage.
    std::fill(b.begin() + 512 + 12, b.end(), 0);
    sqluBufferWalk walk;
    sqluWalkStart(walk, b.data(), t, t, t, 0x0A00);
    sqluWalkItem item;
    ASSERT_EQ(sqluWalkNext(walk, item), 0);
    EXPECT_EQ(item.kind, SQLU_WALK_PIECE);
    ASSERT_EQ(sqluWalkNext(walk, item), 0);
    EXPECT_EQ(item.kind, SQLU_WALK_NEXT_BUFFER);
}

TEST(ImageFormat, TailFinderSendsTheTailOrCutsToWholeUnits) {
    const auto media = imagefixture::databaseImage({});
    const int tailMedium = imagefixture::landmarksOf(media).tailMedium;
    // A negative index means that no medium holds the tail. It has to be caught before the cast to
    // size_t turns it into a huge number.
    ASSERT_GE(tailMedium, 0);
    const Bytes& m = media[size_t(tailMedium)];
    const uint32_t t = 32768;
    // The last block read holds the tail's buffer, cut after its page.
    const size_t lastStart = 4096 + (m.size() - 4096 - 1) / t * t;
    uint8_t tail[KVT_IMG_TAIL];
    uint32_t cut = 0;
    // The minus 1 in lastStart matters when the buffers fill the medium exactly: 65536 bytes after
    // the header give 65535 / 32768 = 1, so the start of the last buffer and not the medium's end.
    // A return of 1 means that the tail was found and copied out.
    ASSERT_EQ(sqluFindTail(m.data() + lastStart, uint32_t(m.size() - lastStart), t, tail, cut), 1);
    uint32_t count = 0;
    EXPECT_EQ(sqluGetTail(tail, sizeof tail, count), 0);
    EXPECT_EQ(count, 3u);
    // A block of two whole buffers without the tail, and a part more.
    ASSERT_EQ(sqluFindTail(media[0].data() + 4096, 2 * t + 100, t, tail, cut), 0);
    // Of the 65636 bytes given, 65536 are whole buffers. The 100 bytes after them are left out of
    // the cut.
    EXPECT_EQ(cut, 2 * t);
}

TEST(ImageFormat, OrderCheckerTakesEachMediumAndFindsMissingSections) {
    const auto media = imagefixture::databaseImage({});
    // Receives no pieces itself. It learns what the image contains from the merges, which is why
    // the missing sections are asked of it only after the loop.
    sqluImageOrder whole;
    sqluImageOrderInit(&whole, 0x0A00);
    for (const Bytes& medium : media) {
        // A new checker for every medium, because the order holds within a medium. Sections may be
        // spread over the media, so none of them needs to be complete alone.
        sqluImageOrder order;
        sqluImageOrderInit(&order, 0x0A00);
        const Walked w = walkMedium(medium, 32768);
        for (const sqluboh& o : w.pieces) ASSERT_EQ(sqluImageOrderCheck(&order, o.type, o.name), 0) << int(o.type);
        if (w.tails) {
            // Tails are not among the pieces, so the type is passed by hand. It has to come last,
            // since the checker refuses a piece after the tail.
            ASSERT_EQ(sqluImageOrderCheck(&order, SQLUB_OBJ_TAIL, ""), 0);
        }
        sqluImageOrderMerge(&whole, &order);
    }
    EXPECT_EQ(sqluImageOrderMissing(&whole, 0), -1);
    // The same merged state gives another answer when the last argument is 1: the compressed data
    // is then wanted too, and this image has none.
    EXPECT_EQ(sqluImageOrderMissing(&whole, 1), SQLUB_OBJ_COMPR_DATA);

    struct Case {
        const char* what;
        std::vector<std::pair<int, const char*>> stream;
        int rc;
    } cases[] = {
        {"configuration before the pool list", {{7, "CONFIGURATION"}, {9, "LIST.OF.DATA.POOLS"}}, KVT_IMG_DAMAGED},
        {"data before the end of the initial data", {{0, "T"}, {31, "END.OF.INITIAL.DATA"}}, KVT_IMG_DAMAGED},
        {"kvtpath.cfg among the data", {{0, "T"}, {22, "kvtpath.cfg"}}, KVT_IMG_DAMAGED},
        {"a piece after the tail", {{13, ""}, {8, "LOG.FILE.HEADER"}}, KVT_IMG_DAMAGED},
        {"an unknown type", {{26, "X"}}, KVT_IMG_DAMAGED},
        {"pieces of one object, then data", {{11, "DATA.POOL.TABLE"}, {11, "DATA.POOL.TABLE"}, {0, "T"}}, 0},
    };
    for (const Case& c : cases) {
        sqluImageOrder order;
        sqluImageOrderInit(&order, 0x0A00);
        int rc = 0;
        // Stops at the first refusal and keeps its code. A case that expects 0 thus needs every
        // one of its pairs accepted.
        for (const auto& [type, name] : c.stream)
            if ((rc = sqluImageOrderCheck(&order, unsigned(type), name)) != 0) break;
        EXPECT_EQ(rc, c.rc) << c.what;
    }
    // At level 0x900 the linked-file configuration is table-space data.
    sqluImageOrder old;
    sqluImageOrderInit(&old, 0x0900);
    EXPECT_EQ(sqluImageOrderCheck(&old, 0, "T"), 0);
    EXPECT_EQ(sqluImageOrderCheck(&old, 5, "datalink.cfg"), 0);
    // The older level relaxes the rule for that one configuration file. The end of the initial
    // data is still refused once data has been seen.
    EXPECT_EQ(sqluImageOrderCheck(&old, SQLUB_OBJ_END_INITIAL, "END.OF.INITIAL.DATA"), KVT_IMG_DAMAGED);
}

TEST(ImageFormat, ObjectHeadersOfEveryLevelAndTheirPoolLists) {
    uint8_t slot[512] = {};
    sqluboh o;
    o.pieceLength = 100;
    o.type = 9;
    std::strcpy(o.name, "LIST.OF.DATA.POOLS");
    o.flags = 0x10;
    o.position = 77;
    o.pool = 5;
    o.extraLength = 200;
    // The slot is written once and then read as three levels. The different results below come
    // from the level passed in, except for the two bytes changed before the 0x600 read.
    sqluPutObjectHeader(o, slot);
    sqluboh back;
    ASSERT_EQ(sqluGetObjectHeader(slot, sizeof slot, 0x0A00, back), 0);
    EXPECT_EQ(back.flags, 0x10);
    EXPECT_EQ(back.extraLength, 200u);
    EXPECT_EQ(back.position, 77u);
    // Level 0x900: the same layout, without flags and extra length.
    ASSERT_EQ(sqluGetObjectHeader(slot, sizeof slot, 0x0900, back), 0);
    EXPECT_EQ(back.flags, 0);
    EXPECT_EQ(back.extraLength, 0u);
    EXPECT_EQ(back.position, 77u);
    // Level 0x600: a 30-byte name, the position at 64 and the pool at 68.
    slot[64] = 9;
    slot[68] = 3;
    ASSERT_EQ(sqluGetObjectHeader(slot, sizeof slot, 0x0600, back), 0);
    EXPECT_EQ(back.position, 9u);
    EXPECT_EQ(back.pool, 3u);
    // One byte less than a slot is refused, although the header in it is intact. The level 0x700
    // is refused for having no layout.
    EXPECT_EQ(sqluGetObjectHeader(slot, 511, 0x0A00, back), KVT_IMG_DAMAGED);
    EXPECT_EQ(sqluGetObjectHeader(slot, sizeof slot, 0x0700, back), KVT_IMG_DAMAGED);

    // The pool list's entry counts by level: 0x800 reads 72-byte entries.
    EXPECT_EQ(sqluPoolListCount(96, 0x0A00), 2);
    // Length divided by count gives the entry size: 96 / 2 = 48 at 0xA00, 144 / 2 = 72 at 0x800
    // and 0x900, 128 / 2 = 64 at 0x600.
    EXPECT_EQ(sqluPoolListCount(144, 0x0800), 2);
    EXPECT_EQ(sqluPoolListCount(144, 0x0900), 2);
    EXPECT_EQ(sqluPoolListCount(128, 0x0600), 2);
    // 100 bytes are two 48-byte entries and 4 bytes more. The count is refused with -1 and not
    // rounded down.
    EXPECT_EQ(sqluPoolListCount(100, 0x0A00), -1);
}

TEST(ImageFormat, TailRecordsOutsideTheirBoundsAreDamage) {
    uint8_t slot[512] = {};
    uint32_t count = 0;
    // The bound is kept on reading: sqluPutTail is handed these values as they are and sqluGetTail
    // has to refuse them. 0 and 1000 lie just outside the range, and 999 below is its last good
    // value.
    for (uint32_t bad : {0u, 1000u, 0xFFFFFFFFu}) {
        sqluPutTail(bad, slot);
        EXPECT_EQ(sqluGetTail(slot, sizeof slot, count), KVT_IMG_DAMAGED) << bad;
    }
    sqluPutTail(999, slot);
    EXPECT_EQ(sqluGetTail(slot, sizeof slot, count), 0);
    EXPECT_EQ(count, 999u);
    // The slot still holds the good tail of 999, so this refusal comes from the size of 23 alone.
    EXPECT_EQ(sqluGetTail(slot, 23, count), KVT_IMG_DAMAGED);
}

}  // namespace
