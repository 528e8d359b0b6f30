#pragma once
// Objects (scene objects and components) are reachable through generation-checked handles: a Ref reads
// null once its object is gone, so anything held across frames (routines, tweens, delayed calls, static
// slots) can never touch freed memory.
#include <cstdint>
#include <type_traits>

namespace th {

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    std::uint32_t slot() const { return slot_; }
    std::uint32_t generation() const { return gen_; }
    // Unique for the process lifetime; also the object's id in console output.
    std::uint64_t instanceId() const { return (std::uint64_t(gen_) << 32) | slot_; }

    static Object* lookup(std::uint32_t slot, std::uint32_t gen);

private:
    std::uint32_t slot_;
    std::uint32_t gen_;
};

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* obj) {  // NOLINT: implicit on purpose, like a pointer
        if (obj) {
            slot_ = obj->slot();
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
    std::uint32_t slot_ = 0;
    std::uint32_t gen_ = 0;  // 0 = never set; live generations start at 1
};

}  // namespace th
