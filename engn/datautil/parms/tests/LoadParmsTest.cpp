// The load parameter object: a request built into the object and carried
// whole through build, pack and unpack; the defaults of a short request;
// old and new requests; the column method's forms; the refusals of a
// request that does not hold what it announces; and every allocation
// failed in turn.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "DatautilTestSupport.h"
#include "kvtfault.h"
#include "kvtnumbers.h"
#include "parmtestutil.h"

namespace {

using namespace parmtest;
using sectiontest::MemoryChannel;

// A new load request with a member for every part of the object.
void fillFullRequest(Request& r) {
    r.text(0, "SHORT");
    r.media(10, 'P', 1, mediaEntries(260, {"/run/pipe"}));
    r.value<int16_t>(1, 2);
    r.value<int16_t>(2, 3);
    r.text(3, "/tmp/loadwork");
    // The list at 4 becomes media[0] and the one at 7 becomes media[1]. The leading colon of
    // ":ADAPTER" is there to be taken off the text and kept as the list's colon flag.
    r.media(4, 'C', 2, mediaEntries(260, {"/data/a.del", "/data/b.del"}));
    r.media(7, 'L', 1, mediaEntries(220, {":ADAPTER"}));
    r.value<uint32_t>(17, 5);
    // The value needs more than 32 bits, so a copy cut to four bytes would show up as 7.
    r.value<uint64_t>(18, 0x100000007ull);
    r.value<uint64_t>(19, 1000);
    r.value<uint32_t>(21, 64);
    r.value<char>(25, 'B');
    r.value<char>(26, 'Y');
    r.value<uint32_t>(27, 11);
    r.value<uint16_t>(30, 12);
    for (uint32_t k = 0; k < 6; ++k) r.value<uint64_t>(37 + k, 100 + k);
    r.value<uint32_t>(43, 21);
    r.value<uint32_t>(44, 22);
    // 45 counts the words and 46 holds them: three words, 12 bytes. One of the refusal cases below
    // lets the two disagree.
    r.value<uint32_t>(45, 3);
    const uint32_t words[3] = {7, 8, 9};
    r.bytes(46, words, sizeof words);
    r.lengthText(47, "coldel; dumpfile=/tmp/x");
    r.value<char>(48, '1');
    r.lengthText(50, "(C1, C2)");
    r.value<uint32_t>(51, 31);
    r.value<uint32_t>(54, 34);
    r.lengthText(59, "third");
    r.value<uint16_t>(61, 1);
    r.text(62, "host1");
    const uint16_t nodes[3] = {1, 2, 3};
    r.bytes(65, nodes, sizeof nodes);
    r.value<uint16_t>(68, 1);
    r.value<uint16_t>(102, 1);
    r.text(104, "USERSPACE1");
    // Neither name has a terminator, and "SCHEMA" is two bytes short of the eight that the section
    // info is later checked to hold, padded with blanks.
    r.bytes(82, "SCHEMA", 6);
    r.bytes(83, "TABLE", 5);
    r.value<int16_t>(85, 9);
    // The column method takes four triplets: the letter, the number of columns, the names end to
    // end at 115 and their lengths at 116. Lengths 3, 0 and 5 cut "abcdefgh" into "abc", an empty
    // name and "defgh".
    r.value<uint32_t>(112, 'N');
    r.value<uint32_t>(113, 3);
    r.bytes(115, "abcdefgh", 8);
    const uint32_t lengths[3] = {3, 0, 5};
    r.bytes(116, lengths, sizeof lengths);
}

// An object without a column method gives an empty list. The names have no terminator, so each
// string is made from its pointer and length.
std::vector<std::string> names(const sqluLoadParms* p) {
    std::vector<std::string> out;
    for (int16_t i = 0; p->columnMethod && i < p->columnMethod->dcolnum; ++i)
        out.emplace_back(p->columnMethod->dcolname[i].dcolnptr, p->columnMethod->dcolname[i].dcolnlen);
    return out;
}

// Every member of the two objects and of their children compared.
void expectSame(const sqluLoadParms* a, const sqluLoadParms* b) {
    EXPECT_STREQ(a->shortText, b->shortText);
    EXPECT_EQ(a->actionCode, b->actionCode);
    EXPECT_EQ(a->secondCode, b->secondCode);
    EXPECT_STREQ(a->tempPath, b->tempPath);
    EXPECT_EQ(text(a->modifierText), text(b->modifierText));
    EXPECT_EQ(text(a->insertColumnList), text(b->insertColumnList));
    EXPECT_EQ(text(a->text3), text(b->text3));
    EXPECT_EQ(a->wordCount, b->wordCount);
    if (a->wordCount && a->words && b->words) { EXPECT_EQ(std::memcmp(a->words, b->words, a->wordCount * 4), 0); }
    EXPECT_EQ(a->fileType, b->fileType);
    EXPECT_EQ(a->value1, b->value1);
    EXPECT_EQ(a->authority2, b->authority2);
    EXPECT_EQ(names(a), names(b));
    // A fatal assertion ends only this helper, not the calling test. It stands in front of each
    // part that may be absent, so that the lines behind it do not follow a null pointer on one
    // side.
    ASSERT_EQ(a->columnMethod != nullptr, b->columnMethod != nullptr);
    if (a->columnMethod) {
        EXPECT_EQ(a->columnMethod->dcolmeth, b->columnMethod->dcolmeth);
        EXPECT_EQ(a->columnMethod->dcolnum, b->columnMethod->dcolnum);
    }
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(a->media[i] != nullptr, b->media[i] != nullptr);
        if (!a->media[i]) continue;
        const sqluMediaSection &ma = *a->media[i], &mb = *b->media[i];
        EXPECT_EQ(ma.mediaType, mb.mediaType);
        EXPECT_EQ(ma.count, mb.count);
        EXPECT_EQ(ma.colonFlag(), mb.colonFlag());
        // The size of an entry depends on the media type, so the bytes to compare are count times
        // stride; a list without entries is not handed to memcmp.
        const size_t n = size_t(ma.count) * sqluMediaSection::strideOf(ma.mediaType);
        if (n) { EXPECT_EQ(std::memcmp(ma.entries, mb.entries, n), 0); }
    }
    ASSERT_TRUE(a->options && b->options);
    EXPECT_EQ(a->options->h.restartCount, b->options->h.restartCount);
    EXPECT_EQ(a->options->h.rowLimit, b->options->h.rowLimit);
    EXPECT_EQ(a->options->h.saveCount, b->options->h.saveCount);
    EXPECT_EQ(a->options->h.restartPhase, b->options->h.restartPhase);
    EXPECT_EQ(a->options->h.statsOpt, b->options->h.statsOpt);
    EXPECT_EQ(a->options->h.constraint1, b->options->h.constraint1);
    // A std::string cannot be made from a null pointer, so "-" stands in for a missing name and a
    // name present on one side only is reported as a difference.
    EXPECT_EQ(std::string(a->options->h.useTablespace ? a->options->h.useTablespace : "-"),
              std::string(b->options->h.useTablespace ? b->options->h.useTablespace : "-"));
    ASSERT_TRUE(a->rowCounts && b->rowCounts);
    EXPECT_EQ(std::memcmp(a->rowCounts->c, b->rowCounts->c, sizeof a->rowCounts->c), 0);
    ASSERT_EQ(a->optionWords != nullptr, b->optionWords != nullptr);
    // The 12 bytes are the three 32-bit words; the 16-bit values are not compared here.
    if (a->optionWords) { EXPECT_EQ(std::memcmp(a->optionWords->w32, b->optionWords->w32, 12), 0); }
    ASSERT_EQ(a->inOutPair != nullptr, b->inOutPair != nullptr);
    if (a->inOutPair) { EXPECT_EQ(std::memcmp(a->inOutPair->v, b->inOutPair->v, 8), 0); }
    ASSERT_EQ(a->sectionInfo != nullptr, b->sectionInfo != nullptr);
    if (a->sectionInfo) {
        EXPECT_EQ(std::memcmp(a->sectionInfo->textA, b->sectionInfo->textA, sizeof a->sectionInfo->textA), 0);
        EXPECT_EQ(std::memcmp(a->sectionInfo->lengthB, b->sectionInfo->lengthB, 10), 0);
        EXPECT_EQ(std::memcmp(a->sectionInfo->value, b->sectionInfo->value, 10), 0);
    }
    ASSERT_TRUE(a->mppInput && b->mppInput);
    const sqluMppLoadInput &ia = *a->mppInput, &ib = *b->mppInput;
    EXPECT_EQ(ia.optionBits, ib.optionBits);
    EXPECT_EQ(ia.mode, ib.mode);
    EXPECT_EQ(ia.maxAgents, ib.maxAgents);
    EXPECT_EQ(ia.failureHandling, ib.failureHandling);
    EXPECT_EQ(ia.range[1], ib.range[1]);
    EXPECT_EQ(ia.runStatPartition, ib.runStatPartition);
    for (int i = 0; i < SQLU_MPP_TEXTS; ++i) {
        EXPECT_EQ(ia.textLengths[i], ib.textLengths[i]);
        if (ia.texts[i] && ib.texts[i]) { EXPECT_STREQ(ia.texts[i], ib.texts[i]); }
    }
    EXPECT_EQ(ia.outputNodes.count, ib.outputNodes.count);
    // A node number takes two bytes, hence the count times 2.
    if (ia.outputNodes.count) { EXPECT_EQ(std::memcmp(ia.outputNodes.nodes, ib.outputNodes.nodes, ia.outputNodes.count * 2), 0); }
    ASSERT_EQ(a->mppOutput != nullptr, b->mppOutput != nullptr);
    if (a->mppOutput) { EXPECT_EQ(a->mppOutput->capacity, b->mppOutput->capacity); }
}

