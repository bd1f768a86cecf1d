/* zq_libload: loads one shared library into a process that links none of
 * ours, as a host that never linked it does (a Java virtual machine's
 * System.loadLibrary, the ODBC driver manager, the engine loading a library
 * of the second family): with dlopen, every symbol bound at once, nothing
 * added to the process's global scope. It also refuses a library that asks
 * the loader for room in the static TLS block (thread-locals of the
 * initial-exec model): a host that loads it late has only the loader's
 * small spare room for them, and whichever such library comes first takes it.
 *
 *   zq_libload <library>
 *
 * Ends with 0 and "loaded: <library>"; 2 with the reason on standard error
 * when the library cannot be loaded or asks for that room; 1 for a usage
 * error. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <link.h>
#include <stdio.h>

enum { kUsage = 1, kFailure = 2 };

/* Whether the loaded object's dynamic section carries the static-TLS flag. */
static int asksForStaticTls(const struct link_map* map) {
    for (const ElfW(Dyn)* entry = map->l_ld; entry->d_tag != DT_NULL; ++entry)
        if (entry->d_tag == DT_FLAGS && (entry->d_un.d_val & DF_STATIC_TLS)) return 1;
    return 0;
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fputs("Usage: zq_libload <library>\n", stderr);
        return kUsage;
    }
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        fprintf(stderr, "cannot be loaded: %s\n", dlerror());
        return kFailure;
    }
    struct link_map* map = NULL;
    if (dlinfo(library, RTLD_DI_LINKMAP, &map) != 0) {
        fprintf(stderr, "no link map: %s\n", dlerror());
        return kFailure;
    }
    if (asksForStaticTls(map)) {
        fprintf(stderr, "asks for static TLS room (initial-exec thread-locals): %s\n", argv[1]);
        return kFailure;
    }
    printf("loaded: %s\n", argv[1]);
    return 0;
}
