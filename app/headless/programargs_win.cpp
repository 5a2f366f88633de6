// Program arguments on Windows: the wide command line split as the system splits it, each
// argument converted to UTF-8.
#include "app/headless/programargs.h"

#include "core/winpath.h"

#include <shellapi.h>

#include <cstring>
#include <string>

namespace tallow {

ProgramArguments::ProgramArguments(int, char**) {
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) {
        ok_ = false;
        argv_.push_back(nullptr);
        return;
    }
    for (int i = 0; i < count; ++i) {
        const std::string utf8 = utf8FromWide(wide[i]);
        char* copy = new char[utf8.size() + 1];
        std::memcpy(copy, utf8.c_str(), utf8.size() + 1);
        owned_.push_back(copy);
        argv_.push_back(copy);
    }
    argv_.push_back(nullptr);
    argc_ = count;
    LocalFree(wide);
}

ProgramArguments::~ProgramArguments() {
    for (char* arg : owned_) delete[] arg;
}

}  // namespace tallow
