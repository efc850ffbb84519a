#pragma once
// The ordered, owned children or attributes of an XML element. Most elements of a large
// document have one child and one attribute, so the first object is held in place and only
// the rest in an array of their own: a one-item list takes no allocation beside its object.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

template <class T>
class COXOwnedList {
public:
    COXOwnedList() = default;
    ~COXOwnedList() { clear(); }
    COXOwnedList(const COXOwnedList&) = delete;
    COXOwnedList& operator=(const COXOwnedList&) = delete;

    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    // The object at `index`, which must be below size().
    T* operator[](size_t index) const { return index == 0 ? m_first.get() : m_rest[index - 1].get(); }
    T* back() const { return (*this)[m_size - 1]; }

    void push_back(std::unique_ptr<T> object)
    {
        if (m_size == 0) {
            m_first = std::move(object);
            m_size = 1;
            return;
        }
        if (m_size - 1 == m_capacity)
            Grow();
        m_rest[m_size - 1] = std::move(object);
        ++m_size;
    }

    // Deletes every object, in order.
    void clear()
    {
        m_first.reset();
        m_rest.reset();
        m_size = 0;
        m_capacity = 0;
    }

private:
    void Grow()
    {
        const uint32_t capacity = m_capacity == 0 ? 1 : m_capacity * 2;
        auto grown = std::make_unique<std::unique_ptr<T>[]>(capacity);
        for (uint32_t i = 0; i + 1 < m_size; ++i)
            grown[i] = std::move(m_rest[i]);
        m_rest = std::move(grown);
        m_capacity = capacity;
    }

    std::unique_ptr<T> m_first;
    std::unique_ptr<std::unique_ptr<T>[]> m_rest;  // the objects after the first
    uint32_t m_size = 0;
    uint32_t m_capacity = 0;  // of m_rest
};
