#pragma once
// The program's arguments as bytes in the form file names take inside the program: as
// received on POSIX systems, UTF-8 from the wide command line on Windows (the start-up code's
// own vector there is in the ANSI code page, where most names cannot be written). One
// implementation per system: programargs_posix.cpp, programargs_win.cpp.

#include <vector>

namespace tallow {

class ProgramArguments {
public:
    // Takes the arguments main() received; on Windows they are read afresh from the command line.
    ProgramArguments(int argc, char** argv);
    ~ProgramArguments();
    ProgramArguments(const ProgramArguments&) = delete;
    ProgramArguments& operator=(const ProgramArguments&) = delete;

    // False when the command line could not be split (the program then ends with -1).
    bool ok() const { return ok_; }
    int& argc() { return argc_; }
    char** argv() { return argv_.data(); }

private:
    bool ok_ = true;
    int argc_ = 0;
    std::vector<char*> argv_;  // null-terminated
    std::vector<char*> owned_;
};

}  // namespace tallow
