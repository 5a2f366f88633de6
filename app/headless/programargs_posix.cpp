// Program arguments on POSIX systems: the bytes as received.
#include "app/headless/programargs.h"

namespace tallow {

ProgramArguments::ProgramArguments(int argc, char** argv) : argc_(argc), argv_(argv, argv + argc) {
    argv_.push_back(nullptr);
}

ProgramArguments::~ProgramArguments() = default;

}  // namespace tallow
