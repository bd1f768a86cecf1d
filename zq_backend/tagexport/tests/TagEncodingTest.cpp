// The value forms as the writer writes them and as the import reads them
// back: hostile texts in every text form, in parameter lines and in key
// lists; numbers, flags, the two-digit form and the schedule time stamp;
// the raw and text forms refusing what the grammar cannot carry.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "tagcodes.h"
#include "tagframes.h"
#include "tagvalues.h"
#include "tagwritertesting.h"

namespace {

const ZQSTRING kLong = ZQSTRING(std::string(100 * 1024, 'x')) + "(\n)";

// Texts that stress the grammar and the encodings, and whether the raw form
// carries them: it does unless a parenthesis stands outside a quoted group
// or a line feed is there.
struct Hostile {
    ZQSTRING text;
    bool raw;
};
const std::vector<Hostile> kHostile = {
    {"Sales (EU)", false}, {"f(a(b))", false}, {"'('", true}, {"')'", true}, {"''('')'", true},
    {"it's (')", false}, {"a'", true}, {"'", true}, {"\"quoted\"", true}, {"tab\there", true},
    {"two\nlines", false}, {"cr\rin", true}, {"ends in cr\r", true}, {"crlf\r\nline", false},
    {"Zürich 東京 😀", true}, {"", true}, {"trailing  ", true}, {"x:NL.y", true},
    {"\n\t(", false}, {")", false}, {"(", false}, {"'(", false}, {"(')", false}, {kLong, false}};

struct FormCase {
    ValueForm form;
    const char* name;
};
const FormCase kTextForms[] = {{ValueForm::Raw, "raw"}, {ValueForm::Text, "text"}, {ValueForm::LongText, "long text"}};

// What the form cannot carry, refused with 13106: the long-text form
// carries everything, the text form all but a line feed.
bool refused(const Hostile& h, ValueForm form) {
    if (form == ValueForm::Raw) return !h.raw;
    return form == ValueForm::Text && h.text.find(u'\n') != ZQSTRING::npos;
}

class TagEncoding : public zqtest::TagFileTest {
protected:
    // Writes the parameter; the code it was refused with, else 0.
    int writeParm(std::u16string_view name, const ZQSTRING& value) {
        try {
            file_.write_parm(name, value);
            return 0;
        } catch (const ZQRC& rc) {
            EXPECT_EQ(rc.GetMethodName(), ZQSTRING("Tag_File::write_parm"));
            EXPECT_EQ(rc.token(0), ZQSTRING(std::u16string(name)));
            return rc.GetCode();
        }
    }
};

TEST_F(TagEncoding, TheWriterWritesEachFormAsTheImportReadsIt) {
    struct Case {
        ZQSTRING text;
        ValueForm form;
        std::string line;
    };
    const Case cases[] = {
        {"Sales (EU)", ValueForm::Text, "    V(Sales '('EU')')"},
        {"f(a(b))", ValueForm::Text, "    V(f'('a'('b')'')')"},
        {"a(b)\n\tc\r", ValueForm::LongText, "    V(a'('b')':NL. :TAB. c\r)"},
        {"a'('b", ValueForm::Raw, "    V(a'('b)"},
        {"  x  ", ValueForm::Raw, "    V(  x  )"},
        {"", ValueForm::Text, "    V()"},
    };
    std::string expected;
    for (const Case& c : cases) {
        ASSERT_EQ(writeParm(u"V", tag_encode(c.text, c.form)), 0);
        expected += c.line + "\r\n";
    }
    EXPECT_EQ(written(), expected);
}

TEST_F(TagEncoding, HostileTextsReadBackInEveryFormOrAreRefused) {
    export_objHeader(file_, 1);
    std::vector<std::pair<ZQSTRING, ValueForm>> kept;
    for (const FormCase& f : kTextForms)
        for (const Hostile& h : kHostile) {
            const std::string before = written();
            const int code = writeParm(u"V", tag_encode(h.text, f.form));
            EXPECT_EQ(code, refused(h, f.form) ? tagcode::kValueNotWritable : 0) << f.name << " " << h.text.toAscii();
            if (code == 0)
                kept.emplace_back(h.text, f.form);
            else
                EXPECT_EQ(written(), before) << "no part of a refused line is written";
        }
    export_objFooter(file_, 1);
    const zqtest::TagFileRun run = readBack();
    ASSERT_EQ(run.tagsets.size(), 1u) << run.end.GetCode();
    const Euit_Tag& instance = *run.tagsets[0].find_tag(Euit_Tag::INSTANCE);
    ASSERT_EQ(instance.parm_count(), kept.size());
    for (std::size_t i = 0; i < kept.size(); ++i)
        EXPECT_EQ(decode_value(instance.get_ith_parm(i).value(), kept[i].second), TagValue(kept[i].first))
            << "value " << i << ": " << kept[i].first.toAscii().substr(0, 40);
}

TEST_F(TagEncoding, HostileNamesReadBackFromKeyLists) {
    Euit_ParmList keys;
    for (const Hostile& h : kHostile)
        if (h.text.find(u'\n') == ZQSTRING::npos) keys.insertElem("NAME", tag_encode(h.text, ValueForm::Text));
    export_relation(file_, 1, keys, 5, keys, false);
    const zqtest::TagFileRun run = readBack();
    ASSERT_EQ(run.tagsets.size(), 1u) << run.end.GetCode();
    const Euit_Tag& instance = *run.tagsets[0].find_tag(Euit_Tag::INSTANCE);
    for (std::size_t k = 0; k < 2; ++k) {
        const Euit_Parm& read = instance.get_ith_parm(k);
        ASSERT_EQ(read.subparm_count(), keys.entries());
        for (std::size_t i = 0; i < keys.entries(); ++i)
            EXPECT_EQ(read.get_ith_subparm(i).value(), keys[i].value()) << i;
    }
}

TEST_F(TagEncoding, NumbersAndFlagsReadBackThroughTheirForms) {
    struct Case {
        ZQSTRING written;
        ValueForm form;
        long expected;
        const char* text;
    };
    const Case cases[] = {
        {tag_decimal(0), ValueForm::Number, 0, "0"},
        {tag_decimal(-42), ValueForm::Number, -42, "-42"},
        {tag_decimal(LLONG_MAX), ValueForm::Number, LONG_MAX, "9223372036854775807"},
        {tag_decimal(LLONG_MIN), ValueForm::Number, LONG_MIN, "-9223372036854775808"},
        {tag_flag(true), ValueForm::Flag, 1, "Y"},
        {tag_flag(false), ValueForm::Flag, 0, "N"},
        {tag_inverse_flag(true), ValueForm::Flag, 0, "N"},
        {tag_inverse_flag(false), ValueForm::Flag, 1, "Y"},
        {tag_two_digit(0), ValueForm::Number, 0, "00"},
        {tag_two_digit(7), ValueForm::Number, 7, "07"},
        {tag_two_digit(10), ValueForm::Number, 10, "10"},
        {tag_two_digit(-1), ValueForm::Number, -1, "-1"},
        {tag_two_digit(123), ValueForm::Number, 123, "123"},
    };
    export_objHeader(file_, 1);
    for (const Case& c : cases) {
        EXPECT_EQ(c.written, ZQSTRING(c.text));
        ASSERT_EQ(writeParm(u"N", c.written), 0);
    }
    export_objFooter(file_, 1);
    const zqtest::TagFileRun run = readBack();
    ASSERT_EQ(run.tagsets.size(), 1u);
    const Euit_Tag& instance = *run.tagsets[0].find_tag(Euit_Tag::INSTANCE);
    ASSERT_EQ(instance.parm_count(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(decode_value(instance.get_ith_parm(i).value(), cases[i].form), TagValue(cases[i].expected))
            << cases[i].text;
}

TEST(TagEncodingKeys, DefaultNamesAndScheduleTimes) {
    EXPECT_EQ(tag_name_or_default("Group (1)", false), ZQSTRING("Group '('1')'"));
    EXPECT_EQ(tag_name_or_default("Group (1)", true), ZQSTRING("-99999"));
    EXPECT_EQ(tag_schedule_time(2003, 7, 1, 6, 5, 9), ZQSTRING("2003-07-01-06:05:09.000000"));
    EXPECT_EQ(tag_schedule_time(2004, 2, 3, 9, 5, 0), ZQSTRING("2004-02-03-09:05:00.000000"));
    EXPECT_EQ(tag_schedule_time(2010, 12, 31, 23, 59, 59), ZQSTRING("2010-12-31-23:59:59.000000"));
}

// Two losses the language has, kept because other installations read files
// the same way: a text that holds ":NL. " or ":TAB. " reads back in the
// long-text form with a line feed or a tab there, and a value's leading
// blanks are dropped by the grammar.
TEST_F(TagEncoding, TheLineEncodingIsNotInjectiveAndLeadingBlanksAreDropped) {
    export_objHeader(file_, 1);
    ASSERT_EQ(writeParm(u"A", tag_encode("a:NL. b:TAB. c", ValueForm::LongText)), 0);
    ASSERT_EQ(writeParm(u"B", tag_encode("a\nb\tc", ValueForm::LongText)), 0);
    ASSERT_EQ(writeParm(u"C", tag_encode("  lead", ValueForm::Text)), 0);
    export_objFooter(file_, 1);
    const zqtest::TagFileRun run = readBack();
    ASSERT_EQ(run.tagsets.size(), 1u);
    const Euit_Tag& instance = *run.tagsets[0].find_tag(Euit_Tag::INSTANCE);
    const TagValue a = decode_value(instance.get_ith_parm(0).value(), ValueForm::LongText);
    EXPECT_EQ(a, decode_value(instance.get_ith_parm(1).value(), ValueForm::LongText));
    EXPECT_EQ(a, TagValue(ZQSTRING("a\nb\tc")));
    EXPECT_EQ(instance.get_ith_parm(2).value(), ZQSTRING("lead"));
}

}  // namespace
