// The window list: CGWindowListCopyWindowInfo over the simulated windows,
// with just enough of Core Foundation's arrays, dictionaries and numbers to
// read it. Only the on-screen listing is simulated (every simulated window
// is on screen, and none is a desktop element); the dictionaries carry the
// owner's process id and the bounds, the keys the Mac files read.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "sim_world.h"

using tivorn::quartz_sim::world;

struct __CFNumber : SimObject {
  long long value = 0;
};

struct __CFDictionary : SimObject {
  std::vector<std::pair<const void*, const void*>> entries;  // values retained
  bool is_rect = false;  // made for a rectangle: rect holds it
  CGRect rect{};
  ~__CFDictionary() override {
    for (const auto& entry : entries) CFRelease(entry.second);
  }
};

struct __CFArray : SimObject {
  std::vector<const void*> values;  // retained
  ~__CFArray() override {
    for (const void* value : values) CFRelease(value);
  }
};

extern "C" {

// Only their addresses matter.
const CFStringRef kCGWindowOwnerPID = reinterpret_cast<CFStringRef>(&kCGWindowOwnerPID);
const CFStringRef kCGWindowBounds = reinterpret_cast<CFStringRef>(&kCGWindowBounds);

CFArrayRef CGWindowListCopyWindowInfo(CGWindowListOption option, CGWindowID relative_to_window) {
  if (option != (kCGWindowListOptionOnScreenOnly | kCGWindowListExcludeDesktopElements) ||
      relative_to_window != kCGNullWindowID) {
    std::fprintf(stderr, "simulated Quartz: window list option %u not simulated\n", option);
    std::abort();
  }
  auto& w = world();
  std::lock_guard lock(w.mutex);
  if (!w.window_server) return nullptr;
  auto* list = new __CFArray;
  for (const auto& window : w.windows) {
    auto* pid = new __CFNumber;
    pid->value = window.owner;
    auto* bounds = new __CFDictionary;
    bounds->is_rect = true;
    bounds->rect = window.bounds;
    auto* info = new __CFDictionary;
    info->entries = {{kCGWindowOwnerPID, pid}, {kCGWindowBounds, bounds}};
    list->values.push_back(info);
  }
  return list;
}

bool CGRectMakeWithDictionaryRepresentation(CFDictionaryRef dictionary, CGRect* rect) {
  if (!dictionary || !dictionary->is_rect) return false;
  if (rect) *rect = dictionary->rect;
  return true;
}

CFIndex CFArrayGetCount(CFArrayRef array) { return static_cast<CFIndex>(array->values.size()); }

const void* CFArrayGetValueAtIndex(CFArrayRef array, CFIndex index) {
  if (index < 0 || static_cast<std::size_t>(index) >= array->values.size()) {
    std::fprintf(stderr, "simulated Quartz: CFArrayGetValueAtIndex(%ld) beyond the array\n", index);
    std::abort();
  }
  return array->values[static_cast<std::size_t>(index)];
}

const void* CFDictionaryGetValue(CFDictionaryRef dictionary, const void* key) {
  for (const auto& entry : dictionary->entries)
    if (entry.first == key) return entry.second;
  return nullptr;
}

// Only C int is asked for; false, as Core Foundation says, when the value
// does not fit.
Boolean CFNumberGetValue(CFNumberRef number, CFNumberType type, void* value) {
  if (type != kCFNumberIntType) {
    std::fprintf(stderr, "simulated Quartz: CFNumberGetValue type %ld not simulated\n", type);
    std::abort();
  }
  const long long v = number->value;
  *static_cast<int*>(value) = static_cast<int>(v);
  return v >= INT32_MIN && v <= INT32_MAX;
}

}  // extern "C"

namespace tivorn::quartz_sim {

void set_windows(std::vector<Window> front_to_back) {
  auto& w = world();
  std::lock_guard lock(w.mutex);
  w.windows = std::move(front_to_back);
  w.window_server = true;
}

void without_window_server() {
  auto& w = world();
  std::lock_guard lock(w.mutex);
  w.window_server = false;
}

}  // namespace tivorn::quartz_sim
