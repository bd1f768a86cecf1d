// Stored passwords: the one-way form of every store, the older forms that
// rows of earlier releases hold (they verify, and move to the one-way form
// with their lock-out on the next store), the empty and the longest
// password, and no password in any trace line or failure record.
#include <gtest/gtest.h>

#include <string>

#include "irtesting.h"
#include "passwordcipher.h"
#include "passwordverifier.h"
#include "qmdtrace.h"
#include "trace.h"
#include "usertesting.h"

namespace {

using sectest::text;

// Gives the bytes of a text's UTF-16 units. A password kept in that form has a zero byte after
// each ASCII character, so a search for the 8-bit text alone would miss it.
std::string utf16(const std::string& s) { return littleEndianBytes(ZQSTRING(s)); }

class ZQUserPassword : public usertest::UserDatabase {
protected:
    // The trace levels are set through free functions and outlive the test object. Resetting them
    // here also covers a test that leaves early through a fatal assertion, so later tests don't
    // run with tracing on.
    void TearDown() override {
        setDebugQMD(0);
        setDebugBasert(0);
        UserDatabase::TearDown();
    }

    // The fatal assertions need a void function and return from this helper only; a test that
    // calls it goes on after such a failure.
    void createUser(ZQUser& u, const char* userid, const ZQSTRING& password) {
        ASSERT_EQ(u.setName(ZQSTRING("user ") + userid), 0);
        ASSERT_EQ(u.setUserid(userid), 0);
        ASSERT_EQ(u.setPassword(password), 0);
        ASSERT_EQ(u.create(1), 0) << userid;
    }

