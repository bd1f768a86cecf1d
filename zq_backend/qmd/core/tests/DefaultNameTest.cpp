// Default names of new objects and copies, numbered over the names stored
// in the kind's table.
#include <gtest/gtest.h>

#include <string>

#include "QmdDatabase.h"
#include "TestObjects.h"
#include "ZQOdbcCursor.h"
#include "qmdfailure.h"

namespace {

// Stores steps and keys under chosen names and checks which default name getDefaultName gives
// next. The fixture's constructor sets most of the texts the names are built from; steps() stores
// rows through the persistence class, keys() writes them by SQL, and newName() asks an unstored
// object of the wanted kind for its name. Within a test the rows add up, so each expectation
// depends on the rows stored before it.
std::string text(const ZQSTRING& s) { return s.toAscii(); }

// An object of any kind, for the kinds without a test class.
class OfKind : public DIRBase {
public:
    explicit OfKind(objectType kind) { type = kind; }
};

class DefaultName : public ::testing::Test {
protected:
    DefaultName() {
        // NAME_NEW is left out on purpose: newName() sets it, and the test of kinds without a
        // default needs it missing to see code 9162.
        db.setText("NAME_STEP", "Step");
        db.setText("DEFAULTNAME_PRIMKEY", "Primary key");
        db.setText("DEFAULTNAME_FORKEY", "Foreign key");
        db.setText("COPY_OF_NAME", "Copy of %1");
        db.setText("NAME_COPY1", "Copy");
        db.setText("COPY2_OF_NAME", "of %1");
    }
    void steps(std::initializer_list<const char*> names) {
        for (const char* n : names) {
            TestStep s;
            ASSERT_EQ(s.setName(n), 0);
            ASSERT_EQ(s.create(), 0) << n;
        }
    }
    // Names go into the SQL text as they are, so they must hold no single quote. keyIds belongs to
    // the fixture, so a second call in a test goes on counting: after ids 1 and 2 it takes 3, 4
    // and 5.
    void keys(std::initializer_list<std::pair<const char*, const char*>> rows) {
        for (const auto& [name, typestr] : rows)
            ASSERT_EQ(db.exec("INSERT INTO " + db.table("Key") +
                              " (rztid, updated_by, update_ts, name, typestr) VALUES ('" +
                              ZQSTRING::number(++keyIds) + "', 'x', CURRENT_TIMESTAMP, '" + name + "', '" +
                              typestr + "')"),
                      0);
    }
    std::string newName(DIRBase::objectType kind, int copy = 0, const char* current = "") {
        db.setText("NAME_NEW", "New");
        OfKind o(kind);
        EXPECT_EQ(o.setName(current), 0);
        ZQRC rc;
        const ZQSTRING name = o.getDefaultName(rc, 0, copy);
        EXPECT_EQ(rc, 0) << text(name);
        return text(name);
    }

    qmdtest::QmdDatabase db;
    long keyIds = 0;
};

TEST_F(DefaultName, NumbersTheTextFromTwoThenAfterTheLowestNumberWithAFreeSuccessor) {
    EXPECT_EQ(newName(DIRBase::BusinessViewType), "Step");
    steps({"Step"});
    EXPECT_EQ(newName(DIRBase::BusinessViewType), "Step (2)");
    // The successor of (2) is taken by (3), that of (3) is free, so the gap at 4 wins over 6.
    steps({"Step (2)", "Step (3)", "Step (5)"});
    EXPECT_EQ(newName(DIRBase::BusinessViewType), "Step (4)");
}

TEST_F(DefaultName, TwoComesBeforeAnyGap) {
    // (3) has a free successor in (4), but (2) itself is free and is tried first.
    steps({"Step", "Step (3)"});
    EXPECT_EQ(newName(DIRBase::BusinessViewType), "Step (2)");
}

TEST_F(DefaultName, NamesAreComparedExactlyWhateverTheyHold) {
    // Wildcards, quotes, letter case, and a number that is no number.
    db.setText("NAME_STEP", "St_p's 100%");
    // Only (2) counts. In a LIKE pattern "_" would match the X of StXp, and a comparison ignoring
    // case would match ST_P'S; either would make (3) look taken and give (4).
    steps({"St_p's 100%", "St_p's 100% (2)", "StXp's 100% (3)", "ST_P'S 100% (3)",
           "St_p's 100% (two)", "St_p's 100% (0x3)", "St_p's 100% (007)"});
    EXPECT_EQ(newName(DIRBase::BusinessViewType), "St_p's 100% (3)");
}

TEST_F(DefaultName, KeysUseTheirOwnRows) {
    keys({{"Primary key", "P"}, {"Foreign key", "P"}});
    EXPECT_EQ(newName(DIRBase::PrimaryKeyType), "Primary key");  // whatever exists
    EXPECT_EQ(newName(DIRBase::ForeignKeyType), "Foreign key");  // only foreign keys count
    keys({{"Foreign key", "F"}, {"Foreign key (2)", "F"}, {"Foreign key (3)", "P"}});
    // (2) is a foreign key; its successor (3) is taken by a key of another kind.
    EXPECT_EQ(newName(DIRBase::ForeignKeyType), "Foreign key (4)");
}

TEST_F(DefaultName, CopiesNameTheOriginal) {
    EXPECT_EQ(newName(DIRBase::BusinessViewType, 1, "Load"), "Copy of Load");
    steps({"Copy of Load"});
    // A numbered copy is put together from NAME_COPY1, the number and COPY2_OF_NAME, not from
    // COPY_OF_NAME.
    EXPECT_EQ(newName(DIRBase::BusinessViewType, 1, "Load"), "Copy (2) of Load");
    steps({"Copy (2) of Load", "Copy (3) of Load"});
    EXPECT_EQ(newName(DIRBase::BusinessViewType, 1, "Load"), "Copy (4) of Load");
    // Without "%1" a copy starts from the kind's text.
    db.setText("COPY_OF_NAME", "Copy");
    EXPECT_EQ(newName(DIRBase::BusinessViewType, 1, "Load"), "Step");
}

TEST_F(DefaultName, KindsWithoutADefaultAreNoneWithoutAStatement) {
    const unsigned before = ZQOdbcCursor::executeCount.load();
    OfKind attribute(DIRBase::AttributeType);
    ZQRC rc;
    EXPECT_EQ(text(attribute.getDefaultName(rc, 0, 0)), "none");
    EXPECT_EQ(rc, 9162);  // the missing "NAME_NEW" stays visible
    EXPECT_EQ(ZQOdbcCursor::executeCount.load(), before);
    for (int kind : {0, 10, 11, 32}) {
        OfKind o(static_cast<DIRBase::objectType>(kind));
        // Cleared each round, so that the code of the kind before cannot satisfy the check.
        rc = ZQRC();
        EXPECT_TRUE(o.getDefaultName(rc, 0, 0).empty()) << kind;
        EXPECT_EQ(rc, qmd::kInvalidKind) << kind;
    }
}

TEST_F(DefaultName, AMissingTableIsAFailure) {
    OfKind subject(DIRBase::SubjectType);  // its table is not in the test database
    ZQRC rc;
    EXPECT_TRUE(subject.getDefaultName(rc, 0, 0).empty());
    EXPECT_NE(rc, 0);
}

}  // namespace
