// The side table of the attached data blocks. A slot of cmdcb holds the
// block's size and a slot reference; the block itself lives here, so that a
// cmdcb that comes back from the back end, whose address words are whatever
// the peer wrote, never leads the front end to free or read memory it does
// not own. Blocks come from the layer's memory, so that its fault hook
// reaches them.
#include <cstring>

#include "clpfront.h"
#include "kvtnumbers.h"
#include "sqlomem.h"

namespace {

struct Block {
    void* data = nullptr;  // the allocation: a 4-byte word (the data's size), then the data
    uint32_t size = 0;     // of the allocation
};

Block g_blocks[CLP_BLOCK_SLOTS];

void clearSlot(int slot) {
    kvtPut32(cmdcb, sizeof cmdcb, kvtBlockSlotSize(slot), 0);
    kvtPut32(cmdcb, sizeof cmdcb, kvtBlockSlotAddress(slot), 0);
}

void release(int slot) {
    if (g_blocks[slot].data) (void)sqlofmblkEx(g_blocks[slot].data);
    g_blocks[slot] = Block{};
    clearSlot(slot);
}

void* publish(int slot, void* data, uint32_t size) {
    *static_cast<uint32_t*>(data) = size;
    g_blocks[slot] = Block{data, size + 4};
    kvtPut32(cmdcb, sizeof cmdcb, kvtBlockSlotSize(slot), size + 4);
    kvtPut32(cmdcb, sizeof cmdcb, kvtBlockSlotAddress(slot), CLP_ADDRESS_SLOT | static_cast<uint32_t>(slot + 1));
    kvtPut32(cmdcb, sizeof cmdcb, CLPF_cmdcb_has_blocks, 1);
    return static_cast<char*>(data) + 4;
}

bool validSlot(int slot, uint32_t size) { return slot >= 0 && slot < CLP_BLOCK_SLOTS && size <= CLPF_cmd_parms.width; }

}  // namespace

void* clp_block_attach(int slot, uint32_t size) {
    if (!validSlot(slot, size)) return nullptr;
    release(slot);
    void* data = nullptr;
    if (sqlogmblk(nullptr, size + 4, SQLO_MEM_CLEAR, &data) != 0) return nullptr;
    return publish(slot, data, size);
}

void* clp_block_resize(int slot, uint32_t size) {
    if (!validSlot(slot, size)) return nullptr;
    if (!g_blocks[slot].data) return clp_block_attach(slot, size);
    void* data = g_blocks[slot].data;
    const uint32_t old = g_blocks[slot].size;
    if (sqloMemBlockReallocate(&data, size + 4) != 0) return nullptr;
    if (size + 4 > old) std::memset(static_cast<char*>(data) + old, 0, size + 4 - old);
    return publish(slot, data, size);
}

void* clp_block_data(int slot) {
    if (slot < 0 || slot >= CLP_BLOCK_SLOTS || !g_blocks[slot].data) return nullptr;
    return static_cast<char*>(g_blocks[slot].data) + 4;
}

uint32_t clp_block_size(int slot) {
    return slot >= 0 && slot < CLP_BLOCK_SLOTS && g_blocks[slot].data ? g_blocks[slot].size - 4 : 0;
}

void* clp_block_element(int slot, uint32_t* length) {
    if (slot < 0 || slot >= CLP_BLOCK_SLOTS || !g_blocks[slot].data) return nullptr;
    // A queue element's first word is its own length; nothing reads the data
    // size that the block-attaching routine wrote there.
    *static_cast<uint32_t*>(g_blocks[slot].data) = g_blocks[slot].size;
    *length = g_blocks[slot].size;
    return g_blocks[slot].data;
}

void clp_block_free(int slot) {
    if (slot >= 0 && slot < CLP_BLOCK_SLOTS) release(slot);
}

void clp_blocks_free() {
    for (int slot = 0; slot < CLP_BLOCK_SLOTS; ++slot) release(slot);
    kvtPut32(cmdcb, sizeof cmdcb, CLPF_cmdcb_has_blocks, 0);
}

int clp_blocks_held() {
    int held = 0;
    for (const Block& block : g_blocks) held += block.data != nullptr;
    return held;
}
