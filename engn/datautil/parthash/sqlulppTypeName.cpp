// The SQL type names of the load's messages (the partition file header's
// refusals among them), in a file of their own: the media tests put a
// double of the pre-parser in place of its module.
#include <cstring>

#include "sqlt.h"
#include "sqluint.h"

namespace {
constexpr uint32_t kTrace = (uint32_t(SQLU_COMPONENT) << 16) | 990;
}  // namespace

extern "C" void sqlulppTypeName(int16_t type, char* out) {
    static const struct {
        int16_t type;
        const char* name;
    } kNames[] = {{384, "DATE"},         {388, "TIME"},        {392, "TIMESTAMP"},   {448, "VARCHAR"},
                  {452, "CHAR"},         {456, "LONG VARCHAR"}, {464, "VAR GRAPHIC"}, {468, "GRAPHIC"},
                  {472, "LONG GRAPHIC"}, {480, "FLOAT"},       {484, "DECIMAL"},     {488, "ZONED DECIMAL"},
                  {492, "BIGINT"},       {496, "INTEGER"},     {500, "SMALLINT"},    {504, "NUMERIC"}};
    out[0] = 0;
    if (type & 1) std::strcat(out, "NULLABLE-");
    const int16_t base = int16_t(type & ~1);
    const char* name = "Unknown";
    for (const auto& n : kNames)
        if (n.type == base) name = n.name;
    std::strcat(out, name);
    sqltData(kTrace, 1, std::strlen(out), out);
}
