#pragma once
// Reflection of component fields and methods by their scene names. One description per component type
// serves loading scene files, copying on instantiate, the automation console and calls by name.
//
//   class Door : public th::Component {
//       TH_COMPONENT(Door, th::Component)
//   public:
//       bool CloseFlag = false;
//       void CloseDoor();
//   };
//   TH_DEFINE_TYPE(Door) { t.field("CloseFlag", &Door::CloseFlag); t.method("CloseDoor", &Door::CloseDoor); }
//
// Types are registered explicitly (th::registerType<Door>()) by their module's register function, so a
// static library never drops a type.
//
// The description also records which of update, fixedUpdate and lateUpdate the type overrides, and the
// world calls only those: a subclass that overrides one of them needs a TH_COMPONENT of its own (a
// class without one is dispatched like a plain Component, every hook called).
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <variant>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"

namespace th {

class Node;
class Component;
struct TypeInfo;
using Json = nlohmann::json;

// The argument of a call by name: none, an object, an int, a float, a string or a bool.
using CallArg = std::variant<std::monostate, Ref<Node>, int, float, std::string, bool>;
enum class ArgKind { None, Object, Int, Float, String, Bool };
const char* argKindName(ArgKind k);

// Thrown by field readers; the scene loader adds file and object path.
struct FieldError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// What a field reader needs from the loader: references are resolved after every object exists.
class ReadContext {
public:
    virtual ~ReadContext() = default;
    // Calls `set` with the object the reference names, once all objects of the file exist; a dangling
    // reference is reported by the loader as an error of this field.
    virtual void resolveLater(const Json& ref, std::function<void(Node*)> set) = 0;
};

// Originals to copies, for re-pointing references inside an instantiated tree.
using RemapMap = std::unordered_map<const Object*, Object*>;

std::string formatFloat(float v);  // shortest form that reads back exactly
std::string quoteString(std::string_view s);
std::string nodePathOrNull(const Node* n);
Component* findComponentOfType(Node* n, const TypeInfo& t);  // first on n whose type is t or derives from it
const TypeInfo& componentBaseType();

// Codec of one field type. Specialised below for the built-in kinds; resources specialise it next to
// their type (see ResourceRef).
template <class T, class Enable = void>
struct FieldCodec;

struct FieldInfo {
    std::string name;
    bool isStatic = false;
    std::function<void(void* obj, const Json&, ReadContext&)> read;
    std::function<std::string(const void* obj)> format;
    std::function<void(void* dst, const void* src)> copy;   // no-op for statics
    std::function<void(void* obj, const RemapMap&)> remap;  // re-point references into a copy
};

struct MethodInfo {
    std::string name;
    ArgKind arg = ArgKind::None;
    std::function<void(Component&, const CallArg&)> call;  // arg already checked against `arg`
};

// The per-frame hooks a component type has its own code for; the world calls only those.
enum FrameHook : std::uint8_t { kUpdate = 1, kFixedUpdate = 2, kLateUpdate = 4, kAllFrameHooks = 7 };

struct TypeInfo {
    std::string name;
    const TypeInfo* base = nullptr;
    std::uint8_t frameHooks = kAllFrameHooks;            // FrameHook bits
    std::function<std::unique_ptr<Component>()> create;  // null for abstract types
    std::vector<FieldInfo> fields;                       // own fields, not the base's
    std::vector<MethodInfo> methods;

