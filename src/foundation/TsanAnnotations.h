#pragma once

// Hand-overs between threads that ThreadSanitizer cannot see on its own, announced where they are
// made. Qt is used as installed, not instrumented: an event posted to another thread is ordered
// by locks and atomics inside libQt6Core, which ThreadSanitizer never observes, so everything a
// thread wrote before posting looks unordered with what the receiving thread reads. The sender
// calls release(tag) once everything the receiver will read is written (the posted object
// included), and the receiver calls acquire(tag) before it reads any of it; both name the same
// address. Outside a ThreadSanitizer build both are empty and cost nothing.

#if defined(__SANITIZE_THREAD__)
#define CORVANE_TSAN_ANNOTATIONS 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define CORVANE_TSAN_ANNOTATIONS 1
#endif
#endif

#if defined(CORVANE_TSAN_ANNOTATIONS)
#include <sanitizer/tsan_interface.h>
#endif

namespace TsanAnnotations {

#if defined(CORVANE_TSAN_ANNOTATIONS)
inline void release(const void* tag)
{
    __tsan_release(const_cast<void*>(tag));
}
inline void acquire(const void* tag)
{
    __tsan_acquire(const_cast<void*>(tag));
}
#else
inline void release(const void*) {}
inline void acquire(const void*) {}
#endif

} // namespace TsanAnnotations
