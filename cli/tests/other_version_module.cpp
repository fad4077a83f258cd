// A command module of another version, for the program's check of what it loads.
#include <cstdlib>

extern "C" {
__attribute__((visibility("default"))) const char* photoline_command_module_version() { return "0.0.0-other"; }
// Never reached: the program refuses the module before it calls it.
__attribute__((visibility("default"))) int photoline_command_module_main(int, char**) { std::abort(); }
}