    const FieldInfo* findField(std::string_view n) const;
    const MethodInfo* findMethod(std::string_view n) const;
    bool isA(const TypeInfo& other) const;
    void forEachField(const std::function<void(const FieldInfo&)>& fn) const;  // base fields first
};

class TypeRegistry {
public:
    static void add(const TypeInfo& t);
    static const TypeInfo* find(std::string_view name);
    static std::vector<const TypeInfo*> all();
};

// Converts a CallArg for a parameter of type P; false when the kinds do not fit.
template <class P>
bool convertArg(const CallArg& a, std::decay_t<P>& out);
template <class P>
constexpr ArgKind argKindOf();

void startRoutineFor(Component& c, Routine r);  // defined with Component

template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}

    template <class C, class F>
    TypeBuilder& field(const char* name, F C::*member) {
        static_assert(std::is_base_of_v<C, T>);
        FieldInfo f;
        f.name = name;
        f.read = [member](void* o, const Json& j, ReadContext& ctx) {
            FieldCodec<F>::read(static_cast<T*>(o)->*member, j, ctx);
        };
        f.format = [member](const void* o) {
            return FieldCodec<F>::format(static_cast<const T*>(o)->*member);
        };
        f.copy = [member](void* d, const void* s) {
            static_cast<T*>(d)->*member = static_cast<const T*>(s)->*member;
        };
        f.remap = [member](void* o, const RemapMap& m) {
            FieldCodec<F>::remap(static_cast<T*>(o)->*member, m);
        };
        info_.fields.push_back(std::move(f));
        return *this;
    }

    template <class F>
    TypeBuilder& staticField(const char* name, F* ptr) {
        FieldInfo f;
        f.name = name;
        f.isStatic = true;
        f.read = [ptr](void*, const Json& j, ReadContext& ctx) { FieldCodec<F>::read(*ptr, j, ctx); };
        f.format = [ptr](const void*) { return FieldCodec<F>::format(*ptr); };
        f.copy = [](void*, const void*) {};
        f.remap = [](void*, const RemapMap&) {};
        info_.fields.push_back(std::move(f));
        return *this;
    }

    template <class C, class R, class... A>
    TypeBuilder& method(const char* name, R (C::*fn)(A...)) {
        static_assert(std::is_base_of_v<C, T>);
        static_assert(sizeof...(A) <= 1, "methods called by name take at most one argument");
        MethodInfo m;
        m.name = name;
        if constexpr (sizeof...(A) == 0) {
            m.arg = ArgKind::None;
            m.call = [fn](Component& c, const CallArg&) {
                if constexpr (std::is_same_v<R, void>)
                    (static_cast<T&>(c).*fn)();
                else
                    finish(c, (static_cast<T&>(c).*fn)());
            };
        } else {
            using P = std::tuple_element_t<0, std::tuple<A...>>;
            m.arg = argKindOf<P>();
            m.call = [fn](Component& c, const CallArg& a) {
                std::decay_t<P> v{};
                convertArg<P>(a, v);
                if constexpr (std::is_same_v<R, void>)
                    (static_cast<T&>(c).*fn)(v);
                else
                    finish(c, (static_cast<T&>(c).*fn)(v));
            };
        }
        info_.methods.push_back(std::move(m));
        return *this;
    }

private:
    template <class V>
    static void finish(Component& c, V&& v) {
        if constexpr (std::is_same_v<std::decay_t<V>, Routine>) startRoutineFor(c, std::move(v));
    }
    TypeInfo& info_;
};

// Plain structs nested in components describe their fields the same way:
//   struct Bob { float amount = 0; static void describe(th::StructBuilder<Bob>& s) { s.field("amount",
//   &Bob::amount); } };
template <class T>
using StructBuilder = TypeBuilder<T>;

template <class T>
const TypeInfo& structInfo() {
    static const TypeInfo info = [] {
        TypeInfo i;
        TypeBuilder<T> b(i);
        T::describe(b);
        return i;
    }();
    return info;
}

template <class T>
TypeInfo buildType(const char* name, std::uint8_t frameHooks);

// Which of update, fixedUpdate and lateUpdate a type overrides, from the class that declares each: a
// pointer to an inherited member keeps the type of the class it came from.
template <class U, class F, class L>
constexpr std::uint8_t frameHooksOf(void (U::*)(), void (F::*)(), void (L::*)()) {
    return std::uint8_t((std::is_same_v<U, Component> ? 0 : kUpdate) |
                        (std::is_same_v<F, Component> ? 0 : kFixedUpdate) |
                        (std::is_same_v<L, Component> ? 0 : kLateUpdate));
}

template <class T>
void registerType() {
    TypeRegistry::add(T::staticType());
}

}  // namespace th

#define TH_COMPONENT(Type, BaseType)                                     \
public:                                                                  \
    using Base = BaseType;                                               \
    static const ::th::TypeInfo& staticType();                           \
    const ::th::TypeInfo& type() const override { return staticType(); } \
    static void describe(::th::TypeBuilder<Type>& t);                    \
                                                                         \
private:

#define TH_DEFINE_TYPE(Type)                                                                  \
    const ::th::TypeInfo& Type::staticType() {                                                \
        static const ::th::TypeInfo info = ::th::buildType<Type>(                             \
            #Type, ::th::frameHooksOf(&Type::update, &Type::fixedUpdate, &Type::lateUpdate)); \
        return info;                                                                          \
    }                                                                                         \
    void Type::describe([[maybe_unused]] ::th::TypeBuilder<Type>& t)

#include "platform/core/reflect_codecs.h"
