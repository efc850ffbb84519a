#pragma once
// The ordered, owned children or attributes of an XML element. Most elements of a large
// document have one child and one attribute, so the first object is held in place and only
// the rest in an array of their own, which also keeps their count: a list takes 16 bytes,
// and a one-item list no allocation beside its object.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>

template <class T>
class COXOwnedList {
public:
    COXOwnedList() = default;
    ~COXOwnedList() { clear(); }
    COXOwnedList(const COXOwnedList&) = delete;
    COXOwnedList& operator=(const COXOwnedList&) = delete;

    size_t size() const { return m_rest ? 1 + m_rest->count : (m_first ? 1 : 0); }
    bool empty() const { return !m_first; }
    // The object at `index`, which must be below size().
    T* operator[](size_t index) const { return index == 0 ? m_first.get() : m_rest->items()[index - 1]; }
    T* back() const { return (*this)[size() - 1]; }

    // Takes the object over and appends it; null is ignored.
    void push_back(std::unique_ptr<T> object)
    {
        if (!object)
            return;
        if (!m_first) {
            m_first = std::move(object);
            return;
        }
        if (!m_rest || m_rest->count == m_rest->capacity)
            Grow();
        m_rest->items()[m_rest->count++] = object.release();
    }

    // Deletes every object, in order.
    void clear()
    {
        m_first.reset();
        if (m_rest) {
            for (uint32_t i = 0; i < m_rest->count; ++i)
                delete m_rest->items()[i];
            ::operator delete(m_rest);
            m_rest = nullptr;
        }
    }

private:
    // The objects after the first: a count and a capacity, then that many pointers.
    struct Rest {
        uint32_t count;
        uint32_t capacity;
        T** items() { return reinterpret_cast<T**>(this + 1); }
    };
    static_assert(sizeof(Rest) % alignof(T*) == 0, "the pointers follow the header aligned");

    void Grow()
    {
        const uint32_t capacity = m_rest ? m_rest->capacity * 2 : 1;
        auto* grown = static_cast<Rest*>(::operator new(sizeof(Rest) + capacity * sizeof(T*)));
        grown->count = m_rest ? m_rest->count : 0;
        grown->capacity = capacity;
        for (uint32_t i = 0; i < grown->count; ++i)
            grown->items()[i] = m_rest->items()[i];
        ::operator delete(m_rest);
        m_rest = grown;
    }

    std::unique_ptr<T> m_first;
    Rest* m_rest = nullptr;
};
