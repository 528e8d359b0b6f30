#pragma once
// Objects (scene objects and components) are reachable through generation-checked handles: a Ref reads
// null once its object is gone, so anything held across frames (routines, tweens, delayed calls, static
// slots) can never touch freed memory.
//
// Each world keeps its objects in a table of its own (ObjectTable), so what one world makes never
// changes the slots and ids of another's. A handle names its table by a small process-wide index; a
// table gone (its world ended) reads as null, and generations a table has used are never given out
// again under its index, so a handle kept past its world (a static slot, the owner of button
// listeners) still reads null.
#include <cstdint>
#include <type_traits>
#include <vector>

namespace th {

class Object;

class ObjectTable {
public:
    ObjectTable();   // takes a free index of the process (at most kMaxTables open at once)
    ~ObjectTable();  // after its objects; its index may then serve another world
    ObjectTable(const ObjectTable&) = delete;
    ObjectTable& operator=(const ObjectTable&) = delete;

    static constexpr int kIndexBits = 8;
    static constexpr std::uint32_t kMaxTables = 1u << kIndexBits;
    static constexpr std::uint32_t kMaxSlots = 1u << (32 - kIndexBits);

private:
    friend class Object;
    struct Slot {
        Object* obj = nullptr;
        std::uint32_t gen = 0;
    };
    std::uint32_t index_;
    std::uint32_t firstGen_;  // above every generation earlier tables of this index gave out
    std::uint32_t lastGen_;
    std::vector<Slot> slots_;
    std::vector<std::uint32_t> free_;
};

class Object {
public:
    Object() = default;
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // Index in its world's table (dense from 0), for per-world arrays by object.
    std::uint32_t slot() const { return slot_; }
    std::uint32_t generation() const { return gen_; }
    // What a handle stores: the table's index and the slot. 0 with generation 0 until the object is in
    // a world (a component not yet added to a node).
    std::uint32_t handleSlot() const { return gen_ ? (table_ << (32 - ObjectTable::kIndexBits)) | slot_ : 0; }
    // Unique for the process lifetime; also the object's id in console output.
    std::uint64_t instanceId() const { return (std::uint64_t(gen_) << 32) | handleSlot(); }

    static Object* lookup(std::uint32_t handle, std::uint32_t gen);

private:
    friend class Node;
    friend class World;
    // Takes a slot in the table of the world the object joins; once only.
    void enlist(ObjectTable& table);

    std::uint32_t slot_ = 0;
    std::uint32_t gen_ = 0;  // 0: in no table
    std::uint32_t table_ = 0;
};

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* obj) {  // NOLINT: implicit on purpose, like a pointer
        if (obj) {
            slot_ = obj->handleSlot();
            gen_ = obj->generation();
        }
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : Ref(static_cast<T*>(other.get())) {}

    T* get() const { return gen_ ? static_cast<T*>(Object::lookup(slot_, gen_)) : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }
    void reset() { slot_ = gen_ = 0; }

private:
    std::uint32_t slot_ = 0;  // the object's handleSlot()
    std::uint32_t gen_ = 0;   // 0 = never set; live generations start at 1
};

}  // namespace th
