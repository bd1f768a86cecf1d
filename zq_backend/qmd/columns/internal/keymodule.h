// The names that the failures of the keys and their column pairs carry: the
// source modules (executable-name member), as each operation reports them.
#pragma once

inline constexpr const char* kKeyModule = "QMDPKEY";
// The key's storing, loading and the foreign key's comparison report this one.
inline constexpr const char* kKeyStoreModule = "QMDPPKEY";
inline constexpr const char* kForeignKeyModule = "QMDPFKEY";
inline constexpr const char* kKeyMapModule = "QMDPKMAP";
