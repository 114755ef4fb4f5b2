#pragma once

// What the timing programs share: the wall time of one action and the median of several runs
// (these machines are noisy; a median of a few runs is the figure to quote).

#include <algorithm>
#include <chrono>
#include <vector>

namespace bench {

inline double seconds(auto&& action) {
    const auto start = std::chrono::steady_clock::now();
    action();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

} // namespace bench
