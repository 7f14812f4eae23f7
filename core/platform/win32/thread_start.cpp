#include "core/platform/thread_start.h"

namespace qv::platform {

// Windows runs a ready thread on an idle processor of its own accord: nothing to move.
struct cThreadStart::sProcessors {};

cThreadStart::cThreadStart() = default;
cThreadStart::~cThreadStart() = default;
void cThreadStart::moveAway(std::thread& /*thread*/) {}
void cThreadStart::begin() {}
void cThreadStart::restore(std::thread::native_handle_type /*thread*/) {}

} // namespace qv::platform
