// The command list that an edition job runs for its step: which list class
// fits the step (a pure choice, the first row that applies) and the list of
// that class made with the job's values.
//
// Populate:
//   a program of type 7 (replication)        ZQRunJRSubscriptionCommandList
//   a program of any other type              ZQUDPCommandList
//   no program, edition source sub-type 70   ZQFlatFileCommandList
//   no program, edition source sub-type 71   ZQFTPCommandList
//   no program, an atomic step               ZQODBCCommandList
//   no program, otherwise                    ZQCompositeCommandList
// Replace:
//   a program of any type                    ZQReplaceUDPCommandList
//   no program, source sub-type 70           ZQReplaceFlatFileCommandList
//   no program, source sub-type 71           ZQReplaceFTPCommandList
//   no program, source and target the same
//   warehouse source (name and sub-type)     ZQReplaceCompositeCommandList
//   no program, otherwise                    ZQReplaceCommandList
//
// A class whose list is not part of this build makes no list: the caller
// reports it as a list that cannot be built.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "ZQabsBVCommandList.h"

// What the choice depends on: the step's program (none, or its type), the
// edition row's source and target, the step's atomic flag.
struct EditionListFacts {
    std::optional<int> programType = std::nullopt;
    int sourceType = 11;
    int targetType = 11;
    bool sameSourceAndTarget = false;  // the same name
    bool atomic = false;
};

inline constexpr int kReplicationProgramType = 7;
inline constexpr int kSourceFlatFileLocal = 70;
inline constexpr int kSourceFlatFileRemote = 71;

// The class names of the two tables above (kCommandListKinds).
std::string_view populateListClass(const EditionListFacts& facts);
std::string_view replaceListClass(const EditionListFacts& facts);
// Whether the populate list of the facts moves every row: a program step's
// or a composite step's list has no row limit.
bool populateListIgnoresRowLimit(const EditionListFacts& facts);

// The values a list class is made with (each takes those its constructor names).
struct EditionListValues {
    ZQabsBVCommandList::EditionList editions;
    std::uint32_t rowLimit = 0;
    std::int32_t commitRowCount = 0;
    int runType = 0;
    int programType = 0;
    ZQSTRING parentId = {};
    int parentEdition = 0;
};

// The list of the class; null for a class that is no edition job's list (the job
// then reports 7253 naming the class).
std::unique_ptr<ZQabsBVCommandList> makeEditionList(std::string_view className, const EditionListValues& values);
