// The attached lists of the actions and the default message file.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "clpactions.h"
#include "clpfront.h"
#include "clpparser.h"
#include "sqleapp.h"
#include "sqloinst.h"

namespace {

// CREATE DATABASE's table-space area: a header and an entry per table space.
constexpr uint32_t kCreateHeader = 36, kCreateEntry = 268;

void clearList(kvtRecordField address_field, kvtRecordField count_field) {
    clp_put_number(address_field, 0);
    clp_put_number(count_field, 0);
}

}  // namespace

uint64_t clp_list_area(uint32_t element_size, uint64_t entries) {
    return clp_cmd_id() == CLP_CMD_CREATE_DATABASE ? kCreateHeader + kCreateEntry * entries : element_size * entries;
}

int clp_list_grow(uint32_t element_size, kvtRecordField address_field, kvtRecordField count_field, uint32_t step,
                  int slot) {
    const uint64_t count = clp_get_number(count_field);
    const bool hasBlock = clp_block_data(slot) != nullptr;
    if (slot < 0 || slot >= CLP_BLOCK_SLOTS || element_size == 0 || step == 0 || (!hasBlock && count > 0)) {
        clp_put_number(address_field, 0);
        return 1;
    }
    const uint64_t entries = step + count;
    const uint64_t area = clp_list_area(element_size, entries);
    if (!hasBlock || (count > 0 && count % step == 0)) {
        if (area > CLPF_cmd_parms.width || clp_block_resize(slot, static_cast<uint32_t>(area)) == nullptr) {
            clearList(address_field, count_field);
            clp_free_lists();
            return 16;
        }
        clp_put_number(address_field, CLP_ADDRESS_SLOT | static_cast<uint32_t>(slot + 1));
    }
    kvtPut32(cmdcb, sizeof cmdcb, CLPF_cmdcb_has_blocks, 1);
    clp_put_number(count_field, count + 1);
    return 0;
}

int clp_attach_block(int slot, uint32_t size, kvtRecordField address_field, uint8_t** data) {
    if (slot < 0 || slot >= CLP_BLOCK_SLOTS) return 1;
    void* block = clp_block_attach(slot, size);
    if (!block) {
        clp_put_number(address_field, 0);
        clp_free_lists();
        return 16;
    }
    clp_put_number(address_field, CLP_ADDRESS_SLOT | static_cast<uint32_t>(slot + 1));
    kvtPut32(cmdcb, sizeof cmdcb, CLPF_cmdcb_has_blocks, 1);
    *data = static_cast<uint8_t*>(block);
    return 0;
}

uint8_t* clp_list_element(int slot, uint32_t element_size, uint32_t index) {
    uint8_t* data = static_cast<uint8_t*>(clp_block_data(slot));
    const uint64_t end = (static_cast<uint64_t>(index) + 1) * element_size;
    if (!data || element_size == 0 || end > clp_block_size(slot)) return nullptr;
    return data + static_cast<size_t>(index) * element_size;
}

void clp_free_lists() { clp_blocks_free(); }

int clp_default_msgfile(kvtRecordField field) {
    if (!kvtFieldFits(sizeof cmdcb, field.offset, field.width) || field.width == 0) return SQLAGP_SYNTAX_ERROR;
    clp_msgfile_name = reinterpret_cast<char*>(cmdcb + field.offset);
    clp_msgfile_is_temp = 1;
    if (clp_msgfile_handle >= 0) sqloclose(clp_msgfile_handle);
    clp_msgfile_handle = -1;
    char path[SQLO_PATH_SIZE] = {};
    if (sqleinstancepath(path) != 0) return SQLAGP_SYNTAX_ERROR;
    char name[40];
    std::snprintf(name, sizeof name, "\\tmp\\kvt%lu.msg", static_cast<unsigned long>(getpid()));
    const std::string file = std::string(path) + name;
    if (file.size() >= field.width || kvtPutText(cmdcb, sizeof cmdcb, field, file.data(), file.size()) != 0)
        return SQLAGP_SYNTAX_ERROR;
    return 0;
}
