// macOS: ICU from the system's libicucore, which exports ICU's C functions
// under their plain names; Apple ships no ICU headers, so it is looked up
// at run time and the program carries no ICU of its own. The library sits
// in the system's shared cache, where dlopen finds it by this path even
// though no such file exists on disk.
#include <dlfcn.h>

#include <memory>

#include "unicode_backend.h"

namespace tivorn::unicode::detail {

namespace {

constexpr const char* ICU_CORE = "/usr/lib/libicucore.A.dylib";

std::unique_ptr<Mappings> load_icu() {
  void* library = dlopen(ICU_CORE, RTLD_LAZY | RTLD_LOCAL);
  if (!library) return nullptr;
  auto mappings = icu_mappings_by_name([library](const char* name) { return dlsym(library, name); });
  // Found, the library stays loaded for the life of the program.
  if (!mappings) dlclose(library);
  return mappings;
}

}  // namespace

const Mappings* icu() {
  static const std::unique_ptr<Mappings> mappings = load_icu();
  return mappings.get();
}

// libicucore is part of every macOS the program runs on; nothing else is
// offered.
const Mappings* system() { return nullptr; }

}  // namespace tivorn::unicode::detail
