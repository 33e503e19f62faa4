#pragma once

#include <cstdint>

namespace vidmora {

// Milliseconds of a steady clock, wrapping at 2^32 like the recorder's tick counts expect.
std::uint32_t timeGetTime();

} // namespace vidmora
