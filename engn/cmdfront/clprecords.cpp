// The front end's records: cmdcb fields, the option record and the shared
// message text.
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "clpfront.h"
#include "kvtchannel.h"

// The sqlca travels in cmdcb as its 136 bytes, field by field.
sqlca clp_cmdcb_sqlca() {
    sqlca ca;
    // The caller gets a copy: a change to it reaches cmdcb only through clp_put_cmdcb_sqlca, as
    // REORGCHK does when it turns an empty table report into +100.
    kvtSqlcaFromBytes(cmdcb + CLPF_cmdcb_sqlca.offset, &ca);
    return ca;
}

void clp_put_cmdcb_sqlca(const sqlca& ca) { kvtSqlcaToBytes(&ca, cmdcb + CLPF_cmdcb_sqlca.offset); }

int32_t clp_cmd_id() {
    uint32_t id = 0;
    kvtGet32(cmdcb, sizeof cmdcb, CLPF_cmd_id, &id);
    // The record holds the id unsigned; the casts here and in clp_set_cmd_id carry a negative id
    // through unchanged, -1 being stored as 0xFFFFFFFF.
    return static_cast<int32_t>(id);
}

void clp_set_cmd_id(int32_t id) { kvtPut32(cmdcb, sizeof cmdcb, CLPF_cmd_id, static_cast<uint32_t>(id)); }

std::string clp_cmdcb_text(kvtRecordField field) {
    std::string text(field.width, '\0');
    const int length = kvtGetText(cmdcb, sizeof cmdcb, field, text.data(), text.size());
    // The string starts at the field's full width and is cut to the length that was read; a
    // negative length gives an empty string, which callers such as compoundBody take as "not known
    // yet".
    text.resize(length < 0 ? 0 : static_cast<size_t>(length));
    return text;
}

void clp_put_cmdcb_text(kvtRecordField field, const std::string& text) {
    kvtPutText(cmdcb, sizeof cmdcb, field, text.data(), text.size());
}

// Points into msgline itself, not at a copy: the next clp_format, or the next line read from the
// back end, replaces the text. Code that prints or formats in between must copy it first, as
// clp_print does.
char* clp_message_text() { return reinterpret_cast<char*>(msgline + CLPF_msgline_text.offset); }

// Field offsets count from the start of the block, so `out` is the block's address and `size` its
// width, not those of the whole record. clp_read_option_block is the mirror of this function: an
// option added to one table must be added to the other, or it is lost on the way.
void clp_write_option_block(uint8_t* out, size_t size) {
    const ClpOptions& o = clp_options;
    kvtPut32(out, size, CLPF_bp_start_tries, o.bp_start_tries);
    kvtPut32(out, size, CLPF_bp_start_wait, o.bp_start_wait);
    kvtPut32(out, size, CLPF_bp_queue_wait, o.bp_queue_wait);
    kvtPut32(out, size, CLPF_bp_input_wait, o.bp_input_wait);
    // The two character options are cast because a plain char may be signed and braces refuse the
    // narrowing; the byte itself is kept.
    const struct {
        kvtRecordField field;
        uint8_t value;
    } bytes[] = {{CLPF_opt_c, o.opt_c}, {CLPF_opt_o, o.opt_o}, {CLPF_opt_l, o.opt_l},
                 {CLPF_opt_r, o.opt_r}, {CLPF_opt_f, o.opt_f}, {CLPF_opt_e, o.opt_e},
                 {CLPF_opt_a, o.opt_a}, {CLPF_opt_p, o.opt_p}, {CLPF_opt_t, o.opt_t},
                 {CLPF_opt_t_char, static_cast<uint8_t>(o.opt_t_char)}, {CLPF_opt_s, o.opt_s},
                 {CLPF_opt_v, o.opt_v}, {CLPF_opt_w, o.opt_w}, {CLPF_opt_z, o.opt_z},
                 {CLPF_opt_g, o.opt_g}, {CLPF_opt_u, o.opt_u},
                 {CLPF_opt_u_char, static_cast<uint8_t>(o.opt_u_char)}, {CLPF_opt_n, o.opt_n},
                 {CLPF_opt_x, o.opt_x}};
    for (const auto& b : bytes) kvtPut8(out, size, b.field, b.value);
    const struct {
        kvtRecordField field;
        const char* name;
    } files[] = {{CLPF_opt_l_file, o.opt_l_file}, {CLPF_opt_r_file, o.opt_r_file},
                 {CLPF_opt_f_file, o.opt_f_file}, {CLPF_opt_z_file, o.opt_z_file}};
    // The record's block ends inside the Z file name: kvtPutText cuts it
    // there and keeps its terminating zero within the record.
    for (const auto& f : files) kvtPutText(out, size, f.field, f.name, std::strlen(f.name));
}

