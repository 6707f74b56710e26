#ifndef QPODVECTOR_H
#define QPODVECTOR_H

#include "qglobal.h"

#include <cstring>
#include <new>
#include <type_traits>

// A growable array of plain values (pointers, numbers, small structs that copy as bytes), for
// the private members of platform classes whose headers a plug-in includes. It takes the
// names of the standard vector's members that the platform uses, so code reads the same, but
// it is the platform's own: a header that holds one needs nothing of the C++ runtime beyond
// plain operator new and delete, and only the code that changes the array instantiates any.
//
// Iterators are pointers; like the standard vector's, they go stale when the array grows.
template <typename T>
class QPodVector
{
    static_assert(std::is_trivially_copyable<T>::value, "QPodVector holds values that copy as bytes");

public:
    typedef T value_type;
    typedef T* iterator;
    typedef const T* const_iterator;

    QPodVector() = default;
    QPodVector(const QPodVector& other) { assign(other.begin(), other.end()); }
    QPodVector(QPodVector&& other) noexcept { swap(other); }
    ~QPodVector() { ::operator delete(m_data); }

    QPodVector& operator=(const QPodVector& other)
    {
        if (this != &other)
            assign(other.begin(), other.end());
        return *this;
    }
    QPodVector& operator=(QPodVector&& other) noexcept
    {
        swap(other);
        return *this;
    }

    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    size_t capacity() const { return m_capacity; }

    T* data() { return m_data; }
    const T* data() const { return m_data; }
    iterator begin() { return m_data; }
    iterator end() { return m_data + m_size; }
    const_iterator begin() const { return m_data; }
    const_iterator end() const { return m_data + m_size; }

    // Programmer errors outside the array.
    T& operator[](size_t i) { Q_ASSERT(i < m_size); return m_data[i]; }
    const T& operator[](size_t i) const { Q_ASSERT(i < m_size); return m_data[i]; }
    T& front() { Q_ASSERT(m_size > 0); return m_data[0]; }
    const T& front() const { Q_ASSERT(m_size > 0); return m_data[0]; }
    T& back() { Q_ASSERT(m_size > 0); return m_data[m_size - 1]; }
    const T& back() const { Q_ASSERT(m_size > 0); return m_data[m_size - 1]; }

    void clear() { m_size = 0; }
    // Gives the memory back too.
    void shrink_to_fit()
    {
        if (m_size == 0) {
            ::operator delete(m_data);
            m_data = nullptr;
            m_capacity = 0;
        }
    }
    void reserve(size_t n)
    {
        if (n <= m_capacity)
            return;
        T* data = static_cast<T*>(::operator new(n * sizeof(T)));
        if (m_size)
            std::memcpy(static_cast<void*>(data), m_data, m_size * sizeof(T));
        ::operator delete(m_data);
        m_data = data;
        m_capacity = n;
    }
    // New elements are value-initialised (zero for numbers and pointers).
    void resize(size_t n, const T& value = T())
    {
        if (n > m_size) {
            grow(n);
            for (size_t i = m_size; i < n; ++i)
                ::new (static_cast<void*>(m_data + i)) T(value);
        }
        m_size = n;
    }
    void assign(const T* first, const T* last)
    {
        const size_t n = size_t(last - first);
        m_size = 0;
        reserve(n);
        if (n)
            std::memcpy(static_cast<void*>(m_data), first, n * sizeof(T));
        m_size = n;
    }

    void push_back(const T& value)
    {
        const T copy = value; // value may live in this very array
        grow(m_size + 1);
        ::new (static_cast<void*>(m_data + m_size)) T(copy);
        ++m_size;
    }
    void pop_back() { Q_ASSERT(m_size > 0); --m_size; }
    iterator insert(const_iterator at, const T& value)
    {
        const size_t i = size_t(at - m_data);
        Q_ASSERT(i <= m_size);
        const T copy = value;
        grow(m_size + 1);
        std::memmove(static_cast<void*>(m_data + i + 1), m_data + i, (m_size - i) * sizeof(T));
        ::new (static_cast<void*>(m_data + i)) T(copy);
        ++m_size;
        return m_data + i;
    }
    iterator erase(const_iterator at) { return erase(at, at + 1); }
    iterator erase(const_iterator first, const_iterator last)
    {
        const size_t i = size_t(first - m_data);
        const size_t j = size_t(last - m_data);
        Q_ASSERT(i <= j && j <= m_size);
        std::memmove(static_cast<void*>(m_data + i), m_data + j, (m_size - j) * sizeof(T));
        m_size -= j - i;
        return m_data + i;
    }

    void swap(QPodVector& other) noexcept
    {
        T* data = m_data;
        m_data = other.m_data;
        other.m_data = data;
        const size_t size = m_size;
        m_size = other.m_size;
        other.m_size = size;
        const size_t capacity = m_capacity;
        m_capacity = other.m_capacity;
        other.m_capacity = capacity;
    }

private:
    void grow(size_t n)
    {
        if (n > m_capacity)
            reserve(n > 2 * m_capacity ? n : 2 * m_capacity);
    }

    T* m_data { nullptr };
    size_t m_size { 0 };
    size_t m_capacity { 0 };
};

#endif
