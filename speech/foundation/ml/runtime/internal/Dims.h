#pragma once
// A short list kept in place up to kInline entries, so that kernels work out
// their shapes (axes, strides, a permutation) and gather their operands
// without touching the heap on every prediction. Longer lists move to the
// heap. `Dims` is the list of integers.
//
// Thread-safety: a plain value.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <span>
#include <type_traits>
#include <vector>

namespace brannowick::ml::runtime {

template <class T, std::size_t N> class InlineVector {
public:
    static constexpr std::size_t kInline = N;

    InlineVector() = default;
    explicit InlineVector(std::size_t n, T value = 0) { resize(n, value); }
    InlineVector(std::span<const T> values) { assign(values); } // NOLINT: implicit, like the vectors it stands in for
    InlineVector(const std::vector<T>& values) : InlineVector(std::span<const T>(values)) {} // NOLINT
    InlineVector(std::initializer_list<T> values) { assign({values.begin(), values.size()}); }
    template <class It>
        requires(!std::is_integral_v<It>)
    InlineVector(It first, It last) {
        for (; first != last; ++first) push_back(static_cast<T>(*first));
    }
    InlineVector(const InlineVector& other) { assign(other); }
    InlineVector& operator=(const InlineVector& other) {
        if (this != &other) assign(other);
        return *this;
    }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T* data() { return heap_.empty() ? inline_ : heap_.data(); }
    const T* data() const { return heap_.empty() ? inline_ : heap_.data(); }
    T* begin() { return data(); }
    T* end() { return data() + size_; }
    const T* begin() const { return data(); }
    const T* end() const { return data() + size_; }
    T& operator[](std::size_t k) { return data()[k]; }
    T operator[](std::size_t k) const { return data()[k]; }
    T& front() { return data()[0]; }
    T front() const { return data()[0]; }
    T& back() { return data()[size_ - 1]; }
    T back() const { return data()[size_ - 1]; }
    operator std::span<const T>() const { return {data(), size_}; } // NOLINT: implicit, as a vector converts
    std::vector<T> vector() const { return {begin(), end()}; }

    void clear() { size_ = 0; }
    void reserve(std::size_t n) {
        if (heap_.empty()) {
            if (n <= kInline) return;
            heap_.assign(inline_, inline_ + size_);
        }
        if (heap_.size() < n) heap_.resize(std::max(n, 2 * heap_.size()));
    }
    void assign(std::size_t n, T value) {
        size_ = 0;
        resize(n, value);
    }
    void emplace_back(T value) { push_back(value); }
    void resize(std::size_t n, T value = 0) {
        reserve(n);
        T* d = data();
        for (std::size_t k = size_; k < n; ++k) d[k] = value;
        size_ = n;
    }
    void push_back(T value) {
        reserve(size_ + 1);
        data()[size_++] = value;
    }
    void pop_back() { --size_; }
    // Inserts before `at` (an iterator of this list).
    void insert(const T* at, T value) {
        const auto k = static_cast<std::size_t>(at - data());
        reserve(size_ + 1);
        T* d = data();
        std::copy_backward(d + k, d + size_, d + size_ + 1);
        d[k] = value;
        ++size_;
    }
    template <class It>
        requires(!std::is_integral_v<It>)
    void insert(const T* at, It first, It last) {
        const auto k = static_cast<std::size_t>(at - data());
        const auto n = static_cast<std::size_t>(std::distance(first, last));
        reserve(size_ + n);
        T* d = data();
        std::copy_backward(d + k, d + size_, d + size_ + n);
        for (std::size_t j = 0; j < n; ++j, ++first) d[k + j] = static_cast<T>(*first);
        size_ += n;
    }
    void erase(const T* at) {
        const auto k = static_cast<std::size_t>(at - data());
        T* d = data();
        std::copy(d + k + 1, d + size_, d + k);
        --size_;
    }

    friend bool operator==(const InlineVector& a, const InlineVector& b) { return std::equal(a.begin(), a.end(), b.begin(), b.end()); }
    friend bool operator==(const InlineVector& a, const std::vector<T>& b) { return std::equal(a.begin(), a.end(), b.begin(), b.end()); }

private:
    void assign(std::span<const T> values) {
        size_ = 0;
        reserve(values.size());
        std::copy(values.begin(), values.end(), data());
        size_ = values.size();
    }

    std::size_t size_ = 0;
    T inline_[kInline] = {};
    std::vector<T> heap_; // in use once non-empty
};

using Dims = InlineVector<int64_t, 8>;

} // namespace brannowick::ml::runtime
