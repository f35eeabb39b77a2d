// The memory hooks the game gives the movie library: the movie pool for
// everything up to 3 MB, the default pool for larger blocks.
#pragma once

void* MovieAllocMemFunc(const char* label, int size, int alignment, int offset, int flags);
int MovieFreeMemFunc(void* block);
