#pragma once
// Starting a program file in place of this process, for the restart after an
// update: the same process id, the same arguments (argv[0] included) and the
// same environment. Standard output and error are flushed first and are the only
// descriptors the new program gets. Every other thread ends with the old
// program. When the start fails, one line goes to standard
// error and the process ends with code 1, since the loop it ran is gone.
// Thread rules: any thread; does not return.

#include <filesystem>
#include <string>
#include <vector>

namespace tavro::shell {

[[noreturn]] void exec_program(const std::filesystem::path& program, const std::vector<std::string>& args);

}  // namespace tavro::shell
