// The health commands forwarded to a real back-end peer: the passwords in
// UPDATE ALERT CONFIGURATION's action entries are masked in what the peer
// captures and blanked in the front end after the exchange, and a contact
// group's member lists travel with the control block.
#include <cstring>

#include "ClpBackEndRig.h"
#include "clpactions.h"
#include "clpcommands.h"

namespace {

class ClpHealthBackEnd : public clptest::ClpBackEndTest {
protected:
    // One more entry of `size` bytes in the list of `slot` (address and
    // count words at the offsets given); its first word `kind`.
    static uint8_t* entry(int slot, uint32_t size, uint32_t address, uint32_t count, uint32_t kind) {
        EXPECT_EQ(clp_list_grow(size, clp_parm(address, 4), clp_parm(count, 4), 5, slot), 0);
        uint8_t* e = clp_list_element(slot, size, static_cast<uint32_t>(clp_get_number(clp_parm(count, 4)) - 1));
        if (e) std::memcpy(e, &kind, sizeof kind);
        return e;
    }
};

TEST_F(ClpHealthBackEnd, AlertActionPasswordsAreMaskedInTheCaptureAndBlankedAfterwards) {
    fresh("");
    clp_set_cmd_id(CLP_CMD_UPDATE_ALERT_CFG);
    put32(0x348, 3);
    uint8_t* script = entry(3, 2040, 0x28, 0x14, 32768);
    uint8_t* task = entry(3, 2040, 0x28, 0x14, 16384);
    ASSERT_TRUE(script && task);
    std::strcpy(reinterpret_cast<char*>(script + 0x6e2), "scriptpw");
    std::strcpy(reinterpret_cast<char*>(task + 0x511), "taskpw");
    std::strcpy(reinterpret_cast<char*>(task + 0x110), "user1");
    uint8_t* attribute = entry(0, 272, 0x1c, 0x18, 5);
    ASSERT_NE(attribute, nullptr);
    std::strcpy(reinterpret_cast<char*>(attribute + 8), "attrpw");

    EXPECT_EQ(run(CLP_CMD_UPDATE_ALERT_CFG), 0) << clptest::screen();
    const std::string adds = lastCaptured("block-3.bin"), values = lastCaptured("block-0.bin");
    ASSERT_FALSE(adds.empty());
    ASSERT_FALSE(values.empty());
    for (const char* pw : {"scriptpw", "taskpw"}) EXPECT_EQ(adds.find(pw), std::string::npos) << pw;
    EXPECT_NE(adds.find("********"), std::string::npos);
    EXPECT_NE(adds.find("user1"), std::string::npos) << "only the passwords are masked";
    EXPECT_EQ(values.find("attrpw"), std::string::npos);

    // The front end's own lists no longer hold them either.
    script = clp_list_element(3, 2040, 0);
    task = clp_list_element(3, 2040, 1);
    attribute = clp_list_element(0, 272, 0);
    if (script && task && attribute) {
        EXPECT_STREQ(reinterpret_cast<char*>(script + 0x6e2), "        ");
        EXPECT_STREQ(reinterpret_cast<char*>(task + 0x511), "      ");
        EXPECT_STREQ(reinterpret_cast<char*>(attribute + 8), "      ");
        EXPECT_STREQ(reinterpret_cast<char*>(task + 0x110), "user1");
    }
}

TEST_F(ClpHealthBackEnd, AGroupsMemberListsTravelWithTheCommand) {
    fresh("reply 117\nsqlcode 0\nend\n");
    clp_set_cmd_id(CLP_CMD_UPDATE_CONTACTGROUP);
    putText(0xc, "g");
    uint8_t* add = entry(1, 136, 0xf4, 0x0, 0);
    uint8_t* drop = entry(2, 136, 0xf8, 0x4, 1);
    ASSERT_TRUE(add && drop);
    std::strcpy(reinterpret_cast<char*>(add + 4), "added");
    std::strcpy(reinterpret_cast<char*>(drop + 4), "dropped");
    EXPECT_EQ(run(CLP_CMD_UPDATE_CONTACTGROUP), 0) << clptest::screen();
    EXPECT_NE(lastCaptured("block-1.bin").find("added"), std::string::npos);
    EXPECT_NE(lastCaptured("block-2.bin").find("dropped"), std::string::npos);
    EXPECT_EQ(capturedText(lastCaptured("cmdcb-117.bin"), 0xc), "g");
    EXPECT_TRUE(shows(message(kClpCatalogue, 1000, {"UPDATE CONTACTGROUP"}).substr(0, 20))) << clptest::screen();
    EXPECT_EQ(clp_exit_flags.load(), 0u);
}

}  // namespace
