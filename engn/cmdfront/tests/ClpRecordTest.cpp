// The records that travel to the back end: every field at its offset and
// width, byte for byte, and the side table of the attached blocks.
#include <cstring>
#include <string>

#include "ClpTestRig.h"

namespace {

// Checks the field descriptors against literal layouts, then the writers that fill the records
// from the front end's state. checkLayout works on a buffer of its own, while the later tests go
// through shared globals such as cmdcb, clp_options and clp_option_record: they set values, call
// the writer and read the bytes back at known offsets. The last test covers the attached blocks,
// where what the front end holds is tracked apart from the words in cmdcb.
struct Field {
    const char* name;
    kvtRecordField field;
    uint32_t offset;
    uint32_t width;
};

// The layouts as the back end reads them.
const Field kCmdcb[] = {
    {"cmdcb_length", CLPF_cmdcb_length, 0, 4},          {"cmdcb_ready", CLPF_cmdcb_ready, 4, 4},
    {"cmdcb_has_blocks", CLPF_cmdcb_has_blocks, 8, 4},  {"cmdcb_install_path", CLPF_cmdcb_install_path, 12, 264},
    {"cmdcb_blocks", CLPF_cmdcb_blocks, 276, 120},      {"cmdcb_sqlca", CLPF_cmdcb_sqlca, 396, 136},
    {"cmdcb_server_prdid", CLPF_cmdcb_server_prdid, 541, 9}, {"cmdcb_instance", CLPF_cmdcb_instance, 550, 9},
    {"cmdcb_instance_authid", CLPF_cmdcb_instance_authid, 559, 1025},
    {"cmdcb_db_alias", CLPF_cmdcb_db_alias, 1584, 19},  {"cmdcb_db_authid", CLPF_cmdcb_db_authid, 1603, 1025},
    {"cmdcb_server_type", CLPF_cmdcb_server_type, 2628, 1}, {"cmd_id", CLPF_cmd_id, 2632, 4},
    {"cmd_parms", CLPF_cmd_parms, 2640, 115132},
};
// Offsets count from the record's start; the block begins at 16 and its 1076 bytes end at 1092.
const Field kOptionRecord[] = {
    {"opt_rec_length", CLPF_opt_rec_length, 0, 4}, {"opt_rec_fe_pid", CLPF_opt_rec_fe_pid, 4, 4},
    {"bp_pid", CLPF_bp_pid, 8, 4},                 {"bp_env_flag", CLPF_bp_env_flag, 12, 4},
    {"opt_rec_block", CLPF_opt_rec_block, 16, 1076},
};
// Offsets count from the block's start, so inside the option record each field lies 16 bytes
// further on. The last name ends at 818 + 261 = 1079, three bytes beyond the 1076 that the record
// gives the block.
const Field kOptionBlock[] = {
    {"bp_start_tries", CLPF_bp_start_tries, 0, 4}, {"bp_start_wait", CLPF_bp_start_wait, 4, 4},
    {"bp_queue_wait", CLPF_bp_queue_wait, 8, 4},   {"bp_input_wait", CLPF_bp_input_wait, 12, 4},
    {"opt_c", CLPF_opt_c, 16, 1}, {"opt_o", CLPF_opt_o, 17, 1}, {"opt_l", CLPF_opt_l, 18, 1},
    {"opt_r", CLPF_opt_r, 19, 1}, {"opt_f", CLPF_opt_f, 20, 1}, {"opt_e", CLPF_opt_e, 21, 1},
    {"opt_a", CLPF_opt_a, 22, 1}, {"opt_p", CLPF_opt_p, 23, 1}, {"opt_t", CLPF_opt_t, 24, 1},
    {"opt_t_char", CLPF_opt_t_char, 25, 1}, {"opt_s", CLPF_opt_s, 26, 1}, {"opt_v", CLPF_opt_v, 27, 1},
    {"opt_w", CLPF_opt_w, 28, 1}, {"opt_z", CLPF_opt_z, 29, 1}, {"opt_g", CLPF_opt_g, 30, 1},
    {"opt_u", CLPF_opt_u, 31, 1}, {"opt_u_char", CLPF_opt_u_char, 32, 1}, {"opt_n", CLPF_opt_n, 33, 1},
    {"opt_x", CLPF_opt_x, 34, 1}, {"opt_l_file", CLPF_opt_l_file, 35, 261},
    {"opt_r_file", CLPF_opt_r_file, 296, 261}, {"opt_f_file", CLPF_opt_f_file, 557, 261},
    {"opt_z_file", CLPF_opt_z_file, 818, 261},
};
const Field kMsgline[] = {
    {"length", CLPF_msgline_length, 0, 4},      {"msgline_last", CLPF_msgline_last, 4, 4},
    {"msgline_newline", CLPF_msgline_newline, 8, 4}, {"msgline_convert", CLPF_msgline_convert, 12, 4},
    {"msgline_text", CLPF_msgline_text, 16, 65536},
};
const Field kCommandWindow[] = {
    {"cmdwin_value", CLPF_cmdwin_value, 0, 4}, {"cmdwin_key", CLPF_cmdwin_key, 4, 4},
};

// Writes every field with its own byte (through the widths the accessors
// take), then checks each byte of the record: a field's bytes hold its mark
// at exactly its offsets, and nothing else was written.
template <size_t N>
void checkLayout(const Field (&fields)[N], size_t size) {
    std::string record(size, '\0');
    auto* bytes = reinterpret_cast<uint8_t*>(record.data());
    for (size_t i = 0; i < N; ++i) {
        const Field& f = fields[i];
        EXPECT_EQ(f.field.offset, f.offset) << f.name;
        EXPECT_EQ(f.field.width, f.width) << f.name;
        // Counting from 1 keeps a mark distinct from the zeroed background; a table of 256 rows
        // would bring the mark back to 0.
        const uint8_t mark = static_cast<uint8_t>(i + 1);
        if (f.width == 1) {
            ASSERT_EQ(kvtPut8(bytes, size, f.field, mark), 0) << f.name;
        } else if (f.width == 4) {
            // The mark fills all four bytes, 3 giving 0x03030303, so the comparison below does not
            // depend on byte order.
            ASSERT_EQ(kvtPut32(bytes, size, f.field, 0x01010101u * mark), 0) << f.name;
        } else {
            // One byte is left for the closing zero: a width of 9 takes 8 marks.
            const std::string text(f.width - 1, static_cast<char>(mark));
            ASSERT_EQ(kvtPutText(bytes, size, f.field, text.data(), text.size()), 0) << f.name;
        }
    }
    // Built from the literal offsets alone. Bytes that no row covers must still be zero, such as
    // 532 to 540 of cmdcb, between cmdcb_sqlca and cmdcb_server_prdid.
    std::string expected(size, '\0');
    for (size_t i = 0; i < N; ++i) {
        const Field& f = fields[i];
        const size_t marked = f.width == 1 || f.width == 4 ? f.width : f.width - 1;
        std::memset(expected.data() + f.offset, static_cast<int>(i + 1), marked);
    }
    // The assertion returns at the first differing byte, so one shifted field does not report
    // thousands; the caller still goes on to the next table.
    for (size_t at = 0; at < size; ++at) ASSERT_EQ(record[at], expected[at]) << "byte " << at;
}

using ClpRecord = clptest::ClpTest;

TEST_F(ClpRecord, EveryFieldSitsAtItsOffsetAndWidth) {
    checkLayout(kCmdcb, CLP_CMDCB_SIZE);
    checkLayout(kOptionRecord, CLP_OPTREC_SIZE);
    checkLayout(kOptionBlock, CLP_OPTBLOCK_SIZE);
    checkLayout(kMsgline, CLP_MSGLINE_SIZE);
    checkLayout(kCommandWindow, CLP_CMDWIN_SIZE);
    // The last field must end exactly at the size constant, here 2640 + 115132 = 117772, so
    // neither can change alone.
    EXPECT_EQ(CLPF_cmd_parms.offset + CLPF_cmd_parms.width, CLP_CMDCB_SIZE);
    EXPECT_EQ(CLPF_opt_rec_block.offset + CLPF_opt_rec_block.width, CLP_OPTREC_SIZE);
    EXPECT_EQ(CLPF_opt_z_file.offset + CLPF_opt_z_file.width, CLP_OPTBLOCK_SIZE);
}

TEST_F(ClpRecord, AccessorsRefuseFieldsOutsideTheBufferAndWrongWidths) {
    uint8_t record[8] = {};
    uint32_t value = 0;
    // The field would end at 6 + 4 = 10, past the 8 bytes of the buffer.
    EXPECT_EQ(kvtPut32(record, sizeof record, kvtRecordField{6, 4}, 1), -1);
    EXPECT_EQ(kvtPut16(record, sizeof record, kvtRecordField{0, 4}, 1), -1);
    // In 32 bits this offset plus 4 wraps to 3, which would pass a plain comparison with the size.
    EXPECT_EQ(kvtGet32(record, sizeof record, kvtRecordField{UINT32_MAX, 4}, &value), -1);
    EXPECT_EQ(kvtPut64(record, sizeof record, kvtRecordField{0, 8}, 0x0807060504030201ull), 0);
    EXPECT_EQ(record[0], 1);
    EXPECT_EQ(record[7], 8);
    char text[4];
    // Cutting a text is not an error: four bytes take "abc" and the zero, and reading back returns
    // the length without the zero.
    EXPECT_EQ(kvtPutText(record, sizeof record, kvtRecordField{4, 4}, "abcdef", 6), 0);
    EXPECT_EQ(kvtGetText(record, sizeof record, kvtRecordField{4, 4}, text, sizeof text), 3);
    EXPECT_STREQ(text, "abc");
}

TEST_F(ClpRecord, TheSqlcaOfCmdcbHasItsCodeAndStateAtTheirPlaces) {
    sqlca ca = clp_message_sqlca(-1297);
    // The state is five characters without a closing zero, hence the counted copy here and the
    // counted string in the check.
    std::memcpy(ca.sqlstate, "0A000", 5);
    clp_put_cmdcb_sqlca(ca);
    uint32_t code = 0;
    kvtGet32(cmdcb, sizeof cmdcb, kvtRecordField{CLP_SQLCODE_OFFSET, 4}, &code);
    EXPECT_EQ(static_cast<int32_t>(code), -1297);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(cmdcb) + CLP_SQLSTATE_OFFSET, 5), "0A000");
}

