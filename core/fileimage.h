#pragma once

#include "core/payload.h"

#include <memory>
#include <string>

namespace tallow {

// Reads a whole file into one immutable buffer (large ones backed by huge pages where
// the system offers them). Null when the file cannot be opened or is a directory; a read
// that stops early keeps the bytes read so far.
std::shared_ptr<const SharedBuffer> readFileImage(const std::string& path);

// Asks for transparent huge pages over the whole 2 MiB pages inside [p, p + bytes): a large
// array that will be filled at once then costs a few faults instead of one per 4 KiB.
void adviseHugePages(void* p, std::size_t bytes);

}  // namespace tallow