    // The stored row holds a verifier (form 3) and no older form.
    void expectOneWay(const std::string& userid, const std::string& password) {
        EXPECT_EQ(userNumber("encrypted", userid), ZQUser::OneWayVerifier);
        const std::string stored = userBytes("BinaryPassword", userid).value_or("");
        // rfind with position 0 can match only at the very start, so this checks the prefix of the
        // verifier.
        EXPECT_EQ(stored.rfind("$y$", 0), 0u) << stored;
        // The password is searched for in three shapes: as 8-bit text, as UTF-16 bytes and in the
        // older cipher's binary form. None may be part of the stored value.
        EXPECT_EQ(stored.find(password), std::string::npos);
        EXPECT_EQ(stored.find(utf16(password)), std::string::npos);
        EXPECT_EQ(stored.find(irtest::storedForm(ZQSTRING(password))), std::string::npos);
        EXPECT_EQ(userBytes("password", userid).value_or(""), "");
    }
};

TEST_F(ZQUserPassword, ANewPasswordIsStoredOneWayAndVerifiesExactly) {
    ZQUser created;
    createUser(created, "geheim", "Geheim1");
    expectOneWay("geheim", "Geheim1");
    ZQUser loaded;
    ASSERT_EQ(loaded.retrieveByUserID("geheim"), 0);
    EXPECT_EQ(loaded.getEncrypted(), ZQUser::OneWayVerifier);
    // created got its password through setPassword and loaded got only what the table holds, and
    // both have to give the same answers.
    for (ZQUser* u : {&created, &loaded}) {
        EXPECT_EQ(u->verifyPassword("Geheim1"), 1);
        for (const char* wrong : {"geheim1", "Geheim", "Geheim1 ", ""})
            EXPECT_EQ(u->verifyPassword(wrong), 0) << wrong;
    }
}

// Rows of earlier releases: form 2 (the cipher's binary form), form 1
// (enciphered 8-bit text in the older column) and form 0 (the older
// column in clear, not yet migrated).
TEST_F(ZQUserPassword, OlderFormsVerifyAndMoveToTheOneWayFormKeepingTheirLockOut) {
    std::string olderClear;
    const std::string older = irtest::olderForm(olderClear);
    struct Case {
        usertest::RawUser row;
        std::string password;
    };
    // Each row is paired with the clear text it should verify against. For form 1 that text comes
    // from olderForm, which fills olderClear along with the enciphered value.
    const Case cases[] = {
        {{.id = "0000000002", .userid = "form2", .encrypted = 2,
          .binaryPassword = irtest::storedForm(u"Zwei2pw")}, "Zwei2pw"},
        {{.id = "0000000001", .userid = "form1", .password = older, .encrypted = 1}, olderClear},
        {{.id = "0000000000", .userid = "form0", .password = "Null0pw", .encrypted = 0}, "Null0pw"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row.userid);
        writeUser(c.row);
        ZQUser u;
        ASSERT_EQ(u.retrieveByUserID(ZQSTRING(c.row.userid)), 0);
        EXPECT_EQ(u.verifyPassword(ZQSTRING(c.password)), 1);
        EXPECT_EQ(u.verifyPassword(""), 0) << "an empty text logs no such user on";
        // No setPassword comes between the load and the update, so the one-way form has to be made
        // from the older password the row held. The lock-out is set in the same update, to show
        // that the change of form doesn't lose it.
        ASSERT_EQ(u.lockOut(), 0);
        ASSERT_EQ(u.update(), 0);
        expectOneWay(c.row.userid, c.password);
        EXPECT_EQ(userNumber("lockOutInd", c.row.userid), 1);
        // A new object reads the moved row, so these answers rest on the stored verifier and not
        // on anything left in u.
        ZQUser again;
        ASSERT_EQ(again.retrieveByUserID(ZQSTRING(c.row.userid)), 0);
        EXPECT_EQ(again.verifyPassword(ZQSTRING(c.password)), 1);
        EXPECT_EQ(again.verifyPassword(""), 0);
        EXPECT_EQ(again.getLockOutInd(), 1);
    }
}

TEST_F(ZQUserPassword, ALoadedVerifierIsWrittenBackUnchanged) {
    ZQUser created;
    createUser(created, "keeper", "Keep3r");
    // Equal bytes before and after show that update passes a loaded verifier through. Treating it
    // as a password and hashing it again would store a value that "Keep3r" no longer matches.
    const auto before = userBytes("BinaryPassword", "keeper");
    ZQUser loaded;
    ASSERT_EQ(loaded.retrieveByUserID("keeper"), 0);
    ASSERT_EQ(loaded.setContact("room 3"), 0);
    ASSERT_EQ(loaded.update(), 0);
    EXPECT_EQ(userBytes("BinaryPassword", "keeper"), before);
    EXPECT_EQ(userNumber("encrypted", "keeper"), ZQUser::OneWayVerifier);
    // The second update runs without a new load, so the first one must leave the object fit to be
    // stored again.
    ASSERT_EQ(loaded.update(), 0) << "and again";
    EXPECT_EQ(userBytes("BinaryPassword", "keeper"), before);
}

TEST_F(ZQUserPassword, AnEmptyPasswordIsAZeroLengthValueAndKeepsTheForm) {
    ZQUser none;
    createUser(none, "none", "");
    // The fallback "<null>" keeps a NULL column apart from a value of length zero; only the latter
    // passes.
    EXPECT_EQ(userBytes("BinaryPassword", "none").value_or("<null>"), "");
    // A user who never had a password keeps form 0, while one whose password was emptied later
    // stays at the one-way form. An empty value can therefore stand beside either form, and both
    // must verify the empty text.
    EXPECT_EQ(userNumber("encrypted", "none"), 0);
    ZQUser emptied;
    createUser(emptied, "emptied", "Vorher1");
    ASSERT_EQ(emptied.setPassword(""), 0);
    ASSERT_EQ(emptied.update(), 0);
    EXPECT_EQ(userBytes("BinaryPassword", "emptied").value_or("<null>"), "");
    EXPECT_EQ(userNumber("encrypted", "emptied"), ZQUser::OneWayVerifier);
    // Loaded into an object that held another user's password before.
    ZQUser other;
    createUser(other, "other", "Vorher1");
    for (const char* userid : {"none", "emptied"}) {
        ZQUser u;
        // The first load fills u with a password that is "Vorher1". If the second load skipped the
        // zero-length value, the old verifier would remain and the last check would answer 1.
        ASSERT_EQ(u.retrieveByUserID("other"), 0);
        ASSERT_EQ(u.retrieveByUserID(userid), 0);
        EXPECT_EQ(u.verifyPassword(""), 1) << userid;
        EXPECT_EQ(u.verifyPassword("Vorher1"), 0) << userid;
    }
}

TEST_F(ZQUserPassword, EveryLengthUpToTheLimitIsStored) {
    // The character is one UTF-16 unit but two bytes in UTF-8, so a limit counted in bytes would
    // refuse this text at about half its length.
    const ZQSTRING longest(std::u16string(ZQUser::kPasswordUnits, u'\u00e9'));
    ZQUser u;
    EXPECT_EQ(u.setPassword(longest + u"x"), qmd::kTooLong);
    createUser(u, "longest", longest);
    ZQUser shortest;
    createUser(shortest, "shortest", "x");
    // The longest and the one-character password give verifiers of equal size, so the column's
    // room doesn't depend on the password and the size doesn't tell its length.
    EXPECT_EQ(userBytes("BinaryPassword", "longest")->size(),
              userBytes("BinaryPassword", "shortest")->size());
    ZQUser loaded;
    ASSERT_EQ(loaded.retrieveByUserID("longest"), 0);
    EXPECT_EQ(loaded.verifyPassword(longest), 1);
    // All units are alike, so dropping the first equals dropping the last. A hash that ignored the
    // tail of a long input would accept this text.
    EXPECT_EQ(loaded.verifyPassword(longest.substr(1)), 0);
}

// The texts of a failure record.
std::string recordTexts(const ZQRC& rc) {
    // The bars keep neighbouring texts apart, so a search can't match across the border of two
    // fields.
    std::string all = text(rc.GetMethodName()) + "|" + text(rc.GetComment()) + "|" +
                      text(rc.GetSystemMessage()) + "|" + text(rc.GetExecutableName());
    for (int i = 0; i < ZQRC::kTokens; ++i) all += "|" + text(rc.token(i));
    return all;
}

TEST_F(ZQUserPassword, NoTraceLineOrFailureRecordHoldsAPassword) {
    constexpr const char* kPassword = "Qz7#geheim";
    std::string olderClear;
    const std::string older = irtest::olderForm(olderClear);
    const std::string stored = irtest::storedForm(u"Zw3i#alt");
    writeUser({.id = "0000000001", .userid = "older1", .password = older, .encrypted = 1});
    writeUser({.id = "0000000002", .userid = "older2", .encrypted = 2, .binaryPassword = stored});
    // Tracing is raised before the capture starts, and both output streams are captured, so the
    // search below covers a trace line on either.
    setDebugQMD(5);
    setDebugBasert(5);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    std::vector<ZQRC> failures;
    std::string verifier;
    {
        ZQUser u;
        createUser(u, "traced", kPassword);
        // The refused text begins with the real password: 10 characters and 600 more make 610,
        // over the limit. The record of this failure must not quote what it refused.
        failures.push_back(u.setPassword(ZQSTRING(kPassword) + ZQSTRING(std::u16string(600, u'x'))));
        ZQUser same;
        ASSERT_EQ(same.setUserid("traced"), 0);
        ASSERT_EQ(same.setPassword(kPassword), 0);
        // The log-on id is already taken, so the create fails, and the object still has no row, so
        // the update fails as well. Both records are made while the object holds the password.
        failures.push_back(same.create(1));
        failures.push_back(same.update());
        ZQUser loaded;
        ASSERT_EQ(loaded.retrieveByUserID("traced"), 0);
        EXPECT_EQ(loaded.sync_verifyPassword(kPassword), 1);
        EXPECT_EQ(loaded.verifyPassword("wrong"), 0);
        // The rows in the older forms are verified and stored again under tracing, so the steps
        // that read the old form and write the new one are searched too.
        for (const char* userid : {"older1", "older2"}) {
            ASSERT_EQ(loaded.retrieveByUserID(userid), 0);
            EXPECT_EQ(loaded.verifyPassword(userid == std::string("older1") ? ZQSTRING(olderClear)
                                                                            : ZQSTRING("Zw3i#alt")),
                      1);
            ASSERT_EQ(loaded.update(), 0);
        }
        // The three rows are older1, older2 and traced; the refused create added none.
        EXPECT_EQ(walk(loaded, loaded.listFirst()).size(), 3u);
        verifier = userBytes("BinaryPassword", "traced").value_or("");
    }
    const std::string out = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    // Without this check an empty capture would pass each search below.
    EXPECT_NE(out.find("ZQUser::create"), std::string::npos) << "the trace was written";
    for (const ZQRC& rc : failures) {
        EXPECT_NE(rc, 0);
        EXPECT_EQ(recordTexts(rc).find(kPassword), std::string::npos) << recordTexts(rc);
    }
    // The search covers the clear passwords, both older stored forms and the last part of the
    // verifier, from its final $ on. That part is enough to catch a verifier printed whole or cut
    // at the front.
    for (const std::string& secret : {std::string(kPassword), olderClear, std::string("Zw3i#alt"), older,
                                      stored, verifier.substr(verifier.rfind('$'))}) {
        EXPECT_EQ(out.find(secret), std::string::npos) << secret;
        EXPECT_EQ(out.find(utf16(secret)), std::string::npos) << secret;
    }
}

}  // namespace
