#pragma once
// Object: the base of everything that lives in the object table (game objects,
// components, assets). Every object has a name, a creation serial and a slot in
// the process-wide object table; a Ref<T> to it reads absent once it is freed.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vexa/platform/scene/type_info.h"

namespace platform {

// A slot index plus the generation of that slot; index 0 is "no object".
struct ObjectId {
  std::uint32_t index = 0;
  std::uint32_t generation = 0;
  friend bool operator==(const ObjectId&, const ObjectId&) = default;
};

// The table every Ref resolves through. Main thread only. Slots are reused; a
// freed slot's generation is bumped so old Refs to it read absent forever.
class ObjectTable {
 public:
  // Inline: every Ref read goes through it, so it must not cost a call.
  static ObjectTable& Get() {
    static ObjectTable table;
    return table;
  }

  ObjectId Add(Object* object);
  // Reserves a slot for an object that a copy will construct later.
  ObjectId Reserve();
  void Bind(ObjectId id, Object* object);
  // Frees the slot: Refs to it read absent from now on.
  void Remove(ObjectId id);
  Object* Find(ObjectId id) const {
    if (id.index == 0 || id.index >= slots_.size()) return nullptr;
    const Slot& s = slots_[id.index];
    return s.generation == id.generation ? s.object : nullptr;
  }
  std::size_t LiveCount() const { return live_; }
  // Asks the memory for the slot a lookup of `id` reads (a prefetch hook's
  // use, ahead of the lookup); reads nothing but the table's size.
  void Prefetch(ObjectId id) const noexcept {
    if (id.index < slots_.size()) __builtin_prefetch(&slots_[id.index]);
  }

 private:
  ObjectTable();
  struct Slot {
    Object* object = nullptr;
    std::uint32_t generation = 1;
  };
  std::vector<Slot> slots_;
  std::vector<std::uint32_t> free_;
  std::size_t live_ = 0;
};

// While a tree is being copied, maps the ids of the originals to the ids
// reserved for their copies; Object and Ref copy constructors consult it.
class CloneMap {
 public:
  void Add(ObjectId original, ObjectId copy) { pairs_.push_back({original, copy}); }
  // The copy's id for an original inside the copied tree, or the id unchanged.
  ObjectId Map(ObjectId original) const;

  // Inline: every Ref copy asks it.
  static const CloneMap* Current() { return current_; }

  // Makes this map current for the lifetime of the scope.
  class Scope {
   public:
    explicit Scope(const CloneMap& map);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    const CloneMap* previous_;
  };

 private:
  struct Pair {
    ObjectId original;
    ObjectId copy;
  };
  std::vector<Pair> pairs_;  // sorted by original index before use
  static constinit inline thread_local const CloneMap* current_ = nullptr;
  friend class Scope;
  void Sort();
  mutable bool sorted_ = false;
};

class Object {
 public:
  Object();
  explicit Object(std::string name);
  // A copy gets its own slot (the reserved one while a tree is copied) and the
  // source's name.
  Object(const Object& other);
  Object& operator=(const Object& other);
  virtual ~Object();

  static const TypeInfo& StaticType();
  virtual const TypeInfo& GetType() const { return StaticType(); }
  virtual std::unique_ptr<Object> CloneObject() const { return nullptr; }

  virtual const std::string& name() const { return name_; }
  virtual void SetName(std::string name) { name_ = std::move(name); }

  ObjectId objectId() const { return id_; }
  // Creation serial: strictly increasing in creation order, never reused.
  std::uint64_t GetInstanceID() const { return serial_; }

  // True once Destroy was requested; the object still reads present until the
  // end of the frame.
  bool IsDestroyRequested() const { return destroyState_ != 0; }
  // True while the object's destruction runs its hooks or frees it.
  bool IsBeingFreed() const { return destroyState_ == 2; }

  // The object's text form: its name (components add their type).
  virtual std::string ToString() const { return name_; }

 private:
  friend class Runtime;
  friend class GameObject;
  std::string name_;
  ObjectId id_;
  std::uint64_t serial_ = 0;
  std::uint8_t destroyState_ = 0;  // 0 alive, 1 Destroy requested, 2 being freed
};

}  // namespace platform
