#include "json.h"

#include <algorithm>

namespace tivorn::json {

const Value* Value::find(std::string_view key) const {
  if (!is_object()) return nullptr;
  const Object& members = as_object();
  // Later members override earlier ones of the same name, as in the files
  // written by hand where a key may have been repeated.
  auto last = std::find_if(members.rbegin(), members.rend(),
                           [&](const Member& m) { return m.first == key; });
  return last == members.rend() ? nullptr : &last->second;
}

Value& Value::add(std::string key, Value value) {
  // A fresh value starts out as null; letting it become an object here keeps
  // the building code short.
  if (is_null()) v_ = Object{};
  Object& members = as_object();
  members.emplace_back(std::move(key), std::move(value));
  return members.back().second;
}

bool operator==(const Value& a, const Value& b) { return a.v_ == b.v_; }

}  // namespace tivorn::json