TEST(LoadParms, ALoadRequestSurvivesBuildPackUnpack) {
    Pool p;
    Request r(166);
    fillFullRequest(r);
    // The value at 36 is expected back as the capacity of mppOutput. It is set here and not in
    // fillFullRequest, so the other tests that use that request go without it.
    r.value<uint32_t>(36, 8);
    sqluLoadParms* built = p.make();
    ASSERT_NE(built, nullptr);
    sqlca ca{};
    ASSERT_EQ(built->build(r.get(), kLoadBase, 1, 1252, 1252, 0, 0, &ca), 0) << ca.sqlcode;
    EXPECT_STREQ(built->shortText, "SHORT");
    EXPECT_EQ(built->media[0]->count, 2);
    EXPECT_EQ(built->media[1]->colonFlag(), 1);
    // The text starts four bytes into the entry, and the colon that led it in the request is gone.
    EXPECT_STREQ(reinterpret_cast<char*>(built->media[1]->entry(0) + 4), "ADAPTER");
    EXPECT_EQ(built->options->h.restartCount, 0x100000007ull);
    EXPECT_STREQ(built->options->h.useTablespace, "USERSPACE1");
    EXPECT_EQ(text(built->text3), "third");
    // The empty name in the middle has to be kept: dropping it would shift the third column to the
    // second place.
    EXPECT_EQ(names(built), (std::vector<std::string>{"abc", "", "defgh"}));
    ASSERT_NE(built->mppOutput, nullptr);
    EXPECT_EQ(built->mppOutput->capacity, 8u);
    EXPECT_EQ(std::string(built->sectionInfo->textA[0], 8), "SCHEMA  ");

    MemoryChannel ch = sendTree(built);
    const std::vector<unsigned char> flat = ch.flat();
    sqluLoadParms* received = p.make();
    ASSERT_EQ(received->unpack(flat.data(), flat.size()), 0);
    // The cursor at the very end shows that unpack used each byte sent, with no remainder that a
    // looser reader would pass over.
    EXPECT_EQ(received->readCursor(), flat.size());
    {
        // The flat stream hides where one buffer ends and the next begins. This probe receives the
        // buffers one by one, and what it asks for must match the size sent, so both sides work
        // out the same lengths on their own.
        sqluLoadParms* probe = p.make();
        MemoryChannel in;
        in.toReceive = ch.dataSent();
        EXPECT_EQ(probe->transfer(&in, SQLU_TRANSFER_RECEIVE_DATA), 0);
        for (size_t i = 0; i < in.asked.size(); ++i) EXPECT_EQ(in.asked[i], ch.dataSent()[i].size()) << i;
        releaseSection(probe);
    }
    expectSame(built, received);
    // The received tree is the receiver's own: its names point into its data.
    EXPECT_NE(received->columnData, built->columnData);
    // The names in front take 3 + 0 bytes, so the third starts at offset 3 of the receiver's data.
    EXPECT_EQ(received->columnMethod->dcolname[2].dcolnptr, reinterpret_cast<char*>(received->columnData) + 3);
    // A second trip of the received tree gives the same bytes.
    MemoryChannel again = sendTree(received);
    // Equal bytes also cover members that expectSame does not look at, as long as they are part of
    // the stream.
    EXPECT_EQ(again.flat(), flat);
    releaseSection(received);
    releaseSection(built);
}

