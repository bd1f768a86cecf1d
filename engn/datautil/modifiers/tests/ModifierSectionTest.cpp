// The modifier section and the data control info: every field through
// pack and unpack, the code-page check of the delimiter, the size rule,
// the partition files, and the delimiters of both families.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "sqluCodePageSection.h"
#include "modtestutil.h"
#include "sectiontestclasses.h"
#include "sectiontestpool.h"
#include "sqluDataControlInfo.h"
#include "sqluModifierSection.h"
#include "sqlzkrcb.h"

namespace {

using sectiontest::MemoryChannel;

// Builds a section the way its release expects it: raw storage from the section allocator, the
// object placed into it, then init with the same pool. The result must go back through release and
// never through delete.
template <class S>
S* make(SQLO_MEM_POOL pool) {
    int rc = 0;
    void* storage = sqluAllocSection(sizeof(S), pool, &rc);
    S* s = new (storage) S();
    EXPECT_EQ(s->init(pool), 0);
    return s;
}

template <class S>
void release(S* s) {
    // The section has to answer 1 before its block is given back; the order is fixed because
    // sqluReleaseSection still works on the object.
    EXPECT_EQ(sqluReleaseSection(s), 1);
    (void)sqlofmblkEx(s);
}

// Returns the buffer itself, which owns the bytes: callers keep the vector alive for as long as
// they use the sqluModText pointer into it. The one byte beyond the text stays zero and is not
// counted in the length. The length is 16 bits wide, so texts must stay below 32768 bytes.
std::vector<char> modText(const std::string& text) {
    std::vector<char> storage(sizeof(int16_t) + text.size() + 1);
    auto* mod = reinterpret_cast<sqluModText*>(storage.data());
    mod->length = int16_t(text.size());
    std::memcpy(mod->data, text.data(), text.size());
    return storage;
}

// The partitioned instance of a test: its kernel block in place of the
// engine's for the object's life.
class PartitionedInstance {
public:
    // The type can be overridden so that a test can also run with a kernel block that is not
    // partitioned.
    explicit PartitionedInstance(int16_t node, int32_t type = SQLZ_INSTANCE_PARTITIONED) : saved_(sqlz_krcbp) {
        krcb_.instanceType = type;
        krcb_.nodeNumber = node;
        sqlz_krcbp = &krcb_;
    }
    // Runs on a failed ASSERT too, so the engine's pointer comes back however the test ends.
    ~PartitionedInstance() { sqlz_krcbp = saved_; }

private:
    // The global pointer refers to this member while the object lives, so a copied or moved object
    // would not take the place of the first.
    SQLZ_KRCB krcb_{};
    SQLZ_KRCB* saved_;
};

TEST(ModifierSection, EveryFieldSurvivesPackAndUnpack) {
    SectionPool p;
    auto* sent = make<sqluModifierSection>(p.pool);
    // The overload that takes only a pool reads no packed data; it puts the section into its
    // starting state. Later tests call it again to reset a section between steps.
    ASSERT_EQ(sent->unpack(p.pool), 0);
    std::vector<char> text = modText(
        "dateformat=\"YYYY-MM-DD\" timeformat=\"HH:MM:SS\" dumpfile=/tmp/rejects codepage=1252 reclen=80 "
        "identityignore anyorder usedefaults nullindchar=y lobsinfile");
    sqlca ca{};
    ASSERT_EQ(sqluParseModifiers(sent, p.pool, reinterpret_cast<sqluModText*>(text.data()), 0, 1, '4', 1252, 0, &ca,
                                 4096),
              0)
        << ca.sqlcode;
    // The text above does not reach the fields from here to sizeSetting. They are given distinct
    // values by hand so that a member left out of pack or unpack shows up as a difference.
    sent->firstWord = 3;
    sent->extraFlag = 1;
    std::memcpy(sent->extraBlock, "\x01\x02\x03\x04", 4);
    std::memcpy(sent->header.names[1], "NAME", 4);
    sent->header.words[3] = 77;
    sent->sizeSetting = 12;
    EXPECT_EQ(sent->recordLength(), 80);
    EXPECT_EQ(sent->anyOrder(), 1);
    EXPECT_EQ(sent->useDefaults(), 1);
    EXPECT_EQ(sent->lobsInFile(), 1);
    MemoryChannel ch;
    ASSERT_EQ(sent->transfer(&ch, SQLU_TRANSFER_SEND_DATA), 0);
    // Everything the channel received as one run of bytes, which is the form the receiving unpack
    // reads.
    const auto flat = ch.flat();
    auto* got = make<sqluModifierSection>(p.pool);
    ASSERT_EQ(got->unpack(p.pool), 0);
    ASSERT_EQ(got->unpack(flat.data(), flat.size()), 0);
    // The cursor must stand exactly at the end: a member that is packed but not unpacked would
    // leave it short, even if the fields before it compare equal.
    EXPECT_EQ(got->readCursor(), flat.size());
    // Copies, so that clearing the reserved words leaves both sections as they are for the checks
    // below.
    sqluFileTModOptions a = sent->options, b = got->options;
    // Reserved words do not travel.
    for (sqluFileTModOptions* o : {&a, &b}) {
        std::memset(o->reserved1, 0, sizeof o->reserved1);
        o->reserved2 = o->reserved3 = o->reserved4 = o->reserved5 = 0;
        // Only the second word is cleared; the first one is still part of the comparison and has
        // to match.
        o->reserved6[1] = 0;
    }
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
    EXPECT_STREQ(got->options.dumpFile, "/tmp/rejects");
    EXPECT_EQ(got->options.dateFormat.elementCount, sent->options.dateFormat.elementCount);
    EXPECT_EQ(got->firstWord, 3);
    EXPECT_EQ(got->sizeSetting, 12);
    ASSERT_EQ(got->extra, got->extraBlock);  // the block inside the receiving section
    EXPECT_EQ(std::memcmp(got->extra, "\x01\x02\x03\x04", 4), 0);
    EXPECT_EQ(std::memcmp(&got->header, &sent->header, sizeof got->header), 0);
    // Without its flag the extra block stays behind.
    sent->extraFlag = 0;
    // A fresh channel, since the first one still holds the earlier bytes and the size would count
    // both.
    MemoryChannel again;
    ASSERT_EQ(sent->transfer(&again, SQLU_TRANSFER_SEND_DATA), 0);
    // Just the four bytes of the block are missing; the flag itself is still sent, so the receiver
    // can tell that no block follows.
    EXPECT_EQ(again.flat().size(), flat.size() - 4);
    release(got);
    release(sent);
}

TEST(ModifierSection, AFormatCountPastItsElementsIsRefused) {
    SectionPool p;
    auto* sent = make<sqluModifierSection>(p.pool);
    ASSERT_EQ(sent->unpack(p.pool), 0);
    // The sender packs the count as it stands and reports success. The refusal belongs to unpack,
    // with -2032, because the receiving side cannot rely on a count that came with the data.
    sent->options.timeFormat.elementCount = 9;
    MemoryChannel ch;
    ASSERT_EQ(sent->transfer(&ch, SQLU_TRANSFER_SEND_DATA), 0);
    const auto flat = ch.flat();
    auto* got = make<sqluModifierSection>(p.pool);
    EXPECT_EQ(got->unpack(flat.data(), flat.size()), -2032);
    release(got);
    release(sent);
}

TEST(ModifierSection, TheDelimitersCodePageCheckAndTheSizeRule) {
    SectionPool p;
    auto* s = make<sqluModifierSection>(p.pool);
    struct Case {
        const char* name;
        uint32_t file, db;
        // The mode goes into nullIndCharForm, where the parser stores 1 for a plain character and
        // 2 for a hexadecimal one; 0 means that no NULLINDCHAR was given.
        int32_t cpClass, mode;
        uint8_t delimiter;
        int32_t rc;
        // The delimiter after the check. Class 6 adds 64 to the EBCDIC small letters, so 130
        // becomes 194, while 170 lies outside the range and stays. The default 'Y' turns into its
        // EBCDIC form 0xE8. Where 3528 is returned the character is left as it was.
        uint8_t after;
        // Expected in noCheckLengths, which the check switches on for the row whose file page is
        // 1208.
        int32_t unicode;
    } cases[] = {
        {"1208, no override, class 6", 1208, 500, 6, 0, 'Y', 0, 0xE8, 1},
        {"override 1, pages differ, class 7", 1252, 930, 7, 1, 'x', 3528, 'x', 0},
        {"override 1, high delimiter", 1252, 850, 0, 1, 0xE9, 3528, 0xE9, 0},
        {"override 1, same pages", 1252, 1252, 0, 1, 'y', 0, 'Y', 0},
        {"class 5 upper-cases", 1252, 1208, 5, 2, 'n', 0, 'N', 0},
        {"class 6 raises 129..169", 500, 500, 6, 2, 130, 0, 194, 0},
        {"class 6 leaves 170", 500, 500, 6, 2, 170, 0, 170, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The check changes the options in place, so each row needs a fresh record or it would
        // inherit noCheckLengths from the first.
        ASSERT_EQ(s->unpack(p.pool), 0);
        s->options.nullIndChar = char(c.delimiter);
        s->options.nullIndCharForm = c.mode;
        EXPECT_EQ(s->checkCodepage(c.file, c.db, c.cpClass), c.rc);
        EXPECT_EQ(uint8_t(s->options.nullIndChar), c.after);
        EXPECT_EQ(s->options.noCheckLengths, c.unicode);
    }
    ASSERT_EQ(s->unpack(p.pool), 0);
    const uint16_t rows = 250;
    // 250 and 4.0 give 10, which is 4 percent of 250. The rule fills sizeSetting only while it is
    // unset, hence the reset just before; the second call with 8.0 changes nothing.
    s->applySizeRule(&rows, 4.0f);
    EXPECT_EQ(s->sizeSetting, 10);
    s->applySizeRule(&rows, 8.0f);  // set already
    EXPECT_EQ(s->sizeSetting, 10);
    release(s);
}

TEST(ModifierSection, PartitionFilesAreNamedOnceAndCreatedForTheOwner) {
    SectionPool p;
    zqtest::ScratchFolder folder("partfiles");
    auto* s = make<sqluModifierSection>(p.pool);
    ASSERT_EQ(s->unpack(p.pool), 0);
    const std::string base = folder.path().string() + "/data";
    std::strcpy(s->options.dumpFile, base.c_str());
    {
        PartitionedInstance instance(7, 1);  // not partitioned: the name stays
        EXPECT_EQ(sqluOpenPartFile(s, SQLU_PART_FILE_PARTITION, 0, nullptr), 0);
        EXPECT_EQ(std::string(s->options.dumpFile), base);
    }
    PartitionedInstance instance(7);
    sqlca ca{};
    EXPECT_EQ(sqluOpenPartFile(s, SQLU_PART_FILE_PARTITION, 1, &ca), 0);
    // The suffix ends in the node number, padded to three digits: node 7 gives 007. The next call
    // uses another kind and still leaves the name alone, so a name is never given two suffixes.
    EXPECT_EQ(std::string(s->options.dumpFile), base + ".part.007");
    EXPECT_EQ(sqluOpenPartFile(s, SQLU_PART_FILE_LOAD, 0, &ca), 0);
    EXPECT_EQ(std::string(s->options.dumpFile), base + ".part.007");
    struct stat st{};
    ASSERT_EQ(stat((base + ".part.007").c_str(), &st), 0);
    // The mask drops the file type bits; 0600 leaves reading and writing to the owner only.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // An empty name: nothing.
    ASSERT_EQ(s->unpack(p.pool), 0);
    EXPECT_EQ(sqluOpenPartFile(s, SQLU_PART_FILE_LOAD, 1, &ca), 0);
    // A name that would not fit with its suffix is refused whole.
    const std::string longName = folder.path().string() + "/" + std::string(250 - folder.path().string().size(), 'n');
    // The name has 251 characters, which fit the field alone but not with a suffix. It is refused
    // unchanged, because a shortened name could denote another file. The subtraction above is
    // unsigned, so the scratch folder's path must not exceed 250 characters.
    std::strcpy(s->options.dumpFile, longName.c_str());
    EXPECT_EQ(sqluOpenPartFile(s, SQLU_PART_FILE_PREPARE, 0, &ca), -2036);
    EXPECT_EQ(std::string(s->options.dumpFile), longName);
    EXPECT_EQ(ca.sqlcode, -2036);
    // A file that cannot be created: -2036 naming it.
    ASSERT_EQ(s->unpack(p.pool), 0);
    std::strcpy(s->options.dumpFile, (folder.path().string() + "/missing/dir/x").c_str());
    sqlca ca2{};
    EXPECT_EQ(sqluOpenPartFile(s, SQLU_PART_FILE_COORDINATOR, 1, &ca2), -2036);
    // The message text is bounded by sqlerrml and not by a zero, so the string is built with that
    // length. A fresh ca2 keeps the earlier failure from satisfying this check.
    EXPECT_NE(std::string(ca2.sqlerrmc, size_t(ca2.sqlerrml)).find("x.cord.007"), std::string::npos);
    release(s);
}

TEST(DataControlInfo, DefaultsEbcdicValuesAndTheOptionsOfBothFamilies) {
    SectionPool p;
    auto* d = make<sqluDataControlInfo>(p.pool);
    EXPECT_EQ(d->kindWord, 1);
    EXPECT_EQ(d->columnDelimiter, ',');
    EXPECT_EQ(d->highestDigit, '9');
    EXPECT_EQ(d->optionPointer, nullptr);
    std::vector<char> none = modText("");
    auto* noText = reinterpret_cast<sqluModText*>(none.data());
    // Even an empty text has an effect in class 6: the default delimiters move to EBCDIC, comma to
    // 107, period to 75 and line feed to 37. The carriage return is 13 in both codes.
    EXPECT_EQ(d->applyOptions(noText, 6, 500, 500, 500, nullptr), 0);
    EXPECT_EQ(uint8_t(d->columnDelimiter), 107);
    EXPECT_EQ(uint8_t(d->decimalPoint), 75);
    EXPECT_EQ(uint8_t(d->recordDelimiter), 37);
    EXPECT_EQ(d->carriageReturn, 13);
    EXPECT_EQ(d->linkDelimiter, 59);
    std::vector<char> coldel = modText("coldel| datesiso");
    auto* withColdel = reinterpret_cast<sqluModText*>(coldel.data());
    for (int32_t cpClass : {0, 6}) {
        SCOPED_TRACE(cpClass);
        // applyOptions writes over the members, so the second round must not start from the
        // delimiters of the first.
        ASSERT_EQ(d->setDefaults(), 0);
        EXPECT_EQ(d->applyOptions(withColdel, cpClass, 1252, 1252, 1252, nullptr), cpClass == 6 ? 0 : 0);
        // A delimiter given in the text is taken byte for byte in both classes; only the defaults
        // are converted.
        EXPECT_EQ(d->columnDelimiter, '|');
        ASSERT_NE(d->optionPointer, nullptr);
        EXPECT_EQ(*d->optionPointer, 1);
    }
    release(d);
}

TEST(DataControlInfo, EveryMemberSurvivesPackAndUnpackWithoutItsPointer) {
    SectionPool p;
    auto* d = make<sqluDataControlInfo>(p.pool);
    std::vector<char> text = modText("coldel; decplusblank");
    ASSERT_EQ(d->applyOptions(reinterpret_cast<sqluModText*>(text.data()), 0, 1252, 1252, 1252, nullptr), 0);
    // Set by hand because the text does not touch it; otherwise the check on the receiving side
    // would see just a default.
    d->timeSeparator = '.';
    MemoryChannel ch;
    ASSERT_EQ(d->transfer(&ch, SQLU_TRANSFER_SEND_DATA), 0);
    const auto flat = ch.flat();
    // 18 single bytes and two words of four, 26 in all. The last word stands in the pointer's
    // place and is sent as zeros, since an address means nothing to a receiver; optionWord carries
    // the setting instead.
    EXPECT_EQ(flat.size(), 18u + 4u + 4u);
    EXPECT_EQ(std::vector<unsigned char>(flat.end() - 4, flat.end()), std::vector<unsigned char>(4, 0));
    auto* got = make<sqluDataControlInfo>(p.pool);
    ASSERT_EQ(got->unpack(flat.data(), flat.size()), 0);
    // Compares one run of bytes that starts at recordDelimiter, so the control characters must
    // stay next to each other in the class, with this one first.
    EXPECT_EQ(std::memcmp(&got->recordDelimiter, &d->recordDelimiter, SQLU_DATA_CONTROL_CHARACTERS), 0);
    EXPECT_EQ(got->columnDelimiter, ';');
    EXPECT_EQ(got->timeSeparator, '.');
    EXPECT_EQ(got->optionWord, 1);
    EXPECT_EQ(got->optionPointer, nullptr);
    release(got);
    release(d);
}

}  // namespace

namespace {

TEST(ModifierSection, TheCodePageSectionGivesThePagesAndTheClass) {
    SectionPool p;
    sqluCodePageSection cp;
    ASSERT_EQ(cp.init(p.pool), 0);
    // The same values as the first row of the delimiter table, now read from a section: file page
    // 1208, database page 500 and class 6 must lead to the same 0xE8 and the same noCheckLengths.
    cp.setMember(SQLU_CP_FILE, 1208);
    cp.setMember(SQLU_CP_TARGET, 500);
    cp.setMember(SQLU_CP_DATA, 500);
    cp.setMember(SQLU_CP_FILE_CLASS, 6);
    auto* s = make<sqluModifierSection>(p.pool);
    ASSERT_EQ(s->unpack(p.pool), 0);
    s->options.nullIndChar = 'Y';
    EXPECT_EQ(s->checkCodepage(&cp), 0);
    EXPECT_EQ(s->options.noCheckLengths, 1);
    EXPECT_EQ(uint8_t(s->options.nullIndChar), 0xE8);
    auto* d = make<sqluDataControlInfo>(p.pool);
    std::vector<char> none = modText("");
    // This overload takes its pages and class from the section too, so the comma again becomes 107
    // without any number being passed.
    EXPECT_EQ(d->applyOptions(reinterpret_cast<sqluModText*>(none.data()), &cp, nullptr), 0);
    EXPECT_EQ(uint8_t(d->columnDelimiter), 107);
    release(d);
    release(s);
    (void)cp.term();
}

}  // namespace
