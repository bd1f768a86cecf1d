// The fields of the load's log-record bodies (loadrecords.def): each a
// constant SQLUF_<field> of its offset and width for kvtrecord.h.
#pragma once

#include "kvtrecord.h"
#include "sqluint.h"

#define KVT_FIELD(field, record, offset, width, meaning) inline constexpr kvtRecordField SQLUF_##field = {offset, width};
#include "loadrecords.def"
#undef KVT_FIELD

static_assert(SQLUF_ls_slots.offset == SQLU_LOAD_OBJECT_LIST_OFFSET &&
                  SQLUF_ls_slots.width == SQLU_LOAD_OBJECT_SLOTS * SQLU_LOAD_SLOT_SIZE &&
                  SQLUF_ls_pool_count.offset == SQLU_LOAD_POOL_COUNT_OFFSET &&
                  SQLUF_ls_pool_ids.offset == SQLU_LOAD_POOL_IDS_OFFSET &&
                  SQLUF_ls_pool_ids.offset + SQLUF_ls_pool_ids.width == SQLU_LOAD_START_BODY_SIZE,
              "the load start body's fields where the header's numbers put them");
static_assert(SQLUF_slot_flags.offset + SQLUF_slot_flags.width <= SQLU_LOAD_SLOT_DESC_BYTES,
              "a slot's fields lie in the descriptor's first 48 bytes");
