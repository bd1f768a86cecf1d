// The slot of one of the server's process-wide registries (the job table,
// the process table, the dispatcher): the object is made on first use, from
// any thread, and lives until the process ends; tests drop it so that the
// next use makes a new one, as in a new process. The slot guards its
// pointer only; the object guards itself.
#pragma once

#include <memory>
#include <mutex>

template <class T>
class RegistrySlot {
public:
    // The object, made by make() (a new T) on the first call.
    template <class Make>
    static T* get(Make make) {
        Slot& s = slot();
        std::lock_guard guard(s.creation);
        if (!s.object) s.object.reset(make());
        return s.object.get();
    }
    // For tests only: the object goes. No other thread may use it.
    static void reset() {
        Slot& s = slot();
        std::lock_guard guard(s.creation);
        s.object.reset();
    }

private:
    struct Slot {
        std::mutex creation;
        std::unique_ptr<T> object;
    };
    static Slot& slot() {
        static Slot s;
        return s;
    }
};
