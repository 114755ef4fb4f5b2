#pragma once

#include "analysis/form/BlockScan.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// A block whose FillRun is `run` (2 to 417): the bytes after position 417 - run up to 415 are
// filler, 0x00 and 0xFF in turn, and the byte at 417 - run is not. The bytes that take no part
// are set to catch a scan that looks at them: byte 0 is filler (a run of 417 must not grow past
// it) and byte 416 is not (a run must not stop there).
mpeg::Block blockWithFillRun(int run);

// Full blocks with the given FillRun each, then `tail` more bytes of filler.
std::vector<std::uint8_t> blocksFile(const std::vector<int>& runs, std::size_t tail = 0);
