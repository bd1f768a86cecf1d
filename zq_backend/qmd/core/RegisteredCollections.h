// RegisteredCollections: the relation collections registered with one
// metadata object, in the order they registered. The collections are linked
// through themselves, so an object allocates nothing to keep them. The
// object does not own them; each leaves when it is destroyed. A registry is
// never copied: a copied object has no registered collections.
#pragma once

#include <cstddef>
#include <iterator>

class RelationCollectionBase;

class RegisteredCollections {
public:
    class iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = RelationCollectionBase*;
        using difference_type = std::ptrdiff_t;
        using pointer = RelationCollectionBase* const*;
        using reference = RelationCollectionBase* const&;

        iterator() = default;
        explicit iterator(RelationCollectionBase* at) : at_(at) {}
        reference operator*() const { return at_; }
        iterator& operator++();
        iterator operator++(int) {
            iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const iterator&) const = default;

    private:
        RelationCollectionBase* at_ = nullptr;
    };

    RegisteredCollections() = default;
    RegisteredCollections(const RegisteredCollections&) = delete;
    RegisteredCollections& operator=(const RegisteredCollections&) = delete;

    iterator begin() const { return iterator(first_); }
    iterator end() const { return iterator(); }
    bool empty() const { return first_ == nullptr; }

    // Appends a collection that is not registered anywhere.
    void add(RelationCollectionBase* collection);
    // Takes the collection out; one not registered here changes nothing.
    void remove(RelationCollectionBase* collection);

private:
    RelationCollectionBase* first_ = nullptr;
    RelationCollectionBase* last_ = nullptr;
};
