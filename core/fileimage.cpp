#include "core/fileimage.h"

// The readers themselves are per system (fileimage_posix.cpp, fileimage_win.cpp).

namespace tallow {

std::shared_ptr<const SharedBuffer> readFileImage(const std::string& path, ReadFailure* failure, std::string* error,
                                                  std::uint64_t limit) {
    return readFileImageFollowing(path, nullptr, failure, error, limit);
}

}  // namespace tallow
