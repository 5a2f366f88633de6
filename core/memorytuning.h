#pragma once

namespace tallow {

// Big databases make big working arrays: a filter, a sort or a save allocates and frees
// vectors of millions of entries at a time. By default the C library hands such blocks
// back to the system as soon as they are freed, so the next keystroke pays again for
// fresh pages that the kernel must clear. Called once at start, before any thread, this
// keeps up to a bounded amount of freed memory for reuse instead. Harmless where the
// library has no such setting.
void keepFreedMemoryForReuse();

}  // namespace tallow
