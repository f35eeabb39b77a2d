// The interpreter's side of the byte code: the dispatch table and dictionary
// entries.
#pragma once

#include <cstdint>

#include "sdk/mem/ptr32.h"
#include "ui/player/VizoActionEncoding.h"
#include "ui/player/VizoActionInterpreter.h"

namespace vizo_code {

// Entry i of a dictionary; the undefined value past its end.
VizoValue* PoolEntry(const VizoConstantPool& pool, uint32_t i);

// The 185 handlers, null where no opcode is assigned.
const VizoActionHandler* VizoActionTable();

}  // namespace vizo_code