TEST(LoadParms, AShortRequestGivesTheDefaults) {
    Pool p;
    // The pool is measured before the object is made, so the comparison at the end covers the
    // object itself as well as its children.
    const uint64_t before = p.used();
    // The request ends with triplet 3 counted from the base. The media lists from 4 on and
    // everything behind them lie outside its count and have to come from the defaults.
    Request r(kLoadBase + 4);
    r.text(0, "X");
    sqluLoadParms* parms = p.make();
    sqlca ca{};
    ASSERT_EQ(parms->build(r.get(), kLoadBase, 1, 1252, 1252, 0, 0, &ca), 0);
    for (sqluMediaSection* m : parms->media) EXPECT_EQ(m, nullptr);
    ASSERT_NE(parms->options, nullptr);
    EXPECT_EQ(parms->options->h.restartPhase, 'A');
    EXPECT_EQ(parms->options->h.statsOpt, ' ');
    EXPECT_EQ(parms->options->h.rowLimit, 0u);
    ASSERT_NE(parms->rowCounts, nullptr);
    for (uint64_t c : parms->rowCounts->c) EXPECT_EQ(c, 0u);
    // Optional children are not made when the request has nothing for them, whereas options,
    // rowCounts and mppInput exist even for this short request.
    EXPECT_EQ(parms->optionWords, nullptr);
    EXPECT_EQ(parms->inOutPair, nullptr);
    EXPECT_EQ(parms->sectionInfo, nullptr);
    EXPECT_EQ(parms->mppOutput, nullptr);
    const sqluMppLoadInput* in = parms->mppInput;
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(in->optionBits, 0);
    EXPECT_EQ(in->mode, 0);
    EXPECT_EQ(in->maxAgents, 25);
    EXPECT_EQ(in->failureHandling, 1);
    EXPECT_EQ(in->option71, 100);
    // Both ends belong to the default range, which makes 6063 - 6000 + 1 = 64 numbers.
    EXPECT_EQ(in->range[0], 6000);
    EXPECT_EQ(in->range[1], 6063);
    EXPECT_EQ(in->runStatPartition, -1);
    for (char* t : in->texts) EXPECT_EQ(t, nullptr);
    EXPECT_EQ(parms->columnMethod, nullptr);
    releaseSection(parms);
    EXPECT_EQ(p.used(), before);  // the release frees the whole tree
}