TEST_F(ClpRecord, TheOptionRecordCutsTheZFileNameInsideTheRecord) {
    clp_options.bp_start_tries = 7;
    clp_options.opt_t_char = '%';
    const std::string name(kClpFileNameMax, 'z');
    std::strcpy(clp_options.opt_z_file, name.c_str());
    std::strcpy(clp_options.opt_l_file, "history.log");
    clp_write_option_record();
    const uint8_t* r = clp_option_record;
    uint32_t word = 0;
    kvtGet32(r, CLP_OPTREC_SIZE, CLPF_opt_rec_length, &word);
    EXPECT_EQ(word, CLP_OPTREC_SIZE);
    // The low byte comes first, so a small number shows in the first byte of its four.
    EXPECT_EQ(r[16], 7);                 // bp_start_tries
    EXPECT_EQ(r[16 + 25], '%');          // opt_t_char
    EXPECT_STREQ(reinterpret_cast<const char*>(r + 16 + 35), "history.log");
    // 258 bytes of the Z name fit: 257 characters and the zero, the record's last byte.
    EXPECT_EQ(std::strlen(reinterpret_cast<const char*>(r + 16 + 818)), 257u);
    EXPECT_EQ(r[CLP_OPTREC_SIZE - 1], 0);
    // The front end keeps the whole name.
    EXPECT_EQ(std::strlen(clp_options.opt_z_file), kClpFileNameMax);
    // The block as UPDATE COMMAND OPTIONS copies it holds the whole name.
    uint8_t block[1080] = {};
    // The name field ends at 1079, so the 1080 bytes take it whole, unlike the record.
    clp_write_option_block(block, sizeof block);
    EXPECT_EQ(std::strlen(reinterpret_cast<const char*>(block + 818)), kClpFileNameMax);
}

