/* The data marker of the engine's libraries: a zero 32-bit word whose export
   says that the library is one of them. */
__attribute__((visibility("default"))) const int sqlzThisIsAKVTLibrary = 0;
