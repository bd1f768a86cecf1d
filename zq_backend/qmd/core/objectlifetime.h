// The end of a metadata object, relation collection or relation element,
// told to one observer of the process: a binding that hands such addresses
// out to a foreign runtime (the Java binding's handle table) learns when one
// goes, so that no handle it gave out outlives its object. ~DIRBase,
// ~RelationCollectionBase and ~RelationElement tell it; with no observer set
// that costs one test.
#pragma once

// Called with the address of the object that ends (the DIRBase, the
// collection or the RelationElement itself), from its destructor, on the
// thread that destroys it.
using LifetimeObserver = void (*)(const void* object);

// Sets the process's observer; null sets none. Any thread, any time.
void setLifetimeObserver(LifetimeObserver observer);

// Tells the observer, when one is set, that the object at the address ends.
void objectEnds(const void* object);