TEST(LoadParms, OldAndNewRequestsAndTextThree) {
    // The two expectations depend on different things. In these cases 166 triplets make a request
    // new and 165 do not, whatever the flag; the third text needs the flag set and more than 104
    // triplets, so 166 with flag 0 is new but has no third text.
    struct Case {
        uint16_t count;
        int32_t flag;
        bool isNew, text3;
    } cases[] = {{165, 1, false, true}, {166, 1, true, true}, {166, 0, true, false}, {104, 1, false, false},
                 {105, 1, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        Pool p;
        Request r(c.count);
        // The high half tells the two forms apart: a new request gives the full 0x500000007, an
        // old one only the low four bytes, which are 7. The row counts below work the same way,
        // with 0x100000002 against 2 for the third.
        r.value<uint64_t>(18, 0x500000007ull);
        for (uint32_t k = 0; k < 6; ++k) r.value<uint64_t>(37 + k, 0x100000000ull + k);
        // Triplet 104 behind the base exists only when the count goes past it, so shorter requests
        // are left without the name and the two values.
        if (c.count > kLoadBase + 104) {
            r.text(104, "TS");
            r.value<uint16_t>(102, 1);
            r.value<uint16_t>(103, 1);
        }
        // The text is offered in each case, so where text3 stays null it is the build that left it
        // out.
        r.lengthText(59, "three");
        sqluLoadParms* parms = p.make();
        sqlca ca{};
        ASSERT_EQ(parms->build(r.get(), kLoadBase, c.flag, 1252, 1252, 0, 0, &ca), 0);
        EXPECT_EQ(parms->options->h.restartCount, c.isNew ? 0x500000007ull : 7u);
        EXPECT_EQ(parms->rowCounts->c[2], c.isNew ? 0x100000002ull : 2u);
        EXPECT_EQ(parms->options->h.useTablespace != nullptr, c.isNew);
        EXPECT_EQ(parms->options->h.constraint1, c.isNew ? 1 : 0);
        EXPECT_EQ(parms->options->h.relaxed, c.isNew ? 1 : 0);
        EXPECT_EQ(parms->text3 != nullptr, c.text3);
        EXPECT_EQ(parms->sectionInfo != nullptr, c.isNew);
        releaseSection(parms);
    }
}

TEST(LoadParms, TheColumnMethodsForms) {
    Pool p;
    // 'N' with names of 3, 0 and 5 bytes: 28 bytes of method, 8 of data.
    {
        Request r(166);
        r.value<uint32_t>(112, 0x10000 | 'N');  // the method in the low 16 bits
        r.value<uint32_t>(113, 3);
        r.bytes(115, "abcdefgh", 8);
        const uint32_t lengths[3] = {3, 0, 5};
        r.bytes(116, lengths, sizeof lengths);
        sqluLoadParms* parms = p.make();
        // A build may also be called without an sqlca, as here; its result then comes from the
        // return value alone.
        ASSERT_EQ(parms->build(r.get(), kLoadBase, 0, 1252, 1252, 0, 0, nullptr), 0);
        ASSERT_NE(parms->columnMethod, nullptr);
        EXPECT_EQ(parms->columnMethod->dcolmeth, 'N');
        const char* base = reinterpret_cast<char*>(parms->columnData);
        EXPECT_EQ(parms->columnMethod->dcolname[0].dcolnptr - base, 0);
        EXPECT_EQ(parms->columnMethod->dcolname[1].dcolnptr - base, 3);
        // The second name is empty, so it and the third share offset 3; only the length tells them
        // apart.
        EXPECT_EQ(parms->columnMethod->dcolname[2].dcolnptr - base, 3);
        MemoryChannel ch = sendTree(parms);
        const auto data = ch.dataSent();
        // Two shape levels, then the passes: pass 2 is the method alone in
        // the request's form (4 + 3 x 8 bytes, lengths 3, 0, 5, no address).
        ASSERT_EQ(data.size(), 5u);
        ASSERT_EQ(data[3].size(), 28u);
        EXPECT_EQ(data[3][0], 'N');
        // The method fills bytes 0 and 1, and the number of columns starts at byte 2. The checks
        // read the low byte of each value.
        EXPECT_EQ(data[3][2], 3);
        EXPECT_EQ(data[3][4], 3);
        // The elements start at byte 4 and take 8 bytes each, so the third is at 4 + 2 x 8 = 20,
        // with its length in front.
        EXPECT_EQ(data[3][20], 5);
        // Bytes 8 to 11 are the address of the first element. They must be zero, because an
        // address of the sender means nothing to the receiver.
        EXPECT_EQ(std::vector<unsigned char>(data[3].begin() + 8, data[3].begin() + 12), std::vector<unsigned char>(4, 0));
        const std::vector<unsigned char>& pass3 = data.back();
        EXPECT_EQ(std::string(pass3.begin(), pass3.end()), "abcdefgh");
        releaseSection(parms);
    }
    // 'L' with two columns: a 12-byte method and 8 bytes of pairs.
    {
        Request r(166);
        r.value<uint32_t>(112, 'L');
        r.value<uint32_t>(113, 2);
        // The request holds the pairs as 32-bit numbers and the object keeps 16 bits of each, so
        // 0x10014 becomes 0x14, which is 20.
        const uint32_t pairs[4] = {1, 10, 11, 0x10014};
        r.bytes(114, pairs, sizeof pairs);
        sqluLoadParms* parms = p.make();
        ASSERT_EQ(parms->build(r.get(), kLoadBase, 0, 1252, 1252, 0, 0, nullptr), 0);
        const uint16_t expected[4] = {1, 10, 11, 20};
        EXPECT_EQ(std::memcmp(parms->locations, expected, 8), 0);
        MemoryChannel ch = sendTree(parms);
        ASSERT_EQ(ch.dataSent().size(), 5u);
        // For 'L' the method stays at 4 bytes and one 8-byte element, however many columns there
        // are; the two pairs travel separately as 4 x 2 = 8 bytes.
        EXPECT_EQ(ch.dataSent()[3].size(), 12u);
        EXPECT_EQ(ch.dataSent().back().size(), 8u);
        sqluLoadParms* received = p.make();
        const auto flat = ch.flat();
        ASSERT_EQ(received->unpack(flat.data(), flat.size()), 0);
        EXPECT_EQ(std::memcmp(received->locations, expected, 8), 0);
        // The receiver's locations are a view of its column data and not a block of their own.
        EXPECT_EQ(received->locations, reinterpret_cast<uint16_t*>(received->columnData));
        releaseSection(received);
        releaseSection(parms);
    }
    // An old request's descriptor in memory: 'P' positions, no addresses.
    {
        Request r(120);
        // sqldcol ends in an array of one element, so the extra element right behind it gives room
        // for the second column that dcolnum announces.
        struct {
            sqldcol head;
            sqldcoln more[1];
        } caller{};
        caller.head.dcolmeth = 'P';
        caller.head.dcolnum = 2;
        // With 'P' the length field carries the column's position, here 4 and then 2, and the
        // address stays null.
        caller.head.dcolname[0].dcolnlen = 4;
        caller.more[0].dcolnlen = 2;
        r.bytes(49, &caller, sizeof caller);
        r.value<uint32_t>(112, 'N');  // a new-request member: not read
        sqluLoadParms* parms = p.make();
        ASSERT_EQ(parms->build(r.get(), kLoadBase, 0, 1252, 1252, 0, 0, nullptr), 0);
        ASSERT_NE(parms->columnMethod, nullptr);
        EXPECT_EQ(parms->columnMethod->dcolmeth, 'P');
        EXPECT_EQ(parms->columnMethod->dcolname[1].dcolnlen, 2);
        EXPECT_EQ(parms->columnMethod->dcolname[1].dcolnptr, nullptr);
        // Positions live in the method itself, so no separate column data is made.
        EXPECT_EQ(parms->columnData, nullptr);
        releaseSection(parms);
    }
}

TEST(LoadParms, ARequestThatDoesNotHoldWhatItAnnouncesIsRefused) {
    // The fill functions are plain pointers, so the lambdas below cannot capture anything. The
    // token is the text expected in the sqlca, which tells which check refused the request.
    struct Case {
        const char* name;
        void (*fill)(Request&);
        const char* token;
    } cases[] = {
        {"media count past its entries", [](Request& r) { r.media(4, 'C', 3, mediaEntries(260, {"a", "b"})); }, "MEDIA"},
        {"negative media count", [](Request& r) { r.media(4, 'D', -1, {}); }, "MEDIA"},
        {"word array shorter than its count",
         [](Request& r) {
             // Four words are announced, which need 16 bytes, but the triplet at 46 holds a single
             // one.
             r.value<uint32_t>(45, 4);
             r.value<uint32_t>(46, 1);
         },
         "WORDS"},
        {"modifier text longer than its triplet",
         [](Request& r) {
             // The first two bytes are the text's length, low byte first: 10 is announced and only
             // two characters follow.
             const uint8_t b[4] = {10, 0, 'a', 'b'};
             r.bytes(47, b, 4);
         },
         "FILETMOD"},
        {"negative modifier text", [](Request& r) { r.value<int16_t>(47, -2); }, "FILETMOD"},
        {"names past their block",
         [](Request& r) {
             // Lengths 4 + 4 need 8 bytes of names and the block has 6, so the second name would
             // end two bytes past it.
             r.value<uint32_t>(112, 'N');
             r.value<uint32_t>(113, 2);
             const uint32_t l[2] = {4, 4};
             r.bytes(116, l, 8);
             r.bytes(115, "abcdef", 6);
         },
         "METHOD"},
        {"positions past their triplet",
         [](Request& r) {
             // Three positions are announced but there is room for one value of four bytes.
             r.value<uint32_t>(112, 'P');
             r.value<uint32_t>(113, 3);
             r.value<uint32_t>(114, 1);
         },
         "METHOD"},
        {"a node list of more than 1000 nodes",
         [](Request& r) {
             r.value<uint16_t>(61, 1);
             // 1001 is the first count above the limit, so a comparison that is off by one would
             // let this list through.
             const std::vector<uint16_t> nodes(1001, 1);
             r.bytes(65, nodes.data(), nodes.size() * 2);
         },
         "NODES"},
        {"a KWF list of two sessions in list 4", [](Request& r) { r.media(13, 'A', 2, {}); },
         "KWF NUMBER OF SESSIONS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pool p;
        Request r(166);
        c.fill(r);
        // The copy is taken after the fill, so the comparison below shows that a refused build has
        // not written into the caller's request.
        const std::deque<std::vector<uint8_t>> unchanged = r.values;
        sqluLoadParms* parms = p.make();
        sqlca ca{};
        EXPECT_EQ(parms->build(r.get(), kLoadBase, 1, 1252, 1252, 0, 0, &ca), -2032);
        EXPECT_EQ(ca.sqlcode, -2032);
        // sqlerrmc has no terminator, so the token is cut to the length in sqlerrml.
        EXPECT_EQ(std::string(ca.sqlerrmc, size_t(ca.sqlerrml)), c.token);
        EXPECT_EQ(r.values, unchanged);
        // A refused build leaves a partly filled object, which is still released in the usual way.
        releaseSection(parms);
    }
}

TEST(LoadParms, EveryFailedAllocationOfBuildAndReceiptEndsCleanly) {
    datautiltest::DiagCapture diag;
    Pool p;
    Request r(166);
    fillFullRequest(r);
    const uint64_t before = p.used();
    int failures = 0;
    // The loop lets the n-th allocation fail and raises n until a build succeeds, which means that
    // n has gone past the last allocation. Each allocation before it has then failed once.
    for (unsigned n = 1;; ++n) {
        sqluLoadParms* parms = p.make();
        ASSERT_NE(parms, nullptr);
        sqlca ca{};
        // The fault is armed only after the object is made and is taken off before the release, so
        // the count covers the allocations of build alone.
        kvtFaultFailAllocation(n, p.pool, 0);
        const int rc = parms->build(r.get(), kLoadBase, 1, 1252, 1252, 0, 0, &ca);
        kvtFaultReset();
        EXPECT_TRUE(rc == 0 || rc == -3011 || rc == SQLO_NO_MEMORY) << n << ": " << rc;
        releaseSection(parms);
        // The count was taken before the object was made, so whatever a broken-off build had
        // already allocated must be gone with it.
        EXPECT_EQ(p.used(), before) << n;
        if (rc == 0) break;
        ++failures;
        // The limit ends the loop should a build never succeed.
        ASSERT_LT(n, 400u);
    }
    // A handful of failures or none would mean that the injected faults do not reach the
    // children's allocations.
    EXPECT_GT(failures, 10);
    // The buffers' diagnostic names the header; the children's name the child.
    const std::string log = diag.all();
    for (const char* text : {"Detected in file: sqluLoadParms,", "Error allocating mpp load input object.",
                             "Error allocating section info object.", "Error allocating mpp load output object.",
                             "Error unpacking mpp load input triplets.", "Fail to allocate memory for pipe handle array"})
        EXPECT_NE(log.find(text), std::string::npos) << text;

    sqluLoadParms* sender = p.make();
    ASSERT_EQ(sender->build(r.get(), kLoadBase, 1, 1252, 1252, 0, 0, nullptr), 0);
    const auto flat = sendTree(sender).flat();
    // The sender stays alive during the second loop, so its memory belongs to the level that each
    // receiver must return to.
    const uint64_t withSender = p.used();
    for (unsigned n = 1;; ++n) {
        sqluLoadParms* receiver = p.make();
        kvtFaultFailAllocation(n, p.pool, 0);
        const int rc = receiver->unpack(flat.data(), flat.size());
        kvtFaultReset();
        // Receipt may also end with SQLU_SECTION_RC_NO_NODE, which the build loop above does not
        // accept.
        EXPECT_TRUE(rc == 0 || rc == -3011 || rc == SQLO_NO_MEMORY || rc == SQLU_SECTION_RC_NO_NODE) << n << ": " << rc;
        releaseSection(receiver);
        EXPECT_EQ(p.used(), withSender) << n;
        if (rc == 0) break;
        ASSERT_LT(n, 400u);
    }
    releaseSection(sender);
}

TEST(LoadParms, AStreamThatAnnouncesMoreThanItHoldsFails) {
    Pool p;
    Request r(166);
    fillFullRequest(r);
    sqluLoadParms* sender = p.make();
    ASSERT_EQ(sender->build(r.get(), kLoadBase, 1, 1252, 1252, 0, 0, nullptr), 0);
    const auto flat = sendTree(sender).flat();
    const uint64_t before = p.used();
    // Every cut of the stream fails and leaves nothing behind.
    for (size_t cut = 0; cut < flat.size(); cut += 7) {
        // The cuts go from 0 in steps of 7 and stay below the full length, so the empty stream is
        // among them and the complete one is not. Each cut gets a new receiver, since a failed one
        // may be half filled.
        sqluLoadParms* receiver = p.make();
        EXPECT_NE(receiver->unpack(flat.data(), cut), 0) << cut;
        releaseSection(receiver);
        EXPECT_EQ(p.used(), before) << cut;
    }
    releaseSection(sender);
}

TEST(RowCountSection, CountsPairsAndWriteBacks) {
    Pool p;
    Request r(166);
    sqluLoadParms* parms = p.make();
    ASSERT_EQ(parms->build(r.get(), kLoadBase, 0, 1252, 1252, 0, 0, nullptr), 0);
    const uint32_t values[6] = {1, 2, 3, 4, 5, 6};
    parms->setCounts(values);
    // The third value goes to the last place and the three behind it move up by one: 1, 2, 3, 4,
    // 5, 6 is stored as 1, 2, 4, 5, 6, 3.
    const uint64_t expected[6] = {1, 2, 4, 5, 6, 3};
    EXPECT_EQ(std::memcmp(parms->rowCounts->c, expected, sizeof expected), 0);
    const uint64_t pairs[6] = {0x100000009ull, 8, 7, 6, 5, 4};
    parms->setPairs(pairs);
    // An old request's 4-byte triplet gets the low half; a new one's 8 bytes.
    for (uint16_t count : {uint16_t(165), uint16_t(166)}) {
        Request out(count);
        // All bits are set beforehand, so bytes that copyRow leaves alone stay visible. With the
        // old form only the low four bytes change and 0xFFFFFFFF00000009 remains.
        uint64_t* c0 = static_cast<uint64_t*>(out.value<uint64_t>(37, ~0ull));
        out.value<uint32_t>(43, 0);
        uint32_t* pair = static_cast<uint32_t*>(out.value<uint32_t>(44, 0));
        parms->copyRow(out.get(), kLoadBase);
        EXPECT_EQ(*c0, count == 166 ? 0x100000009ull : 0xFFFFFFFF00000009ull);
        // The request this object was built from had nothing at 43 or 44, and the zero offered
        // here is expected to stay.
        EXPECT_EQ(*pair, 0u);
    }
    releaseSection(parms);
}

TEST(OptionWords, WordsAndThePairFromTheRequest) {
    Pool p;
    Request r(166);
    // 27 and 29 are set and 28 is left out, so the middle word must come out as 0 and the third
    // must not move into its place.
    r.value<uint32_t>(27, 1);
    r.value<uint32_t>(29, 3);
    r.value<uint16_t>(35, 9);
    r.value<uint32_t>(43, 40);
    r.value<uint32_t>(44, 41);
    sqluLoadParms* parms = p.make();
    ASSERT_EQ(parms->build(r.get(), kLoadBase, 0, 1252, 1252, 0, 0, nullptr), 0);
    ASSERT_NE(parms->optionWords, nullptr);
    EXPECT_EQ(parms->optionWords->w32[0], 1u);
    EXPECT_EQ(parms->optionWords->w32[1], 0u);
    EXPECT_EQ(parms->optionWords->w32[2], 3u);
    EXPECT_EQ(parms->optionWords->w16[5], 9);
    ASSERT_NE(parms->inOutPair, nullptr);
    // The pair is changed in the object after the build, so the 50 found in the outgoing request
    // can only come from the object and not from the 40 in the first request.
    parms->inOutPair->v[0] = 50;
    Request out(166);
    uint32_t* first = static_cast<uint32_t*>(out.value<uint32_t>(43, 0));
    // This triplet has two bytes where the pair's second value has four: of 0x10002 only the low
    // half, 2, fits.
    uint16_t* shortOne = static_cast<uint16_t*>(out.value<uint16_t>(44, 0));
    parms->inOutPair->v[1] = 0x10002;
    parms->copyRow(out.get(), kLoadBase);
    EXPECT_EQ(*first, 50u);
    EXPECT_EQ(*shortOne, 2);  // as many bytes as the triplet holds
    // A second build keeps the existing option words and pair.
    sqluOptionWordsSection* words = parms->optionWords;
    ASSERT_EQ(parms->build(r.get(), kLoadBase, 0, 1252, 1252, 0, 0, nullptr), 0);
    // The same address shows that the section was kept and not made anew, and the 50 below shows
    // that the 40 still in the request did not replace the changed value.
    EXPECT_EQ(parms->optionWords, words);
    EXPECT_EQ(parms->inOutPair->v[0], 50u);
    releaseSection(parms);
}

}  // namespace

namespace {

// A request with texts, names and a USE table-space name in code page 1252.
void fillConvertibleRequest(Request& r) {
    // The accented letters and the section sign take one byte in code page 1252 and two in UTF-8,
    // so lengths have to grow with the conversion.
    r.lengthText(47, "coldel\xA7 dumpfile=/tmp/\xE9t\xE9");
    r.lengthText(50, "(\xC9T\xC9, B)");
    r.lengthText(59, "\xFC");
    r.text(104, "ts\xE9");
    r.value<uint32_t>(112, 'N');
    r.value<uint32_t>(113, 3);
    // The literal is split because a hex escape takes every hex digit that follows, and a, b and c
    // would be read as part of it.
    r.bytes(115, "\xE9" "abc", 4);
    const uint32_t lengths[3] = {1, 0, 3};
    r.bytes(116, lengths, sizeof lengths);
}

TEST(LoadParms, TextsNamesAndTheTableSpaceNameAreConverted) {
    Pool p;
    Request r(166);
    fillConvertibleRequest(r);
    sqluLoadParms* parms = p.make();
    // The flag is 1 because the build takes over the third text only then.
    ASSERT_EQ(parms->build(r.get(), kLoadBase, 1, 1252, 1252, 0, 0, nullptr), 0);
    sqlca ca{};
    // 1208 is UTF-8.
    ASSERT_EQ(parms->convertCodepage(1252, 1208, &ca), 0) << ca.sqlcode;
    EXPECT_EQ(text(parms->modifierText), "coldel\xC2\xA7 dumpfile=/tmp/\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(text(parms->insertColumnList), "(\xC3\x89T\xC3\x89, B)");
    EXPECT_EQ(text(parms->text3), "\xC3\xBC");
    EXPECT_EQ(names(parms), (std::vector<std::string>{"\xC3\xA9", "", "abc"}));
    // The names lie end to end in the object's own column data again.
    EXPECT_EQ(parms->columnMethod->dcolname[0].dcolnptr, reinterpret_cast<char*>(parms->columnData));
    // The first name has grown from one byte to two and the second is empty, so the third moves
    // from offset 1 to offset 2. Addresses left from before the conversion would fail here.
    EXPECT_EQ(parms->columnMethod->dcolname[2].dcolnptr, reinterpret_cast<char*>(parms->columnData) + 2);
    ASSERT_NE(parms->options->h.useTablespace, nullptr);
    // The request gave "ts" in lower case and the object holds it in upper case. Only these two
    // letters are compared, not the accented one behind them.
    EXPECT_EQ(std::string(parms->options->h.useTablespace, 2), "TS");
    // The stored length counts the terminator, and it has to follow the converted name.
    EXPECT_EQ(parms->options->h.useTablespaceLength, std::strlen(parms->options->h.useTablespace) + 1);
    // The converted object travels whole.
    const auto flat = sendTree(parms).flat();
    sqluLoadParms* received = p.make();
    ASSERT_EQ(received->unpack(flat.data(), flat.size()), 0);
    expectSame(parms, received);
    releaseSection(received);
    // Equal code pages change nothing.
    ASSERT_EQ(parms->convertCodepage(1208, 1208, &ca), 0);
    // Another conversion from 1252 would have turned these two bytes into four.
    EXPECT_EQ(text(parms->text3), "\xC3\xBC");
    releaseSection(parms);
}

TEST(LoadParms, AConversionThatFailsGivesItsStatusAndEveryAllocationFailureEndsCleanly) {
    datautiltest::DiagCapture diag;
    Pool p;
    Request r(166);
    fillConvertibleRequest(r);
    {
        sqluLoadParms* parms = p.make();
        ASSERT_EQ(parms->build(r.get(), kLoadBase, 1, 1252, 1252, 0, 0, nullptr), 0);
        sqlca ca{};
        // No conversion to 99999 is available, which is what sqlcode -332 reports; the call itself
        // returns the general status 0x20040.
        EXPECT_EQ(parms->convertCodepage(1252, 99999, &ca), 0x20040);
        EXPECT_EQ(ca.sqlcode, -332);
        EXPECT_NE(diag.all().find("sqluLoadParms_server"), std::string::npos);
        releaseSection(parms);
    }
    const uint64_t before = p.used();
    int failures = 0;
    for (unsigned n = 1;; ++n) {
        sqluLoadParms* parms = p.make();
        // The build runs before the fault is armed, so n counts the allocations of the conversion
        // only.
        ASSERT_EQ(parms->build(r.get(), kLoadBase, 1, 1252, 1252, 0, 0, nullptr), 0);
        sqlca ca{};
        kvtFaultFailAllocation(n, p.pool, 0);
        const int rc = parms->convertCodepage(1252, 1208, &ca);
        kvtFaultReset();
        EXPECT_TRUE(rc == 0 || rc == 0x20040 || rc == -3011 || rc == SQLO_NO_MEMORY) << n << ": " << rc;
        releaseSection(parms);
        // A conversion that stops halfway may hold both old and converted texts; the release has
        // to free whichever the object still owns.
        EXPECT_EQ(p.used(), before) << n;
        if (rc == 0) break;
        ++failures;
        ASSERT_LT(n, 100u);
    }
    // Several texts and the names are converted, so fewer failures would mean that the faults miss
    // most of that work.
    EXPECT_GT(failures, 3);
}

}  // namespace
