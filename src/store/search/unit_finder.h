#pragma once
#include <QString>

#include <cstddef>

namespace store {

// A folded keyword and how to find it quickly in folded units.
class unit_finder {
public:
    unit_finder() = default;
    explicit unit_finder(const QString& folded);
    bool empty() const { return keyword_.isEmpty(); }
    size_t size() const { return size_t(keyword_.size()); }
    // Whether the keyword occurs in units[0, n).
    bool find(const char16_t* units, size_t n) const;

private:
    QString keyword_;
    size_t rare1_ = 0;   // the two units least likely to occur in a memo,
    size_t rare2_ = 0;   // compared first at every position
};

} // namespace store
