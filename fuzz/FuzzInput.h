#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

// Takes typed values off the front of a fuzz input; once it runs dry every value is 0, so a
// short input is still a complete run.
class FuzzInput {
public:
    FuzzInput(const uint8_t* data, std::size_t size) : m_bytes(data, size) {}

    template <typename T>
    T take()
    {
        T value{};
        const std::size_t n = sizeof(T) < m_bytes.size() ? sizeof(T) : m_bytes.size();
        std::memcpy(&value, m_bytes.data(), n);
        m_bytes = m_bytes.subspan(n);
        return value;
    }
    bool empty() const { return m_bytes.empty(); }

private:
    std::span<const uint8_t> m_bytes;
};
