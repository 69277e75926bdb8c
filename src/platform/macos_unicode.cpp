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

template <typename Function>
Function find(void* library, const char* name) {
  return reinterpret_cast<Function>(dlsym(library, name));
}

std::unique_ptr<Mappings> load_icu() {
  void* library = dlopen(ICU_CORE, RTLD_LAZY | RTLD_LOCAL);
  if (!library) return nullptr;
  IcuFunctions f;
  f.to_upper = find<IcuFunctions::Map>(library, "u_strToUpper");
  f.to_lower = find<IcuFunctions::Map>(library, "u_strToLower");
  f.to_title = find<IcuFunctions::Title>(library, "u_strToTitle");
  f.char_type = find<IcuFunctions::CharType>(library, "u_charType");
  // Optional: a fixed table stands in (icu_mappings).
  f.is_white_space = find<IcuFunctions::Property>(library, "u_isUWhiteSpace");
  if (!f.to_upper || !f.to_lower || !f.to_title || !f.char_type) {
    dlclose(library);
    return nullptr;
  }
  // The library stays loaded for the life of the program.
  return icu_mappings(f);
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
