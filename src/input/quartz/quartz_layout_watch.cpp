#include "input/quartz/quartz_layout_watch.h"

#include <pthread.h>

#include <mutex>

#include "apple_quartz.h"
#include "input/quartz/quartz_events.h"

namespace tivorn::input::quartz {

namespace {

std::mutex copy_mutex;
std::shared_ptr<const LayoutCopy> latest;  // guarded by copy_mutex

// Main thread only.
std::shared_ptr<const LayoutCopy> take_copy() {
  auto copy = std::make_shared<LayoutCopy>();
  copy->keyboard_type = LMGetKbdType();
  const Owned<TISInputSourceRef> source(TISCopyCurrentKeyboardLayoutInputSource());
  if (source) {
    // Owned by the source ("Get" rule): copied before the source goes.
    auto data = static_cast<CFDataRef>(TISGetInputSourceProperty(source.get(), kTISPropertyUnicodeKeyLayoutData));
    if (data) {
      const uint8_t* bytes = CFDataGetBytePtr(data);
      copy->key_data.assign(bytes, bytes + CFDataGetLength(data));
    }
  }
  std::lock_guard lock(copy_mutex);
  latest = copy;
  return copy;
}

void selected_source_changed(CFNotificationCenterRef, void*, CFNotificationName, const void*, CFDictionaryRef) {
  take_copy();
}

}  // namespace

void watch_keyboard_layout() {
  if (!pthread_main_np()) return;
  static const bool observing = [] {
    CFNotificationCenterAddObserver(CFNotificationCenterGetDistributedCenter(), nullptr, selected_source_changed,
                                    kTISNotifySelectedKeyboardInputSourceChanged, nullptr,
                                    CFNotificationSuspensionBehaviorDeliverImmediately);
    return true;
  }();
  (void)observing;
  take_copy();
}

std::shared_ptr<const LayoutCopy> current_layout() {
  if (pthread_main_np()) return take_copy();
  std::lock_guard lock(copy_mutex);
  return latest;
}

}  // namespace tivorn::input::quartz
