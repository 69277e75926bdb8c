#include "scripted_keyboard.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <sstream>

namespace tivorn::test {

namespace {
std::atomic<int> listeners_running{0};
}

std::vector<ScriptedKey> parse_key_script(std::string_view script) {
  std::vector<ScriptedKey> keys;
  std::istringstream words{std::string(script)};
  std::string word;
  while (words >> word) {
    if (word.size() < 2 || (word[0] != '+' && word[0] != '-')) continue;
    const std::string name = word.substr(1);
    KeyEvent key;
    if (name.size() == 1) {
      key.char_ = name;
      key.vk = static_cast<unsigned char>(name[0]);
    } else {
      key.name = name;
    }
    keys.push_back({word[0] == '+', key});
  }
  return keys;
}

class ScriptedKeyboard::Listener : public input::Listener {
 public:
  Listener(std::vector<ScriptedKey> keys, input::KeyboardHandlers handlers)
      : keys_(std::move(keys)), handlers_(std::move(handlers)) {}

  void start() override {}
  void run() override {
    ++listeners_running;
    for (const auto& k : keys_) {
      if (stopped()) break;
      (k.press ? handlers_.press : handlers_.release)(k.key);
    }
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return stop_; });
    --listeners_running;
  }
  void stop() override {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
  }

 private:
  bool stopped() {
    std::lock_guard lock(mutex_);
    return stop_;
  }

  std::vector<ScriptedKey> keys_;
  input::KeyboardHandlers handlers_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool stop_ = false;
};

std::unique_ptr<input::Listener> ScriptedKeyboard::keyboard_listener(
    input::KeyboardHandlers handlers) {
  return std::make_unique<Listener>(keys_, std::move(handlers));
}

int ScriptedKeyboard::running() const { return listeners_running.load(); }

}  // namespace tivorn::test
