#pragma once

#include <cstdlib>
#include <memory>

// A pointer that must be present: an absent one is a programming error and stops the program
// (in every build type, unlike assert).
template <typename T>
std::shared_ptr<T> required(std::shared_ptr<T> pointer)
{
    if (!pointer)
        std::abort();
    return pointer;
}
