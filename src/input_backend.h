// Synthesized input: the seven operations every click and macro goes
// through (InputBackend) and their implementation over the input facility.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "input/facility.h"
#include "settings.h"

namespace tivorn {

// The seven operations through which all input is synthesized. Every
// operation may fail with an exception derived from std::runtime_error;
// position() fails with input::PositionUnknown where the pointer's position
// cannot be known (see facility.h).
class InputBackend {
 public:
  virtual ~InputBackend() = default;
  virtual Point position() = 0;
  virtual void move(int x, int y) = 0;
  virtual void press(const std::string& button) = 0;
  virtual void release(const std::string& button) = 0;
  virtual void scroll(int dx, int dy) = 0;
  virtual void key_down(const std::string& key) = 0;
  virtual void key_up(const std::string& key) = 0;
};

// InputBackend over the input facility. position() may run concurrently with
// the other operations.
class SystemInputBackend : public InputBackend {
 public:
  // Uses the system's facility; fails with its message when it is unusable.
  SystemInputBackend();
  explicit SystemInputBackend(std::shared_ptr<input::Facility> facility);

  Point position() override;
  void move(int x, int y) override;
  void press(const std::string& button) override;
  void release(const std::string& button) override;
  void scroll(int dx, int dy) override;
  void key_down(const std::string& key) override;
  void key_up(const std::string& key) override;

  // Key name → the facility's key; fails with "Unbekannte Taste: '…'".
  input::Key _key(const std::string& name) const;

 private:
  input::Button button_for(const std::string& name) const;

  std::shared_ptr<input::Facility> facility_;
  std::map<std::string, input::Button> _buttons;
};

// Whether a key name would resolve, without sending input. Uses the system's
// facility when it is available.
bool key_is_valid(std::string_view name);
bool key_is_valid(std::string_view name, const input::Facility* facility);
// Why a known key name cannot be pressed on this system (the facility's
// words), or nothing.
std::optional<std::string> key_refusal(std::string_view name);
std::optional<std::string> key_refusal(std::string_view name, const input::Facility* facility);

}  // namespace tivorn
