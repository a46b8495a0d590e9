/*
 * Gives each object a table slot and a serial on construction and frees the slot on destruction.
 * For a tree copy, slots are reserved first and paired with the originals in a CloneMap, and a
 * Scope makes that map current; the copy constructor then binds each copy to its reserved slot. An
 * id can thus be remapped to a copy that is not yet constructed.
 */
#include "vexa/platform/scene/object.h"

#include <algorithm>
#include <cassert>

namespace platform {

namespace {
std::uint64_t g_nextSerial = 1;
}  // namespace

ObjectTable::ObjectTable() {
  slots_.reserve(4096);
  slots_.push_back({});  // index 0 stays empty: "no object"
}

// A reserved slot already counts as live but resolves to null until Bind.
ObjectId ObjectTable::Reserve() {
  std::uint32_t index;
  if (!free_.empty()) {
    index = free_.back();
    free_.pop_back();
  } else {
    index = static_cast<std::uint32_t>(slots_.size());
    slots_.push_back({});
  }
  ++live_;
  return {index, slots_[index].generation};
}

ObjectId ObjectTable::Add(Object* object) {
  ObjectId id = Reserve();
  slots_[id.index].object = object;
  return id;
}

void ObjectTable::Bind(ObjectId id, Object* object) {
  assert(id.index < slots_.size() && slots_[id.index].generation == id.generation);
  slots_[id.index].object = object;
}

void ObjectTable::Remove(ObjectId id) {
  if (id.index == 0 || id.index >= slots_.size()) return;
  Slot& s = slots_[id.index];
  // A stale id must not free the slot's new occupant.
  if (s.generation != id.generation) return;
  s.object = nullptr;
  ++s.generation;
  // On wraparound, skip 0, the generation a default ObjectId carries.
  if (s.generation == 0) s.generation = 1;
  free_.push_back(id.index);
  --live_;
}

void CloneMap::Sort() {
  std::sort(pairs_.begin(), pairs_.end(),
            [](const Pair& a, const Pair& b) { return a.original.index < b.original.index; });
  sorted_ = true;
}

ObjectId CloneMap::Map(ObjectId original) const {
  assert(sorted_);
  auto it = std::lower_bound(pairs_.begin(), pairs_.end(), original.index,
                             [](const Pair& p, std::uint32_t index) { return p.original.index < index; });
  if (it != pairs_.end() && it->original == original) return it->copy;
  return original;
}

CloneMap::Scope::Scope(const CloneMap& map) : previous_(current_) {
  // Map's binary search needs sorted pairs, so add every pair before opening a Scope.
  const_cast<CloneMap&>(map).Sort();
  current_ = &map;
}

CloneMap::Scope::~Scope() { current_ = previous_; }

const TypeInfo& Object::StaticType() {
  static const TypeInfo info{"platform.Object", "Object", 0, nullptr};
  return info;
}

Object::Object() : id_(ObjectTable::Get().Add(this)), serial_(g_nextSerial++) {}

Object::Object(std::string name) : Object() { name_ = std::move(name); }

// An original outside the map comes back unchanged, which selects a fresh slot. The destroy state
// is not copied, so a copy of an object awaiting destruction starts alive.
Object::Object(const Object& other) : name_(other.name_), serial_(g_nextSerial++) {
  const CloneMap* map = CloneMap::Current();
  ObjectId reserved = map != nullptr ? map->Map(other.id_) : other.id_;
  if (map != nullptr && !(reserved == other.id_)) {
    id_ = reserved;
    ObjectTable::Get().Bind(id_, this);
  } else {
    id_ = ObjectTable::Get().Add(this);
  }
}

Object& Object::operator=(const Object& other) {
  name_ = other.name_;  // identity (slot, serial) stays
  return *this;
}

Object::~Object() { ObjectTable::Get().Remove(id_); }

}  // namespace platform
