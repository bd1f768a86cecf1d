// The value encodings of the tag language and the forms in which the import
// takes a value.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "tagescapes.h"

namespace {

using Transform = ZQSTRING& (*)(ZQSTRING&);

// The transform works on a local copy, so the caller's literal is untouched. Comparing the
// addresses checks that f returns its own argument, which the nested calls further down depend on.
std::u16string applied(Transform f, std::u16string_view in) {
    ZQSTRING s(in);
    ZQSTRING& out = f(s);
    EXPECT_EQ(&out, &s) << "changed in place and returned";
    return s;
}

TEST(TagParmGrammarEscapes, EncodersQuoteParenthesesAndEscapeLineBreaks) {
    EXPECT_EQ(applied(tag_escape_parens, u"f(a(b))"), u"f'('a'('b')'')'");
    EXPECT_EQ(applied(tag_escape_parens, u"Sales (EU)"), u"Sales '('EU')'");
    EXPECT_EQ(applied(tag_escape_parens, u"no parentheses"), u"no parentheses");
    EXPECT_EQ(applied(tag_escape_parens, u""), u"");
    // The blank after :NL. is part of the escape and not of the text. A carriage return is not
    // escaped and stays as it is.
    EXPECT_EQ(applied(tag_escape_newlines, u"line 1\nline 2"), u"line 1:NL. line 2");
    EXPECT_EQ(applied(tag_escape_newlines, u"a\tb\n\n"), u"a:TAB. b:NL. :NL. ");
    EXPECT_EQ(applied(tag_escape_newlines, u"a\r\nb\r"), u"a\r:NL. b\r");
}

TEST(TagParmGrammarEscapes, DecodersUndoThem) {
    EXPECT_EQ(applied(unquote_parens, u"'(' x ')'"), u"( x )");
    EXPECT_EQ(applied(tag_unescape_parens, u"f'('a'('b')'')'"), u"f(a(b))");
    // Only a parenthesis with a quote directly on each side is undone, and just those two quotes
    // go: of the six characters ''(''' one quote remains before the parenthesis and two after it.
    EXPECT_EQ(applied(tag_unescape_parens, u"''('''"), u"'(''");
    EXPECT_EQ(applied(decode_escapes, u"x:NL. y"), u"x\ny");
    // Without its trailing blank, :NL. or :TAB. is ordinary text and stays.
    EXPECT_EQ(applied(decode_escapes, u"x:NL.y :TAB.y"), u"x:NL.y :TAB.y");
    EXPECT_EQ(applied(decode_escapes, u":TAB. :NL. :NL. "), u"\t\n\n");
    EXPECT_EQ(applied(decode_escapes, u"a\rb"), u"a\rb");
}

TEST(TagParmGrammarEscapes, EncodedTextsDecodeToThemselves) {
    for (std::u16string_view text : {u"select '('a')' from t", u"it's (')", u"'('", u"((", u"\n\t\r\n",
                                     u"x:NL.\n", u"''(''')'", u":NL:TAB\t"}) {
        ZQSTRING encoded(text);
        // The calls nest because each encoder returns the string it changed. LongText then has to
        // undo both encodings, even for texts that already look encoded.
        tag_escape_newlines(tag_escape_parens(encoded));
        EXPECT_EQ(encoded.find(u'\n'), ZQSTRING::npos);
        EXPECT_EQ(std::get<ZQSTRING>(decode_value(encoded, ValueForm::LongText)), ZQSTRING(text));
    }
}

TEST(TagParmGrammarEscapes, ValueForms) {
    struct Case {
        std::u16string_view value;
        ValueForm form;
        TagValue expected;
    };
    // The first three cases pass one value through three forms: Raw changes nothing, Text undoes
    // the parentheses, and LongText the line breaks as well. Number skips leading blanks and stops
    // at the first character that is no digit, so "  -7x" gives -7; no digits give 0, and too
    // large a value gives LONG_MAX. Flag is 1 for exactly "Y".
    const Case cases[] = {
        {u"a'('b')':NL. c", ValueForm::Raw, ZQSTRING(u"a'('b')':NL. c")},
        {u"a'('b')':NL. c", ValueForm::Text, ZQSTRING(u"a(b):NL. c")},
        {u"a'('b')':NL. c", ValueForm::LongText, ZQSTRING(u"a(b)\nc")},
        {u"42", ValueForm::Number, 42L},
        {u"  -7x", ValueForm::Number, -7L},
        {u"abc", ValueForm::Number, 0L},
        {u"", ValueForm::Number, 0L},
        {u"99999999999999999999999", ValueForm::Number, LONG_MAX},
        {u"Y", ValueForm::Flag, 1L},
        {u"y", ValueForm::Flag, 0L},
        {u"YES", ValueForm::Flag, 0L},
        {u"N", ValueForm::Flag, 0L},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decode_value(ZQSTRING(c.value), c.form), c.expected) << static_cast<int>(c.form);
}

}  // namespace
