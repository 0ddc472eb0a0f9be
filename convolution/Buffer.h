#pragma once

#include <cstddef>
#include <cstring>

namespace fftconvolver {

// A zero-filled array of samples owned by a convolver. Allocation happens
// only in resize, which a convolver calls from init, never from process.
template <typename T>
class Buffer {
public:
    Buffer() = default;
    explicit Buffer(std::size_t n) { resize(n); }
    virtual ~Buffer() { clear(); }

    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;

    // A different size reallocates; every size, the current one included,
    // leaves the first n elements zero. Size 0 leaves no array at all.
    void resize(std::size_t n)
    {
        if (n != count) {
            clear();
            if (n > 0) {
                elements = new T[n];
                count = n;
            }
        }
        setZero();
    }

    void clear()
    {
        delete[] elements;
        elements = nullptr;
        count = 0;
    }

    void setZero()
    {
        if (count > 0)
            std::memset(elements, 0, count * sizeof(T));
    }

    // Exchanges the arrays of two buffers of the same size (no copying).
    void swapContents(Buffer& other)
    {
        T* const otherElements = other.elements;
        const std::size_t otherCount = other.count;
        other.elements = elements;
        other.count = count;
        elements = otherElements;
        count = otherCount;
    }

    T* data() { return elements; }
    const T* data() const { return elements; }
    std::size_t size() const { return count; }
    T& operator[](std::size_t i) { return elements[i]; }
    const T& operator[](std::size_t i) const { return elements[i]; }

private:
    T* elements = nullptr;
    std::size_t count = 0;
};

} // namespace fftconvolver
