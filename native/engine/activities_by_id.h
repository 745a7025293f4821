// An activity made of many items of one kind, each known to scripts by an id
// from the session's sequence: child processes, channels. An item keeps the
// loop alive while it is busy, and is dropped once finished.
#pragma once

#include <quickjs.h>

#include <cstdint>
#include <map>
#include <memory>

#include "engine/activity.h"
#include "engine/session_record.h"

namespace qv {

// Item has `bool busy() const` and `bool finished`; Derived is the concrete
// activity (one per kind in the session's record).
template <class Derived, class Item>
class ActivitiesById : public Activity {
 public:
  bool busy() const override {
    for (const auto& [id, item] : items) {
      if (item->busy()) return true;
    }
    return false;
  }
  void shutdown() override { items.clear(); }

  static Derived& of(JSContext* ctx) {
    SessionRecord& record = SessionRecord::of(ctx);
    if (auto* found = record.find<Derived>()) return *found;
    return record.add(std::make_unique<Derived>());
  }

  // The item of id, or null once it finished; finished items are dropped.
  Item* find(JSContext* ctx, JSValueConst idValue) {
    int64_t id = 0;
    if (JS_ToInt64(ctx, &id, idValue)) return nullptr;
    std::erase_if(items, [](const auto& entry) { return entry.second->finished; });
    auto it = items.find(id);
    return it == items.end() ? nullptr : it->second.get();
  }

  std::map<int64_t, std::unique_ptr<Item>> items;
};

}  // namespace qv
