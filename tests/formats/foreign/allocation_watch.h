// Vistrel - picture viewer and organiser.
// The largest single request to operator new while some work runs: the C++ libraries the readers
// use (libheif among them) allocate their pixel planes through it, so a test can see an
// allocation that would succeed on a large machine and still be far too big.
#pragma once

#include <cstddef>
#include <functional>

namespace vistrel::test {

std::size_t LargestAllocationDuring(const std::function<void()>& work);

}  // namespace vistrel::test
