// Named mutexes and events: one table for the whole process, in place of the
// operating system's named kernel objects. Objects opened under one name
// share one state, which lives while any of them holds it; a name belongs to
// one kind of object at a time, as mutexes and events share one name space.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace win {

enum class NamedKind { Mutex, Event };

// The state registered under name for kind, made by make() when the name is
// free. Null, with error EEXIST, when the name is held by another kind.
std::shared_ptr<void> openNamedObject(NamedKind kind, const std::string& name,
                                      const std::function<std::shared_ptr<void>()>& make,
                                      int& error);

}  // namespace win
