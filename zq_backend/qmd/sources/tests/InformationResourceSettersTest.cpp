// The setters: limits on the UTF-8 form in bytes, inclusive; their failure
// records; the change flags; the password mask (no database).
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "InformationResource.h"
#include "qmdfailure.h"

namespace {

using Setter = ZQRC (InformationResource::*)(const ZQSTRING&);
using Getter = ZQSTRING (InformationResource::*)() const;

struct Limited {
    const char* setter;  // the method name's part after "InformationResource::"
    Setter set;
    Getter get;
    std::size_t limit;
    const char* token;  // null: the record has neither method name nor tokens
};

const Limited kLimited[] = {
    {"setName", &InformationResource::setName, &InformationResource::getName, 80, nullptr},
    {"setDbName", &InformationResource::setDbName, &InformationResource::getDbName, 40, "dbName"},
    {"setUserId", &InformationResource::setUserId, &InformationResource::getUserId, 128, "userId"},
    {"setPassword", &InformationResource::setPassword, &InformationResource::getPassword, 14, "password"},
    {"setContact", &InformationResource::setContact, &InformationResource::getContact, 64, "contact"},
    {"setLocation", &InformationResource::setLocation, &InformationResource::getLocation, 64, "location"},
    {"setODBCConnectString", &InformationResource::setODBCConnectString,
     &InformationResource::getODBCConnectStringOld, 254, "ODBCConnectString"},
    {"setLUName", &InformationResource::setLUName, &InformationResource::getLUName, 8, "LUName"},
    {"setPartnerName", &InformationResource::setPartnerName, &InformationResource::getPartnerName, 8,
     "PartnerName"},
    {"setHighLevelQualifier", &InformationResource::setHighLevelQualifier,
     &InformationResource::getHighLevelQualifier, 64, "HighLevelQualifier"},
    {"setMountString", &InformationResource::setMountString, &InformationResource::getMountString, 254,
     "mountString"},
    {"setServerName", &InformationResource::setServerName, &InformationResource::getServerName, 64,
     "serverName"},
    {"setServerAttribute", &InformationResource::setServerAttribute,
     &InformationResource::getServerAttribute, 64, "serverAttribute"},
    {"setHostName", &InformationResource::setHostName, &InformationResource::getHostName, 64, "hostName"},
    {"setPreAccCmd", &InformationResource::setPreAccCmd, &InformationResource::getPreAccCmd, 64, "preAccCmd"},
    {"setPostAccCmd", &InformationResource::setPostAccCmd, &InformationResource::getPostAccCmd, 64,
     "postAccCmd"},
    {"setLocalCommand", &InformationResource::setLocalCommand, &InformationResource::getLocalCommand, 64,
     "localCommand"},
    {"setDBMSServerName", &InformationResource::setDBMSServerName, &InformationResource::getDBMSServerName,
     128, nullptr},
    {"setWebURL", &InformationResource::setWebURL, &InformationResource::getWebURL, 128, "webURL"},
    {"setWebHostName", &InformationResource::setWebHostName, &InformationResource::getWebHostName, 128,
     "webHostName"},
    {"setWebUserid", &InformationResource::setWebUserid, &InformationResource::getWebUserid, 128, "webUserid"},
    {"setWebPassword", &InformationResource::setWebPassword, &InformationResource::getWebPassword, 128,
     "webPassword"},
    {"setWebPort", &InformationResource::setWebPort, &InformationResource::getWebPort, 5, "webPort"},
    {"setWebSiteid", &InformationResource::setWebSiteid, &InformationResource::getWebSiteid, 128, "webSiteid"},
};

TEST(InformationResourceSetters, EachTextIsHeldToItsColumnInBytes) {
    for (const Limited& s : kLimited) {
        InformationResource ir;
        const std::string atLimit(s.limit, 'a');
        ASSERT_EQ((ir.*s.set)(atLimit), 0) << s.setter;
        EXPECT_EQ((ir.*s.get)(), ZQSTRING(atLimit)) << s.setter;

        // One byte more, or fewer characters that take more bytes: refused, value kept.
        for (const std::string& tooLong : {atLimit + "b", std::string(s.limit / 2, 'y') + "\u00e9\u00e9" +
                                                              std::string(s.limit - s.limit / 2 - 3, 'y')}) {
            const ZQRC rc = (ir.*s.set)(tooLong);
            EXPECT_EQ(rc, qmd::kTooLong) << s.setter << " " << tooLong.size();
            EXPECT_EQ(rc.GetDomain(), ZQRC::WhsQMD);
            EXPECT_EQ(rc.GetExecutableName(), ZQSTRING("DODIZA"));
            EXPECT_EQ((ir.*s.get)(), ZQSTRING(atLimit)) << s.setter;
            const std::string method = s.token ? std::string("InformationResource::") + s.setter : "";
            EXPECT_EQ(rc.GetMethodName(), ZQSTRING(method)) << s.setter;
            EXPECT_EQ(rc.token(0), ZQSTRING(s.token ? s.token : "")) << s.setter;
            EXPECT_EQ(rc.token(1), ZQSTRING(s.token ? "InformationResource" : "")) << s.setter;
        }
    }
}

TEST(InformationResourceSetters, ChangeFlagsRiseOnAnotherValueOnly) {
    struct Flagged {
        Setter set;
        int (InformationResource::*flag)() const;
    };
    for (const Flagged f : {Flagged{&InformationResource::setName, &InformationResource::isNameChanged},
                            Flagged{&InformationResource::setDbName, &InformationResource::isDbNameChanged},
                            Flagged{&InformationResource::setHostName, &InformationResource::isHostNameChanged}}) {
        InformationResource ir;
        ASSERT_EQ((ir.*f.set)(""), 0);
        EXPECT_EQ((ir.*f.flag)(), 0) << "the same value";
        EXPECT_EQ((ir.*f.set)(std::string(81, 'x')), qmd::kTooLong);
        EXPECT_EQ((ir.*f.flag)(), 0) << "a refused value";
        ASSERT_EQ((ir.*f.set)("Name"), 0);
        EXPECT_EQ((ir.*f.flag)(), 1);
        ASSERT_EQ((ir.*f.set)(""), 0);
        EXPECT_EQ((ir.*f.flag)(), 1) << "setting the old value back lowers nothing";
    }
    InformationResource ir;
    ASSERT_EQ(ir.setName("a"), 0);
    InformationResource other;
    ASSERT_EQ(other.setName("a"), 0);
    ASSERT_EQ(other.setName("A"), 0);
    EXPECT_EQ(other.isNameChanged(), 1) << "case counts";
}

// A connect string with the mask would, once stored, replace the real
// password: it is refused and the previous string kept.
TEST(InformationResourceSetters, AConnectStringWithThePasswordMaskIsRefused) {
    InformationResource ir;
    ASSERT_EQ(ir.setODBCConnectString("UID=u;PWD=real;"), 0);
    ZQRC rc = ir.setODBCConnectString("UID=u;PWD=********;");
    EXPECT_EQ(rc, qmd::kPasswordMask);
    EXPECT_EQ(rc.GetMethodName(), ZQSTRING("InformationResource::setODBCConnectString"));
    EXPECT_TRUE(rc.token(0).empty());
    EXPECT_EQ(ir.getODBCConnectStringOld(), ZQSTRING("UID=u;PWD=real;"));
    EXPECT_EQ(ir.setODBCConnectString("PWD=*******;"), 0) << "seven asterisks are a password";
    EXPECT_EQ(ir.setODBCConnectString(std::string(247, 'a') + "********"), qmd::kTooLong)
        << "too long first";
}

TEST(InformationResourceSetters, UnlimitedAndNumberSetters) {
    InformationResource ir;
    ASSERT_EQ(ir.setPassword("first"), 0);
    EXPECT_TRUE(ir.getOldPassword().empty()) << "the old password is not touched";
    ASSERT_EQ(ir.setDBVersion(std::string(300, 'v')), 0);
    ASSERT_EQ(ir.setDefaultDelimiter(";;;"), 0);
    EXPECT_EQ(ir.getDBVersion().size(), 300u);
    ASSERT_EQ(ir.setRealDBType(IR_SDBTYPE_SUN), 0);
    EXPECT_EQ(ir.getRealDBType(), IR_SDBTYPE_SUN);
    ASSERT_EQ(ir.setdefaultRetryInterval(-1), 0);
    EXPECT_EQ(ir.getdefaultRetryInterval(), -1);
}

}  // namespace
