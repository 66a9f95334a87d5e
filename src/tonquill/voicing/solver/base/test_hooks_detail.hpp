// Scopes through which tests shrink the solver's limits on the calling thread, so that they reach
// the behaviour past a limit without spending its time (the step limit's is with the step limit,
// enumerate/step_limit_detail.hpp). Tonquill's own sources and tests only; not installed.
#pragma once

#include <cstddef>

namespace tonquill::detail {

// While alive, solves on this thread work rows out on demand from lists of `size` candidates on
// (0: always), so tests can check that way on small lists too. Defined with the solver (voicer_port.cpp).
class LazyListSizeScope {
public:
    explicit LazyListSizeScope(std::size_t size);
    ~LazyListSizeScope();
    LazyListSizeScope(LazyListSizeScope const&) = delete;
    LazyListSizeScope& operator=(LazyListSizeScope const&) = delete;

private:
    std::size_t m_previous;
};

}  // namespace tonquill::detail
