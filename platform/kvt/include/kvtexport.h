// Marks a definition as one that its shared library may export. The library
// is built with hidden symbols; its export list (cmake/KvtLibrary.cmake)
// decides what the dynamic symbol table finally holds.
#pragma once

#define KVT_EXPORT __attribute__((visibility("default")))
