// The side table of the attached data blocks. A slot of cmdcb holds the
// block's size and a slot reference; the block itself lives here, so that a
// cmdcb that comes back from the back end, whose address words are whatever
// the peer wrote, never leads the front end to free or read memory it does
// not own.
#include <cstdlib>

#include "clpfront.h"

namespace {

struct Block {
    void* data = nullptr;  // the allocation: a 4-byte word, then the data
    uint32_t size = 0;
};

Block g_blocks[CLP_BLOCK_SLOTS];

void clearSlot(int slot) {
    kvtPut32(cmdcb, sizeof cmdcb, kvtBlockSlotSize(slot), 0);
    kvtPut32(cmdcb, sizeof cmdcb, kvtBlockSlotAddress(slot), 0);
}

}  // namespace

void* clp_block_attach(int slot, uint32_t size) {
    if (slot < 0 || slot >= CLP_BLOCK_SLOTS || size > CLPF_cmd_parms.width) return nullptr;
    std::free(g_blocks[slot].data);
    g_blocks[slot] = Block{};
    const uint32_t total = size + 4;
    void* data = std::calloc(1, total);
    if (!data) {
        clearSlot(slot);
        return nullptr;
    }
    *static_cast<uint32_t*>(data) = total;
    g_blocks[slot] = Block{data, total};
    kvtPut32(cmdcb, sizeof cmdcb, kvtBlockSlotSize(slot), total);
    kvtPut32(cmdcb, sizeof cmdcb, kvtBlockSlotAddress(slot), CLP_ADDRESS_SLOT | static_cast<uint32_t>(slot + 1));
    kvtPut32(cmdcb, sizeof cmdcb, CLPF_cmdcb_has_blocks, 1);
    return static_cast<char*>(data) + 4;
}

void clp_blocks_free() {
    for (int slot = 0; slot < CLP_BLOCK_SLOTS; ++slot) {
        std::free(g_blocks[slot].data);
        g_blocks[slot] = Block{};
        clearSlot(slot);
    }
    kvtPut32(cmdcb, sizeof cmdcb, CLPF_cmdcb_has_blocks, 0);
}

int clp_blocks_held() {
    int held = 0;
    for (const Block& block : g_blocks) held += block.data != nullptr;
    return held;
}
