/*
 * CArray adds the framework's INT_PTR-indexed members to std::vector. It turns a negative index
 * into std::out_of_range and otherwise relies on vector::at, resize and insert; the typed arrays
 * below are thin subclasses that only fix the element and argument types. CMapPtrToPtr wraps an
 * unordered_map of raw pointers and encodes walk positions as 1-based indices cast to POSITION. A
 * walk is GetStartPosition followed by GetNextAssoc until the position comes back null.
 */
#pragma once
// The framework's collections over std containers. The arrays are std::vector with the
// framework's members added, so code may use either set. CMapPtrToPtr hands its pairs out
// in no particular order, as the framework's hash table does.
#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <unordered_map>
#include <vector>

struct POSITION__;
using POSITION = POSITION__*;
#ifndef BEFORE_START_POSITION
// Read as an index this exceeds any map size, so CMapPtrToPtr::GetNextAssoc throws on it.
#define BEFORE_START_POSITION (reinterpret_cast<POSITION>(static_cast<std::intptr_t>(-1)))
#endif

template <class T, class Arg = const T&> class CArray : public std::vector<T> {
public:
    using std::vector<T>::vector;
    using Base = std::vector<T>;

    INT_PTR GetSize() const { return static_cast<INT_PTR>(this->size()); }
    INT_PTR GetCount() const { return GetSize(); }
    BOOL IsEmpty() const { return this->empty(); }
    // Yields -1 for an empty array.
    INT_PTR GetUpperBound() const { return GetSize() - 1; }
    // A negative size is refused; growth fills with default values.
    void SetSize(INT_PTR size, INT_PTR = -1)
    {
        if (size < 0)
            throw std::invalid_argument("CArray::SetSize");
        this->resize(static_cast<std::size_t>(size));
    }
    void RemoveAll() { this->clear(); }
    void FreeExtra() { this->shrink_to_fit(); }

    const T& GetAt(INT_PTR i) const { return this->at(Index(i)); }
    T& GetAt(INT_PTR i) { return this->at(Index(i)); }
    T& ElementAt(INT_PTR i) { return this->at(Index(i)); }
    void SetAt(INT_PTR i, Arg value) { this->at(Index(i)) = value; }
    // Grows the array as needed.
    void SetAtGrow(INT_PTR i, Arg value)
    {
        // Indices past the end pad with default values: on a 2-element array, i = 5 resizes to 6,
        // leaving elements 2 to 4 defaulted.
        if (Index(i) >= this->size())
            this->resize(Index(i) + 1);
        (*this)[Index(i)] = value;
    }
    const T* GetData() const { return this->data(); }
    T* GetData() { return this->data(); }

    INT_PTR Add(Arg value)
    {
        this->push_back(value);
        // The index of the new element, e.g. 3 after adding to a 3-element array.
        return GetUpperBound();
    }
    INT_PTR Append(const CArray& other)
    {
        const INT_PTR start = GetSize();
        this->insert(this->end(), other.begin(), other.end());
        // The index at which the first appended element now sits.
        return start;
    }
    void Copy(const CArray& other) { Base::operator=(other); }
    void InsertAt(INT_PTR i, Arg value, INT_PTR count = 1)
    {
        // An index past the end is first padded with defaults so the insert lands exactly at i: on
        // a 2-element array, i = 4 resizes to 4 and then appends.
        if (Index(i) > this->size())
            this->resize(Index(i));
        this->insert(this->begin() + i, static_cast<std::size_t>(count), value);
    }
    void RemoveAt(INT_PTR i, INT_PTR count = 1)
    {
        // The whole range [i, i + count) must lie inside the array; otherwise nothing is erased.
        if (count < 0 || Index(i) + static_cast<std::size_t>(count) > this->size())
            throw std::out_of_range("CArray::RemoveAt");
        this->erase(this->begin() + i, this->begin() + i + count);
    }

private:
    // Only rejects negatives; upper bounds are left to vector::at or to the caller's own check.
    static std::size_t Index(INT_PTR i)
    {
        if (i < 0)
            throw std::out_of_range("CArray index");
        return static_cast<std::size_t>(i);
    }
};

class CStringArray : public CArray<CString, const CString&> {
public:
    using CArray::CArray;
    CStringArray() = default;
    CStringArray(std::initializer_list<CString> items) : CArray(items) {}
};

class CDWordArray : public CArray<DWORD, DWORD> {
public:
    using CArray::CArray;
};

class CUIntArray : public CArray<UINT, UINT> {
public:
    using CArray::CArray;
};

class CPtrArray : public CArray<void*, void*> {
public:
    using CArray::CArray;
};

class CMapPtrToPtr {
public:
    // The block-size argument is accepted and ignored.
    explicit CMapPtrToPtr(INT_PTR = 10) {}

    INT_PTR GetCount() const { return static_cast<INT_PTR>(m_map.size()); }
    INT_PTR GetSize() const { return GetCount(); }
    BOOL IsEmpty() const { return m_map.empty(); }
    // Only reserves buckets; the second argument is ignored.
    void InitHashTable(UINT size, BOOL = TRUE) { m_map.reserve(size); }
    UINT GetHashTableSize() const { return static_cast<UINT>(m_map.bucket_count()); }

    BOOL Lookup(void* key, void*& value) const
    {
        auto it = m_map.find(key);
        if (it == m_map.end())
            return FALSE;
        value = it->second;
        return TRUE;
    }
    // The non-const overload inserts a null value for a missing key, but this one returns nullptr
    // and leaves the map unchanged.
    void* operator[](void* key) const
    {
        auto it = m_map.find(key);
        return it == m_map.end() ? nullptr : it->second;
    }
    void*& operator[](void* key) { return m_map[key]; }
    void SetAt(void* key, void* value) { m_map[key] = value; }
    BOOL RemoveKey(void* key) { return m_map.erase(key) ? TRUE : FALSE; }
    void RemoveAll() { m_map.clear(); }

    // Walking: a position is the 1-based index of the next pair in the current order; any
    // change to the map makes outstanding positions meaningless.
    POSITION GetStartPosition() const { return m_map.empty() ? nullptr : Position(1); }
    void GetNextAssoc(POSITION& position, void*& key, void*& value) const
    {
        auto it = m_map.begin();
        // Each call walks from the first pair to the index, so the cost of a call grows with the
        // position. With three pairs, position 1 yields the first pair and becomes 2, and position
        // 3 yields the last pair and becomes null.
        const auto index = reinterpret_cast<std::uintptr_t>(position);
        if (index == 0 || index > m_map.size())
            throw std::out_of_range("CMapPtrToPtr position");
        std::advance(it, index - 1);
        key = it->first;
        value = it->second;
        position = index < m_map.size() ? Position(index + 1) : nullptr;
    }

private:
    static POSITION Position(std::uintptr_t index) { return reinterpret_cast<POSITION>(index); }
    std::unordered_map<void*, void*> m_map;
};
