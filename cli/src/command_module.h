#pragma once
// The two entry points of the command module (libphotoline-commands.so), the
// only names it exports. The photoline program finds the module beside itself
// or in <libdir>/photoline, checks that it is of its own version and hands it
// the whole command line.
extern "C" {
// The version the module was built as (PHOTOLINE_VERSION).
__attribute__((visibility("default"))) const char* photoline_command_module_version();
// main() of every command: argv[0] is the program, argv[1] the command.
__attribute__((visibility("default"))) int photoline_command_module_main(int argc, char** argv);
}

namespace photoline::cli {
// The module's file name, and the names the program looks up in it.
constexpr const char* kCommandModuleFile = "libphotoline-commands.so";
constexpr const char* kCommandModuleVersionName = "photoline_command_module_version";
constexpr const char* kCommandModuleMainName = "photoline_command_module_main";
}  // namespace photoline::cli
