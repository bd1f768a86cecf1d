// The names of backup image files on disk: the folder tree a backup to a
// local path writes each session's image into, the location text the
// history records for a session, and the restore's search of a target path
// for the image files of one database, node, catalog node and (partial)
// time stamp.
//
//   <target>/<alias>.<type>/<instance>/NODEnnnn/CATNnnnn/yyyymmdd/hhmmss.nnn
//
// Paths are built with '/' (the layer also reads '\'). The search lists
// each folder and matches every name literally against its level's rules,
// so a name given from outside (an alias holding '*', '?' or '[') matches
// only itself; a search time stamp that is not digits is refused.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sqlubagt.h"
#include "sqlumciblkh.h"

// The search's codes.
inline constexpr int32_t SQLU_IMAGE_NOT_FOUND = -2542;
inline constexpr int32_t SQLU_IMAGE_AMBIGUOUS = -2522;
inline constexpr int32_t SQLU_IMAGE_ACCESS_DENIED = -2061;
inline constexpr int32_t SQLU_IMAGE_PATH_NOT_VALID = -2036;
inline constexpr int32_t SQLU_IMAGE_LISTING_FAILED = 3;

// Appends the tree's pieces up to `levels` (0: <target>/<alias>.<type>, 1
// the instance, 2 NODEnnnn, 3 CATNnnnn, 4 yyyymmdd, 5 "hhmmss.", 6 the
// three-digit sequence number) into `out` of `size` bytes. 0, or -1 when
// the path does not fit or a piece is missing (a time stamp shorter than
// its level needs).
int sqluBuildImagePath(const char* target, const char* alias, int32_t type, const char* instance, int16_t node,
                       int16_t catalogNode, const char* timestamp, int32_t sequence, int32_t levels, char* out,
                       size_t size);

// The location text of one session for the history (255 characters and a
// zero in `location`): for media type 'L' the session's path without a
// trailing separator, followed, when it names a folder or a device, by
// /<alias>.<type>/<instance>/NODEnnnn/CATNnnnn/ and the 8 date characters
// (unless the whole would reach 255 characters: then the path alone);
// 'O' the vendor library's second name when given, else its first; 'X'
// "bin\\kvtxbsa.dll"; any other "bin\\kvtkwf.dll". The alias and type are
// the running backup's request's (`useImageIdentity` 0) or those of the
// image being restored (1); instance, nodes and time stamp the image's.
// Answers the file-attribute call's result for 'L', else 0.
int sqluBuildBackupLocation(char* location, const char* sessionPath, char mediaType, int32_t useImageIdentity,
                            const SQLU_BAGT_CB* agent);

// The location of session `index` of the request's media list, and its
// device type from the agent's media table.
struct sqlu_media_list;
int sqluGetSessionLocation(const SQLU_BAGT_CB* agent, const sqluMediaTableEntry* mediaTable,
                           const sqlu_media_list* mediaList, int32_t index, int32_t useImageIdentity, char* deviceType,
                           char* location);

// The vendor library labels of the history.
inline constexpr const char* SQLU_XBSA_LIBRARY = "bin\\kvtxbsa.dll";
inline constexpr const char* SQLU_STORAGE_MANAGER_LIBRARY = "bin\\kvtkwf.dll";

// The restore's search (device types 'D' and 'K'): 0 with the sequence
// slots and the found prefix filled (and, for 'D', the session count),
// -2542 nothing found, -2522 two images (two prefixes or one sequence
// number twice), -2061 a folder that may not be read, -2036 a path that is
// not one, 3 another listing failure (its code saved in the block).
// Exported: the engine's restore calls it by name.
extern "C" int32_t sqluMatchBackupFile1(sqlumciblkh* block);
// One level of the search below `path` (levels 0 to 5); `found` counts the
// images found so far.
int32_t sqluSearchBackupDir(sqlumciblkh* block, const char* path, int32_t level, int32_t* found);