// Overwrites the process-wide clp_options in place with what the block holds, so settings made
// before the call do not survive for the fields listed here.
void clp_read_option_block(const uint8_t* in, size_t size) {
    ClpOptions& o = clp_options;
    kvtGet32(in, size, CLPF_bp_start_tries, &o.bp_start_tries);
    kvtGet32(in, size, CLPF_bp_start_wait, &o.bp_start_wait);
    kvtGet32(in, size, CLPF_bp_queue_wait, &o.bp_queue_wait);
    kvtGet32(in, size, CLPF_bp_input_wait, &o.bp_input_wait);
    // Holds addresses rather than values, so that the loop below stores straight into clp_options.
    const struct {
        kvtRecordField field;
        uint8_t* value;
    } bytes[] = {{CLPF_opt_c, &o.opt_c}, {CLPF_opt_o, &o.opt_o}, {CLPF_opt_l, &o.opt_l},
                 {CLPF_opt_r, &o.opt_r}, {CLPF_opt_f, &o.opt_f}, {CLPF_opt_e, &o.opt_e},
                 {CLPF_opt_a, &o.opt_a}, {CLPF_opt_p, &o.opt_p}, {CLPF_opt_t, &o.opt_t},
                 {CLPF_opt_t_char, reinterpret_cast<uint8_t*>(&o.opt_t_char)}, {CLPF_opt_s, &o.opt_s},
                 {CLPF_opt_v, &o.opt_v}, {CLPF_opt_w, &o.opt_w}, {CLPF_opt_z, &o.opt_z},
                 {CLPF_opt_g, &o.opt_g}, {CLPF_opt_u, &o.opt_u},
                 {CLPF_opt_u_char, reinterpret_cast<uint8_t*>(&o.opt_u_char)}, {CLPF_opt_n, &o.opt_n},
                 {CLPF_opt_x, &o.opt_x}};
    for (const auto& b : bytes) kvtGet8(in, size, b.field, b.value);
    const struct {
        kvtRecordField field;
        char* name;
    } files[] = {{CLPF_opt_l_file, o.opt_l_file}, {CLPF_opt_r_file, o.opt_r_file},
                 {CLPF_opt_f_file, o.opt_f_file}, {CLPF_opt_z_file, o.opt_z_file}};
    for (const auto& f : files) {
        // The room is the field's width or what is left of the block, whichever is less: a field
        // of width 256 at offset 100 in a block of 300 bytes has room 200. A field that starts at
        // or past the end has none.
        const size_t room = f.field.offset < size ? std::min<size_t>(f.field.width, size - f.field.offset) : 0;
        // One byte of the room is kept back for the terminator, so the 200 above yield at most 199
        // characters even if no zero is found. The test for zero room comes first because room - 1
        // would wrap round to a huge length.
        const size_t length = room ? strnlen(reinterpret_cast<const char*>(in + f.field.offset), room - 1) : 0;
        std::memcpy(f.name, in + f.field.offset, length);
        f.name[length] = '\0';
    }
}

void clp_write_option_record() {
    uint8_t* r = clp_option_record;
    const size_t size = sizeof clp_option_record;
    kvtPut32(r, size, CLPF_opt_rec_length, CLP_OPTREC_SIZE);
    kvtPut32(r, size, CLPF_opt_rec_fe_pid, static_cast<uint32_t>(getpid()));
    // Passing the block's width as the size makes the cut of the Z file name fall at the end of
    // the block.
    clp_write_option_block(r + CLPF_opt_rec_block.offset, CLPF_opt_rec_block.width);
}
