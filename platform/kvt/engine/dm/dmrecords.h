// The data manager's records on a page (tables/datarecords.def): each field
// a constant SQLDF_<field> of its offset and width, read and written with
// the bounded accessors of kvtrecord.h.
#pragma once

#include "kvtnumbers.h"
#include "kvtrecord.h"

#define KVT_FIELD(field, record, offset, width, meaning) inline constexpr kvtRecordField SQLDF_##field = {offset, width};
#include "datarecords.def"
#undef KVT_FIELD

namespace kvt::dm {

// The sizes of the records the table gives, their 4-byte header included.
inline constexpr uint32_t kTirLength = SQLD_RECORD_HEADER_SIZE + 16;
inline constexpr uint32_t kFscrLength = SQLD_RECORD_HEADER_SIZE + 2 * SQLD_FSCR_INTERVAL;
inline constexpr uint32_t kTdrLength = SQLD_RECORD_HEADER_SIZE + SQLD_TDR_SIZE;
inline constexpr uint32_t kPointerLength = SQLD_RECORD_HEADER_SIZE + 4;

static_assert(SQLDF_dph_slots.offset == 0 && SQLDF_dph_free.offset == 2 && SQLDF_dph_empty.offset == 4 && SQLDF_dph_longest.offset == 8 &&
                  SQLDF_dph_free_end.offset == 10 && SQLDF_dph_slot0.offset == SQLD_DATA_HEADER_SIZE,
              "the data page's words where the table puts them");
static_assert(SQLDF_tir_format.offset + SQLDF_tir_format.width <= kTirLength &&
                  SQLDF_tdr_flags.offset + SQLDF_tdr_flags.width <= SQLD_TDR_SIZE &&
                  SQLDF_ptr_target.offset + 4 == kPointerLength && SQLDF_fscr_entry0.offset == SQLD_RECORD_HEADER_SIZE,
              "the records hold their fields");

}  // namespace kvt::dm
