#pragma once
#include <QList>

#include <cstdint>

// splitmix64: small, fast and the same on every platform and library, so a
// seed gives the same notebook and the same photos everywhere.
struct random_source {
    std::uint64_t state;
    std::uint64_t next()
    {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    int below(int n) { return n <= 0 ? 0 : int(next() % std::uint64_t(n)); }
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }
    bool chance(int percent) { return below(1000) < percent * 10; }
    bool per_mille(int n) { return below(1000) < n; }
    double unit() { return double(next() >> 11) / double(1ull << 53); }
    template <class T> const T& pick(const QList<T>& list) { return list.at(below(int(list.size()))); }
};
