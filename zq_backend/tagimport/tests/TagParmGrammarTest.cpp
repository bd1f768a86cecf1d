// The tag names and the parameter grammar: one table of tag texts with the
// parameters they give or the failure they raise.
#include <gtest/gtest.h>

#include <string>

#include "Euit_Tagset.h"
#include "TagFileRun.h"
#include "tagcodes.h"

namespace {

// Turns tag texts into parameters and checks either the result or the failure raised. Constructing
// a tag settles its name and kind and raises on an unknown name; its parameters exist only after
// build_parm_list. A table of texts drives the grammar test, and failures arrive as ZQRC
// exceptions whose code and first token are compared. The last test goes one step further and asks
// a tag set for its kind, which it finds from the parameters of its action tag.
struct GrammarCase {
    const char* what;
    std::u16string text;
    std::string parms;  // describeParms of what it gives, when code is 0
    int code = 0;       // the failure it raises
    // The first token of the failure: the name of the parameter being read, or ")" when one stands
    // where a name should begin.
    std::u16string token = {};
};

// In the expected text, NAME(x) is a plain parameter and KEY{...} a nested one. A nested parameter
// may stay open at the end but its sub-values may not: "KEY(A(1) B(2)" gives both, while "KEY(A(1"
// fails with the token A, the innermost open name. A parenthesis counts as text only with a quote
// on each side, so in "X(')" the quote is the value and the ")" closes it. Only one level of
// nesting exists: "KEY(A(B(1)))" fails at A.
const GrammarCase kCases[] = {
    {"one parameter", u":INSTANCE.NAME(abc)", "NAME(abc)"},
    {"three on the tag line", u":RELTYPE.TYPE(LINK) SOURCETYPE(RZTSAVU) TARGETYPE(RZTAGENT)",
     "TYPE(LINK) SOURCETYPE(RZTSAVU) TARGETYPE(RZTAGENT)"},
    {"blanks around the parameters", u":INSTANCE.    NAME(a)    DESC(b)   ", "NAME(a) DESC(b)"},
    {"a key list", u":INSTANCE.SOURCEKEY(NAME(abc) DBNAME(x) )", "SOURCEKEY{NAME(abc) DBNAME(x)}"},
    {"nested, then plain", u":INSTANCE.KEY(A(1) B(2) ) NEXT(3)", "KEY{A(1) B(2)} NEXT(3)"},
    {"nested without its blank", u":INSTANCE.KEY(A(1))NEXT(3)", "KEY{A(1)} NEXT(3)"},
    {"blanks before the first sub-parameter", u":INSTANCE.KEY(  A (1) )", "KEY{A(1)}"},
    {"a nested parameter open at the end", u":INSTANCE.KEY(A(1) B(2)", "KEY{A(1) B(2)}"},
    {"quoted parentheses stay in the value", u":INSTANCE.STMT(select '('a')' from t)",
     "STMT(select '('a')' from t)"},
    {"quoted parentheses in a sub-value", u":INSTANCE.KEY(NAME(Sales '('EU')') )", "KEY{NAME(Sales '('EU')')}"},
    {"a lone quote is a character", u":INSTANCE.NAME(it's) X(')", "NAME(it's) X(')"},
    {"leading blanks dropped, trailing kept", u":INSTANCE.NAME(  x  )", "NAME(x  )"},
    {"an empty value", u":INSTANCE.NAME() B(   )", "NAME() B()"},
    {"a tab is no blank", u":INSTANCE.\tNAME(\tx\t)", "\tNAME(\tx\t)"},
    {"text between name and ( is skipped", u":INSTANCE.NAME junk(x)", "NAME(x)"},
    {"a tag line without parameters", u":ACTION.", ""},
    {"a tag line without a full stop", u":INSTANCE", ""},
    {"the name ends at the first full stop", u":COMMIT.CHKPID(1.5)", "CHKPID(1.5)"},
    {"comments carry no parameters", u":COMMENT.NAME(", ""},
    {"properties carry no parameters", u":PROPERTY.NAME((((", ""},
    {"disk control carries no parameters", u":DISKCNTL.SEQUENCE( 1,-", ""},
    {"( inside a sub-parameter's value", u":INSTANCE.KEY(A(B(1)))", "", tagcode::kNestedTooDeep, u"A"},
    {"( inside a later sub-value", u":INSTANCE.KEY(A(1) B(x(y)) )", "", tagcode::kNestedTooDeep, u"B"},
    {"no closing )", u":INSTANCE.NAME(abc", "", tagcode::kParmNotClosed, u"NAME"},
    {"no closing ) of a sub-value", u":INSTANCE.KEY(A(1", "", tagcode::kParmNotClosed, u"A"},
    {"no (", u":INSTANCE.NAME", "", tagcode::kParmNotClosed, u"NAME"},
    {"no ( after another parameter", u":INSTANCE.A(1) B", "", tagcode::kParmNotClosed, u"B"},
    {"a stray )", u":INSTANCE.A(1))", "", tagcode::kParmNotClosed, u")"},
};

TEST(TagParmGrammar, TagTextsGiveTheirParametersOrFailures) {
    for (const GrammarCase& c : kCases) {
        try {
            Euit_Tag tag{ZQSTRING(c.text)};
            tag.build_parm_list();
            // Reached only when nothing was raised, so a row that expects a failure fails here
            // instead of passing unnoticed.
            EXPECT_EQ(c.code, 0) << c.what << ": no failure raised";
            EXPECT_EQ(zqtest::describeParms(tag.parms()), c.parms) << c.what;
        } catch (const ZQRC& rc) {
            // A row that expects parameters has code 0, so an unexpected failure shows up here
            // too.
            EXPECT_EQ(rc.GetCode(), c.code) << c.what;
            EXPECT_EQ(rc.token(0), ZQSTRING(c.token)) << c.what;
            EXPECT_EQ(rc.GetDomain(), ZQRC::WhsImport) << c.what;
            EXPECT_EQ(rc.GetExecutableName(), ZQSTRING("EUITAGS")) << c.what;
            EXPECT_EQ(rc.GetMethodName(), ZQSTRING("Euit_Tag::build_parm_list")) << c.what;
        }
    }
}

TEST(TagParmGrammar, ParsingAgainReplacesTheParameters) {
    Euit_Tag tag(ZQSTRING(":INSTANCE.NAME(a)"));
    tag.build_parm_list();
    // The second call starts afresh; if it added to the list, the text below would be "NAME(a)
    // NAME(a)".
    tag.build_parm_list();
    EXPECT_EQ(zqtest::describeParms(tag.parms()), "NAME(a)");
    EXPECT_TRUE(tag.has_parm("NAME"));
    EXPECT_FALSE(tag.has_parm("name"));
    ASSERT_NE(tag.find_parm("NAME"), nullptr);
    EXPECT_EQ(tag.find_parm("NAME")->get_parm_value(), ZQSTRING("a"));
}

TEST(TagParmGrammar, TheEightNamesGiveTheirKinds) {
    const char* names[] = {"DISKCNTL", "COMMENT", "ACTION", "OBJECT", "RELTYPE", "INSTANCE", "PROPERTY", "COMMIT"};
    // The position of a name in the array is the number of its kind, from 0 for DISKCNTL to 7 for
    // COMMIT, so the array must keep the order of the kinds.
    for (int kind = 0; kind < 8; ++kind) {
        const Euit_Tag tag(ZQSTRING(":") + names[kind] + ".");
        EXPECT_EQ(tag.kind(), kind) << names[kind];
        EXPECT_EQ(tag.name(), ZQSTRING(names[kind]));
    }
    EXPECT_EQ(Euit_Tag().kind(), Euit_Tag::Unnamed);
}

TEST(TagParmGrammar, AnyOtherNameRaises13217WithTheName) {
    for (const char* line : {":OBJECTS.TYPE(x)", ":object.TYPE(x)", ":.x", ": ACTION.OBJINST(x)", ":ACTIONOBJINST(x)"}) {
        // The text between the colon and the first full stop: ":OBJECTS.TYPE(x)" gives "OBJECTS"
        // and ":.x" an empty name. Without a full stop the length exceeds the text, and substr
        // takes all that follows the colon, "ACTIONOBJINST(x)".
        const std::string name = std::string(line).substr(1, std::string(line).find('.') - 1);
        try {
            // The constructor alone must raise; no parameters are parsed here.
            const Euit_Tag tag{ZQSTRING(line)};
            ADD_FAILURE() << line << ": no failure raised";
        } catch (const ZQRC& rc) {
            EXPECT_EQ(rc.GetCode(), tagcode::kUnknownTag) << line;
            EXPECT_EQ(rc.token(0), ZQSTRING(name)) << line;
        }
    }
}

TEST(TagParmGrammar, AnActionWithoutAKindRaises13218) {
    struct Case {
        const char* action;
        // Either the kind that is returned or the code of the failure, depending on the row.
        int type;
    };
    // Position does not decide: OBJINST is chosen although RELATION stands before it, and OBJTYPE
    // is chosen over OBJINST. Only parameter names count, in exact case, so MERGE(OBJINST) and
    // objinst(MERGE) give no kind.
    const Case cases[] = {{":ACTION.OBJTYPE(x) OBJINST(y)", Euit_Tagset::OBJTYPE},
                          {":ACTION.RELATION(ADD) OBJINST(MERGE)", Euit_Tagset::OBJINST},
                          {":ACTION.RELATION(ADD)", Euit_Tagset::RELATION},
                          {":ACTION.MERGE(OBJINST)", tagcode::kUnknownTagSetKind},
                          {":ACTION.", tagcode::kUnknownTagSetKind},
                          {":ACTION.objinst(MERGE)", tagcode::kUnknownTagSetKind}};
    for (const Case& c : cases) {
        Euit_Tag action{ZQSTRING(c.action)};
        // Has to come before the tag is moved into the set. Without parameters each action would
        // look like the bare ":ACTION." and raise.
        action.build_parm_list();
        const Euit_Tagset set(std::move(action));
        try {
            EXPECT_EQ(set.get_tagset_type(), c.type) << c.action;
        } catch (const ZQRC& rc) {
            EXPECT_EQ(rc.GetCode(), c.type) << c.action;
            EXPECT_EQ(rc.GetMethodName(), ZQSTRING("Euit_Tagset::get_tagset_type"));
        }
    }
}

}  // namespace