TEST_F(ClpRecord, AReplyFreesOnlyTheBlocksTheFrontEndOwns) {
    for (int slot : {0, 3, 14}) {
        char* data = static_cast<char*>(clp_block_attach(slot, 100));
        ASSERT_NE(data, nullptr);
        std::memset(data, 'x', 100);
    }
    EXPECT_EQ(clp_blocks_held(), 3);
    uint32_t word = 0;
    kvtGet32(cmdcb, sizeof cmdcb, kvtBlockSlotAddress(3), &word);
    // The address word holds no pointer but a tag joined with the slot number plus one, so slot 3
    // gives 4 and an attached slot 0 still differs from an empty one.
    EXPECT_EQ(word, CLP_ADDRESS_SLOT | 4u);
    kvtGet32(cmdcb, sizeof cmdcb, kvtBlockSlotSize(3), &word);
    // The size word counts four bytes more than the 100 asked for.
    EXPECT_EQ(word, 104u);
    // The back end's reply replaces the whole record, address words included.
    for (int slot = 0; slot < CLP_BLOCK_SLOTS; ++slot) {
        // Every slot now claims a block at a bogus address, including those never attached.
        // Freeing by these words would release memory the front end does not own, so the free must
        // rely on its own table.
        kvtPut32(cmdcb, sizeof cmdcb, kvtBlockSlotSize(slot), 64);
        kvtPut32(cmdcb, sizeof cmdcb, kvtBlockSlotAddress(slot), 0xDEADBEEF);
    }
    clp_blocks_free();
    EXPECT_EQ(clp_blocks_held(), 0);
    // Slot 5 was never attached, yet its word is cleared too, so no address from the reply stays
    // behind.
    kvtGet32(cmdcb, sizeof cmdcb, kvtBlockSlotAddress(5), &word);
    EXPECT_EQ(word, 0u);
    kvtGet32(cmdcb, sizeof cmdcb, CLPF_cmdcb_has_blocks, &word);
    EXPECT_EQ(word, 0u);
    EXPECT_EQ(clp_block_attach(15, 10), nullptr);
}

}  // namespace
