// A loser tree over k sources: the node of each match keeps the loser, the
// root the overall winner, so that replacing the winner's row costs one walk
// up (log2 k comparisons). `order(a, b)` is negative when source a's current
// row comes first, 0 for equal rows, positive when b's does; an exhausted
// source comes after every other (the caller's order says so), and among
// equal rows the lower source wins, which keeps the merge stable when the
// sources are runs in their input order.
#pragma once

#include <utility>
#include <vector>

namespace kvt::sort {

template <class Order>
class LoserTree {
public:
    LoserTree(int sources, Order order) : k_(sources), order_(order), tree_(size_t(sources > 0 ? sources : 1)) {
        if (k_ <= 1) {
            tree_[0] = 0;
            return;
        }
        std::vector<int> winners(size_t(2 * k_));
        for (int i = 0; i < k_; ++i) winners[size_t(k_ + i)] = i;
        for (int n = k_ - 1; n >= 1; --n) {
            const int a = winners[size_t(2 * n)], b = winners[size_t(2 * n + 1)];
            const bool aFirst = wins(a, b);
            winners[size_t(n)] = aFirst ? a : b;
            tree_[size_t(n)] = aFirst ? b : a;
        }
        tree_[0] = winners[1];
    }

    int winner() const { return tree_[0]; }

    // The winner's source has moved on to its next row (or ended).
    void replay() {
        int w = tree_[0];
        for (int n = (w + k_) / 2; n >= 1; n /= 2)
            if (wins(tree_[size_t(n)], w)) std::swap(tree_[size_t(n)], w);
        tree_[0] = w;
    }

private:
    bool wins(int a, int b) {
        const int c = order_(a, b);
        return c < 0 || (c == 0 && a < b);
    }

    int k_;
    Order order_;
    std::vector<int> tree_;
};

}  // namespace kvt::sort
