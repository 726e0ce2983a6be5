#pragma once

#include <utility>
#include <variant>

// A value or the reason there is none. C++20 has no std::expected; this is the small part of
// it the lookups need. Accessing the wrong alternative is a programming error (std::get throws
// std::bad_variant_access, which nothing catches, so it stops the program).
template <typename T, typename E>
class Expected {
public:
    Expected(T value) : m_data(std::in_place_index<0>, std::move(value)) {}
    static Expected failure(E error) { return Expected(std::in_place_index<1>, std::move(error)); }

    bool hasValue() const { return m_data.index() == 0; }
    explicit operator bool() const { return hasValue(); }

    T& value() & { return std::get<0>(m_data); }
    const T& value() const& { return std::get<0>(m_data); }
    T&& value() && { return std::get<0>(std::move(m_data)); }
    const E& error() const { return std::get<1>(m_data); }

private:
    template <std::size_t I, typename V>
    Expected(std::in_place_index_t<I> tag, V&& v) : m_data(tag, std::forward<V>(v)) {}

    std::variant<T, E> m_data;
};
