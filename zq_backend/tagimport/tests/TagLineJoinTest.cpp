// Lines into tags: continuation lines join their tag without separator, both
// line ends are read, a line of any length is read whole, and bytes that are
// no UTF-8 become U+FFFD.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tagfiletesting.h"

namespace {

using zqtest::joined;
using zqtest::kTagHeader;
using zqtest::readTagFile;

// Writes small tag files, reads them back through the tag reader and compares the events, one text
// for each tag set, and the code at the end. Most tests give a list of lines, which joined puts
// together with the header and read writes and reads in one step. Tests that choose the line ends
// or need exact bytes write the file themselves and pass its path to readTagFile.
class TagLineJoin : public zqtest::TagFileTest, public testing::Test {};

TEST_F(TagLineJoin, ParametersOnContinuationLinesEqualThoseOnTheTagLine) {
    const auto oneLine = read(joined({kTagHeader,
                                      {":ACTION.RELATION(ADD)",
                                       ":RELTYPE.TYPE(LINK) SOURCETYPE(RZTSAVU) TARGETYPE(RZTAGENT)",
                                       ":INSTANCE.SOURCEKEY(NAME(s) ) TARGETKEY(NAME(a) )"},
                                      zqtest::kTagTrailer}));
    // The same three tags cut after the full stop and between parameters. The blanks that begin a
    // continuation line fall between parameters, where they carry no meaning, so both files must
    // give the same event.
    const auto split = read(joined({kTagHeader,
                                    {":ACTION.", "    RELATION(ADD)", ":RELTYPE.", "TYPE(LINK)", " SOURCETYPE(RZTSAVU)",
                                     " TARGETYPE(RZTAGENT)", ":INSTANCE.", "    SOURCEKEY(NAME(s) )",
                                     "    TARGETKEY(NAME(a) )"},
                                    zqtest::kTagTrailer}));
    const std::vector<std::string> expected = {
        "set 2 ACTION RELATION(ADD) | RELTYPE TYPE(LINK) SOURCETYPE(RZTSAVU) TARGETYPE(RZTAGENT) | "
        "INSTANCE SOURCEKEY{NAME(s)} TARGETKEY{NAME(a)}"};
    EXPECT_EQ(oneLine.events, expected);
    EXPECT_EQ(split.events, expected);
    EXPECT_EQ(split.end, 13004);
}

TEST_F(TagLineJoin, LinesJoinWithoutSeparatorAndEmptyLinesAddNothing) {
    // The cut inside a value shows the joining: "first ha" and "lf)" give "first half", with no
    // blank or line end between them. Empty lines stand between tags, between continuation lines
    // and at the end.
    const auto run = read(joined({kTagHeader,
                                  {":ACTION.OBJINST(MERGE)", "", ":OBJECT.TYPE(RZTSAVU)", "", "",
                                   ":INSTANCE.", "    NAME(first ha", "lf)", "", "    DESC(x)", ""}}));
    EXPECT_EQ(run.events, std::vector<std::string>{
                              "set 1 ACTION OBJINST(MERGE) | OBJECT TYPE(RZTSAVU) | INSTANCE NAME(first half) DESC(x)"});
}

TEST_F(TagLineJoin, BothLineEndsAreReadAndOtherCarriageReturnsKept) {
    // The carriage returns inside DESC stand before "b" and ")", not before a line feed, so they
    // belong to the value. With "\r\n" as line end only the one directly before the line feed is
    // dropped.
    const std::vector<std::string> lines =
        joined({kTagHeader, {":ACTION.OBJINST(MERGE)", ":INSTANCE.", "    DESC(a\rb\r)", "    NEXT(1)"}});
    const std::string expected = "set 1 ACTION OBJINST(MERGE) | INSTANCE DESC(a\rb\r) NEXT(1)";
    EXPECT_EQ(readTagFile(write(lines, "\n"), logDir()).events, std::vector<std::string>{expected});
    EXPECT_EQ(readTagFile(write(lines, "\r\n"), logDir()).events, std::vector<std::string>{expected});
}

TEST_F(TagLineJoin, TheLastTagIsReadWithOrWithoutItsLineEnd) {
    for (const char* end : {"", "\n", "\r\n"}) {
        // No further tag follows to show that the last one is complete, so the end of the file has
        // to complete it, even directly after the ")".
        const std::string text = ":COMMENT.x\n:ACTION.OBJINST(MERGE)\n:INSTANCE.NAME(last)" + std::string(end);
        const auto run = readTagFile(folder.write("export.tag", text), logDir());
        EXPECT_EQ(run.events, std::vector<std::string>{"set 1 ACTION OBJINST(MERGE) | INSTANCE NAME(last)"})
            << "ending " << testing::PrintToString(end);
        EXPECT_EQ(run.end, 13004);
    }
}

TEST_F(TagLineJoin, BytesThatAreNoUtf8BecomeReplacementCharacters) {
    // 0xff occurs nowhere in UTF-8, and 0xc3 opens a two-byte sequence that the ")" does not
    // continue. Each becomes one U+FFFD, and the ")" must survive, or the parameter would stay
    // open.
    const std::string text = ":COMMENT.x\n:ACTION.OBJINST(MERGE)\n:INSTANCE.NAME(a\xff b\xc3)\n";
    const auto run = readTagFile(folder.write("export.tag", text), logDir());
    EXPECT_EQ(run.events, std::vector<std::string>{
                              "set 1 ACTION OBJINST(MERGE) | INSTANCE NAME(a\uFFFD b\uFFFD)"});
    EXPECT_EQ(run.end, 13004);
}

TEST_F(TagLineJoin, AValueOfAnyLengthIsReadWhole) {
    // 8 << 20 is 8388608 characters, all on one line.
    const std::string value(8 << 20, 'v');
    const auto run = read(joined({kTagHeader, {":ACTION.OBJINST(MERGE)", ":INSTANCE.NAME(" + value + ")"}}));
    // Stops the test here when there is no event, since the next line reads the first one.
    ASSERT_EQ(run.events.size(), 1u);
    EXPECT_EQ(run.events[0], "set 1 ACTION OBJINST(MERGE) | INSTANCE NAME(" + value + ")");
}

TEST_F(TagLineJoin, AMillionEmptyLinesAreAbsorbed) {
    // The first million line ends fall inside the open value, between "a" and ")", and the second
    // million after the finished tag. Neither adds a character, so the value is just "a".
    const std::string text = ":COMMENT.x\n:ACTION.OBJINST(MERGE)\n:INSTANCE.NAME(a" + std::string(1'000'000, '\n') +
                             ")\n" + std::string(1'000'000, '\n') + ":COMMENT.end\n";
    const auto run = readTagFile(folder.write("export.tag", text), logDir());
    EXPECT_EQ(run.events, std::vector<std::string>{"set 1 ACTION OBJINST(MERGE) | INSTANCE NAME(a)"});
}

}  // namespace
