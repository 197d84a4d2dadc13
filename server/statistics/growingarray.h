#pragma once

#include <QtGlobal>

#include <cstdlib>
#include <new>
#include <type_traits>
#include <utility>

// An array of plain values that a list's load lengthens row by row: it grows by an eighth (doubling
// would leave a year's rows with up to as much memory unused as used) and through realloc, which
// moves a large block's pages instead of copying its bytes, so that growing often stays cheap.
template <typename Item>
class GrowingArray final
{
    static_assert(std::is_trivially_copyable_v<Item>, "kept as raw memory");

public:
    GrowingArray() = default;

    ~GrowingArray()
    {
        std::free(m_items);
    }

    GrowingArray(const GrowingArray &) = delete;
    GrowingArray &operator=(const GrowingArray &) = delete;

    GrowingArray(GrowingArray &&Other) noexcept
        : m_items(std::exchange(Other.m_items, nullptr))
        , m_size(std::exchange(Other.m_size, 0))
        , m_capacity(std::exchange(Other.m_capacity, 0))
    {
    }

    GrowingArray &operator=(GrowingArray &&Other) noexcept
    {
        if (this != &Other) {
            std::free(m_items);
            m_items = std::exchange(Other.m_items, nullptr);
            m_size = std::exchange(Other.m_size, 0);
            m_capacity = std::exchange(Other.m_capacity, 0);
        }
        return *this;
    }

    // Room for Needed items, grown by at least an eighth.
    void ReserveFor(size_t Needed)
    {
        constexpr size_t GrowthDivisor = 8;
        if (Needed <= m_capacity) {
            return;
        }
        const size_t capacity = qMax(Needed, m_capacity + m_capacity / GrowthDivisor);
        void *grown = std::realloc(m_items, capacity * sizeof(Item));
        if (grown == nullptr) {
            throw std::bad_alloc();
        }
        m_items = static_cast<Item *>(grown);
        m_capacity = capacity;
    }

    void push_back(Item Value)
    {
        ReserveFor(m_size + 1);
        m_items[m_size++] = Value;
    }

    // No items, and their memory given back.
    void Release()
    {
        std::free(std::exchange(m_items, nullptr));
        m_size = 0;
        m_capacity = 0;
    }

    size_t size() const
    {
        return m_size;
    }

    bool empty() const
    {
        return m_size == 0;
    }

    Item &operator[](size_t Index)
    {
        return m_items[Index];
    }

    const Item &operator[](size_t Index) const
    {
        return m_items[Index];
    }

    Item *begin()
    {
        return m_items;
    }

    Item *end()
    {
        return m_items + m_size;
    }

    const Item *begin() const
    {
        return m_items;
    }

    const Item *end() const
    {
        return m_items + m_size;
    }

private:
    Item *m_items = nullptr;
    size_t m_size = 0;
    size_t m_capacity = 0;
};
