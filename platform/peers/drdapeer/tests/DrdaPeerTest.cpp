// The DSS framing and the DRDA peer's answers without a database
// (`ctest -R DrdaPeer`): chains built and read back whole, cut anywhere,
// continued in segments and bounded; the peer's replies to a known, an
// unknown and a malformed request, and its refusals of a log-on and of a
// statement before access.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dssframe.h"
#include "peersession.h"

namespace {

namespace drda = kvt::drda;

std::vector<drda::DdmObject> objectsOf(const std::string& chain) {
    std::vector<drda::DdmObject> objects;
    std::size_t used = 0;
    EXPECT_EQ(drda::parseChain(chain, objects, &used), drda::Parse::Ok);
    EXPECT_EQ(used, chain.size());
    return objects;
}

int32_t sqlcodeIn(const std::vector<drda::DdmObject>& objects) {
    for (const auto& o : objects) {
        int32_t code = 0;
        std::string state, tokens;
        if (o.codePoint == drda::kSqlcard && drda::readSqlcard(o.data, code, state, tokens)) return code;
    }
    return 1;  // none
}

std::string text(std::string_view value) {
    std::string out;
    drda::putText(out, value);
    return out;
}

TEST(DrdaPeer, ChainsRoundTripWhateverTheirSize) {
    for (std::size_t size : {std::size_t(0), std::size_t(10), std::size_t(32761), std::size_t(32762),
                             std::size_t(70000), std::size_t(300000)}) {
        SCOPED_TRACE(size);
        const std::vector<drda::DdmObject> objects = {{0x2205, ""}, {0x241B, std::string(size, 'r')}, {0x2408, "x"}};
        const std::string chain = drda::buildChain(drda::kReply, 7, objects);
        const auto back = objectsOf(chain);
        ASSERT_EQ(back.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(back[i].codePoint, objects[i].codePoint);
            EXPECT_EQ(back[i].data, objects[i].data);
        }
        // Every cut before the end is incomplete, never an object too many.
        for (std::size_t cut : {std::size_t(1), std::size_t(5), chain.size() / 2, chain.size() - 1}) {
            std::vector<drda::DdmObject> part;
            EXPECT_EQ(drda::parseChain(std::string_view(chain).substr(0, cut), part, nullptr), drda::Parse::Incomplete)
                << "cut at " << cut;
        }
    }
}

TEST(DrdaPeer, HostileChainsAreMalformed) {
    const std::string good = drda::buildChain(drda::kRequest, 1, {{drda::kExcsat, text("SQL08015")}});
    struct Case {
        const char* what;
        std::string bytes;
    };
    std::string badMagic = good;
    badMagic[2] = 0x00;
    std::string shortDss = good;
    shortDss[0] = 0, shortDss[1] = 3;
    std::string longObject = good;
    longObject[6] = char(0x7F);  // the object claims more than its DSS holds
    std::string shortObject = good;
    shortObject[6] = 0, shortObject[7] = 2;
    for (const Case& c : {Case{"magic", badMagic}, Case{"DSS below its header", shortDss},
                          Case{"object past its DSS", longObject}, Case{"object below its header", shortObject}}) {
        std::vector<drda::DdmObject> objects;
        EXPECT_EQ(drda::parseChain(c.bytes, objects, nullptr), drda::Parse::Malformed) << c.what;
    }
    // A chain above 1 MiB is refused before it is kept.
    const std::string huge = drda::buildChain(drda::kRequest, 1, {{drda::kOpnqry, std::string(drda::kMaxChain + 10, 'x')}});
    std::vector<drda::DdmObject> objects;
    EXPECT_EQ(drda::parseChain(huge, objects, nullptr), drda::Parse::Malformed);
}

TEST(DrdaPeer, ThePeerAnswersEveryRequestWithAReply) {
    drdapeer::PeerSession session;
    bool close = false;
    // The attributes.
    auto reply = objectsOf(session.answer(drda::buildChain(drda::kRequest, 1, {{drda::kExcsat, text("SQL08015") + text("")}}), close));
    EXPECT_FALSE(close);
    ASSERT_EQ(reply.size(), 1u);
    EXPECT_EQ(reply[0].codePoint, drda::kExcsatrd);
    // An unknown request: an error reply, the connection stays.
    reply = objectsOf(session.answer(drda::buildChain(drda::kRequest, 1, {{0x7777, "?"}}), close));
    EXPECT_FALSE(close);
    EXPECT_EQ(reply.front().codePoint, drda::kCmdnsprm);
    EXPECT_EQ(sqlcodeIn(reply), -30020);
    // A statement before any access.
    reply = objectsOf(session.answer(drda::buildChain(drda::kRequest, 1, {{drda::kOpnqry, text("SELECT 1")}}), close));
    EXPECT_EQ(sqlcodeIn(reply), -1024);
    // A malformed chain: a syntax reply, then the connection ends.
    reply = objectsOf(session.answer(std::string("\x00\x03\xD0\x01", 4), close));
    EXPECT_TRUE(close);
    EXPECT_EQ(reply.front().codePoint, drda::kSyntaxrm);
}

TEST(DrdaPeer, LogOnIsChecked) {
    struct Case {
        const char* what;
        std::string token;     // the session's own
        std::string presented;
        std::string user, password;
        int32_t sqlcode;
    };
    const Case cases[] = {
        {"no user from the network", "", "", "", "", -30082},
        {"no user, in process with the token", "t0k", "t0k", "", "", 0},
        {"no user, in process with another token", "t0k", "bad", "", "", -30082},
        {"a user the log-on refuses", "", "", "nosuchuser-drda", "wrong", -30082},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        drdapeer::PeerSession session(c.token);
        bool close = false;
        const std::string chain = drda::buildChain(
            drda::kRequest, 1,
            {{drda::kExcsat, text("SQL08015") + text(c.presented)}, {drda::kSecchk, text(c.user) + text(c.password)},
             {drda::kAccrdb, text("NOSUCHDB")}});
        const auto reply = objectsOf(session.answer(chain, close));
        EXPECT_EQ(sqlcodeIn(reply), c.sqlcode);
        bool refusedAccess = false;
        for (const auto& o : reply) refusedAccess = refusedAccess || o.codePoint == drda::kAccrdbrm;
        EXPECT_FALSE(refusedAccess) << "no database without a log-on (and none of that name)";
    }
}

}  // namespace
