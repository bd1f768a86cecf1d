// The link kinds and the setters' checks, without a database.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AttributeLink.h"
#include "qmdfailure.h"

namespace {

// Checks AttributeLink on objects that no test stores: the list of link kinds, the conversion
// between kind and text, a length limit, and the answers of a new link. The helper turns a
// ZQSTRING into a std::string so that results compare with plain literals.
std::string text(const ZQSTRING& s) { return s.toAscii(); }

TEST(AttributeLinkKinds, ListingGivesTheFiveTextsThenEmpty) {
    AttributeLink l;
    std::vector<std::string> texts{text(l.listFirstattLinkType())};
    // One first call and five next calls give six entries; the sixth is the empty text that ends
    // the list.
    for (int i = 0; i < 5; ++i) texts.push_back(text(l.listNextattLinkType()));
    EXPECT_EQ(texts, (std::vector<std::string>{"JOIN", "FREE EXPRESSION", "FREE EXPRESSION HAVING",
                                               "EXPRESSION", "EXPRESSION HAVING", ""}));
}

TEST(AttributeLinkKinds, TextsConvertExactly) {
    struct Case {
        attLinkType value;
        const char* text;
    };
    for (const Case& c :
         {Case{JOIN, "JOIN"}, Case{FREE_EXPRESSION, "FREE EXPRESSION"},
          Case{FREE_EXPRESSION_HAVING, "FREE EXPRESSION HAVING"}, Case{EXPRESSION, "EXPRESSION"},
          Case{EXPRESSION_HAVING, "EXPRESSION HAVING"}}) {
        EXPECT_EQ(text(AttributeLink::attLinkTypeToString(c.value)), c.text);
        EXPECT_EQ(AttributeLink::attLinkTypeFromString(c.text), c.value);
    }
    EXPECT_EQ(text(AttributeLink::attLinkTypeToString(NOT_SET)), "");
    // Matching is by exact case, and an unknown text gives NOT_SET instead of an error.
    EXPECT_EQ(AttributeLink::attLinkTypeFromString("expression"), NOT_SET);
    EXPECT_EQ(AttributeLink::attLinkTypeFromString(""), NOT_SET);
}

TEST(AttributeLinkSetters, OperatorHoldsTenCharactersAtMost) {
    AttributeLink l;
    ASSERT_EQ(l.setOperatorExp("0123456789"), 0);
    // Ten characters fit and the eleventh is refused. The refused text is not cut to fit: the
    // earlier value stays, and the token names the field.
    const ZQRC rc = l.setOperatorExp("0123456789A");
    EXPECT_EQ(rc, qmd::kTooLong);
    EXPECT_EQ(text(rc.token(0)), "OperatorExp");
    EXPECT_EQ(text(l.getOperatorExp()), "0123456789");
}

TEST(AttributeLinkSetters, ANewLinkIsNotStoredAndRefusesWhatNeedsARow) {
    AttributeLink l;
    EXPECT_EQ(l.getLinkType(), NOT_SET);
    EXPECT_EQ(l.getUseANDSep(), 1);
    ZQRC rc;
    EXPECT_EQ(l.getBusinessView(rc), nullptr);
    EXPECT_EQ(rc, qmd::kNotStored);
    EXPECT_EQ(l.setAttribute2(nullptr), qmd::kNotStored);  // not stored comes before no column
    // listNext needs a listing started by one of the listFirst methods.
    EXPECT_EQ(l.listNext(), qmd::kNoListing);
}

}  // namespace
