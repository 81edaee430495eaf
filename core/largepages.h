#pragma once
// Large pages for the lists a huge file fills: a million phrases fill tens of megabytes, which
// the kernel otherwise hands over four kilobytes a fault.
#include <QtGlobal>
#include <cstddef>
#include <vector>

#if defined(Q_OS_LINUX)
#include <sys/mman.h>
#endif

/// Asks the kernel to back the whole 2 MB pages inside [data, data + bytes) with large pages.
/// Only a hint: memory not yet touched stays unused, and nothing changes where it is ignored.
inline void AdviseLargePages(void* data, std::size_t bytes)
{
#if defined(Q_OS_LINUX) && defined(MADV_HUGEPAGE)
    constexpr quintptr Large = 2 << 20;
    if (bytes < Large)
        return;
    const quintptr begin = (quintptr(data) + Large - 1) & ~(Large - 1);
    const quintptr end = (quintptr(data) + quintptr(bytes)) & ~(Large - 1);
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    Q_UNUSED(data);
    Q_UNUSED(bytes);
#endif
}

/// Reserves room for count elements and asks for large pages for it.
template <class T> void ReserveLarge(std::vector<T>& v, std::size_t count)
{
    v.reserve(count);
    AdviseLargePages(v.data(), v.capacity() * sizeof(T));
}
