/*
 * Converts field values from JSON and to text. Each FieldCodec specialization offers the same
 * three static functions, read, format and remap, so lists, arrays and nested structs work by
 * calling the codec of their element or field type. read checks the kind of the JSON value first
 * and throws FieldError on a mismatch; the vector and struct codecs catch that error and put the
 * index or key in front, so the message becomes a path on its way out. References are not finished
 * inside read: they leave a callback with the ReadContext. The last part matches C++ parameter
 * types to CallArg values for methods called by name.
 */
#pragma once
// Field codecs of the built-in kinds: int, float, bool, string, vectors, colours, rotations (as Euler
// degrees), object and component references, lists and arrays of these, and nested plain structs.
// Included by reflect.h; not meant to be included on its own.
#include <stdexcept>
#include <string>

namespace th {

namespace codec_detail {
// Gives the codecs one message form, such as: expected an int, got string "abc". It never returns,
// so callers go on to j.get without an else.
[[noreturn]] inline void expected(const char* what, const Json& j) {
    throw FieldError(std::string("expected ") + what + ", got " + j.type_name() + " " + j.dump());
}
// Demands exactly N numbers, so both [1, 2] and [1, 2, 3, 4] fail for a Vec3. An error shows the
// whole array, even when a single element is at fault.
template <int N>
std::array<float, N> floats(const Json& j, const char* what) {
    if (!j.is_array() || j.size() != std::size_t(N)) expected(what, j);
    std::array<float, N> out{};
    for (int i = 0; i < N; ++i) {
        if (!j[i].is_number()) expected(what, j);
        out[i] = j[i].get<float>();
    }
    return out;
}
std::string formatFloats(const float* v, int n);
Color parseColor(const Json& j);
}  // namespace codec_detail

// Enums share the int codec and are stored by number, so renumbering enumerators changes what
// existing files mean.
template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_same_v<T, int> || std::is_enum_v<T>>> {
    static void read(T& v, const Json& j, ReadContext&) {
        // A value written as 3.0 is a float to the JSON library and is refused here, not
        // truncated.
        if (!j.is_number_integer()) codec_detail::expected("an int", j);
        // Read into a wide type first, so that 3000000000 reaches the range check instead of being
        // cut to 32 bits.
        long long x = j.get<long long>();
        if (x < INT32_MIN || x > INT32_MAX) throw FieldError("int out of range: " + j.dump());
        v = static_cast<T>(x);
    }
    static std::string format(const T& v) { return std::to_string(static_cast<int>(v)); }
    static void remap(T&, const RemapMap&) {}
};

template <>
struct FieldCodec<float> {
    static void read(float& v, const Json& j, ReadContext&) {
        // Integers count as numbers too: 2 reads as 2.0f.
        if (!j.is_number()) codec_detail::expected("a number", j);
        v = j.get<float>();
    }
    static std::string format(const float& v) { return formatFloat(v); }
    static void remap(float&, const RemapMap&) {}
};

template <>
struct FieldCodec<bool> {
    static void read(bool& v, const Json& j, ReadContext&) {
        if (!j.is_boolean()) codec_detail::expected("true or false", j);
        v = j.get<bool>();
    }
    static std::string format(const bool& v) { return v ? "true" : "false"; }
    static void remap(bool&, const RemapMap&) {}
};

template <>
struct FieldCodec<std::string> {
    static void read(std::string& v, const Json& j, ReadContext&) {
        if (!j.is_string()) codec_detail::expected("a string", j);
        v = j.get<std::string>();
    }
    static std::string format(const std::string& v) { return quoteString(v); }
    static void remap(std::string&, const RemapMap&) {}
};

template <>
struct FieldCodec<Vec2> {
    static void read(Vec2& v, const Json& j, ReadContext&) {
        auto a = codec_detail::floats<2>(j, "[x, y]");
        v = {a[0], a[1]};
    }
    // Passes the address of the first member and a count, so x and y must lie next to each other
    // in memory. The larger vectors and Color rely on the same layout.
    static std::string format(const Vec2& v) { return codec_detail::formatFloats(&v.x, 2); }
    static void remap(Vec2&, const RemapMap&) {}
};

template <>
struct FieldCodec<Vec3> {
    static void read(Vec3& v, const Json& j, ReadContext&) {
        auto a = codec_detail::floats<3>(j, "[x, y, z]");
        v = {a[0], a[1], a[2]};
    }
    static std::string format(const Vec3& v) { return codec_detail::formatFloats(&v.x, 3); }
    static void remap(Vec3&, const RemapMap&) {}
};

template <>
struct FieldCodec<Vec4> {
    static void read(Vec4& v, const Json& j, ReadContext&) {
        auto a = codec_detail::floats<4>(j, "[x, y, z, w]");
        v = {a[0], a[1], a[2], a[3]};
    }
    static std::string format(const Vec4& v) { return codec_detail::formatFloats(&v.x, 4); }
    static void remap(Vec4&, const RemapMap&) {}
};

template <>
struct FieldCodec<Color> {
    static void read(Color& v, const Json& j, ReadContext&) { v = codec_detail::parseColor(j); }
    static std::string format(const Color& v) { return codec_detail::formatFloats(&v.r, 4); }
    static void remap(Color&, const RemapMap&) {}
};

template <>
struct FieldCodec<Quat> {  // written as Euler degrees
    static void read(Quat& v, const Json& j, ReadContext&) {
        auto a = codec_detail::floats<3>(j, "Euler angles [x, y, z]");
        v = eulerToQuat({a[0], a[1], a[2]});
    }
    // The angles are worked out from the quaternion, so they can differ from those in the file
    // while meaning the same rotation: 370 degrees may come back as 10.
    static std::string format(const Quat& v) {
        Vec3 e = quatToEuler(v);
        return codec_detail::formatFloats(&e.x, 3);
    }
    static void remap(Quat&, const RemapMap&) {}
};

// Object references (Ref<Node>) and component references (Ref<SomeComponent>): in files a path or an
// id (see the scene loader); a component reference names the object that carries the component.
template <class T>
struct FieldCodec<Ref<T>> {
    // Only null is settled at once. For a string, v keeps its old value until the context runs the
    // callback with the node it found.
    static void read(Ref<T>& v, const Json& j, ReadContext& ctx) {
        if (j.is_null()) {
            v = nullptr;
            return;
        }
        if (!j.is_string()) codec_detail::expected("a reference (path or id string) or null", j);
        // The callback holds the address of the field, so the field must not move before
        // references are resolved.
        Ref<T>* slot = &v;
        ctx.resolveLater(j, [slot, j](Node* n) {
            if constexpr (std::is_same_v<T, Node>) {
                *slot = n;
            } else {
                Component* c = findComponentOfType(n, T::staticType());
                // When the callback runs after read has returned, the enclosing codecs no longer
                // add their index or key, so the message carries the reference text itself.
                if (!c) throw FieldError(j.get<std::string>() + " has no " + T::staticType().name);
                *slot = static_cast<T*>(c);
            }
        });
    }
    // A component is written as the path of its node. Its type is left out, since the field's own
    // type finds it again on reading.
    static std::string format(const Ref<T>& v) {
        if constexpr (std::is_same_v<T, Node>)
            return nodePathOrNull(v.get());
        else
            return nodePathOrNull(v ? v->node() : nullptr);
    }
    // Used after copying a tree: a reference to something inside the tree moves to its counterpart
    // in the copy, and one whose target is not in the map stays as it is.
    static void remap(Ref<T>& v, const RemapMap& m) {
        T* p = v.get();
        if (!p) return;
        auto it = m.find(static_cast<const Object*>(p));
        if (it != m.end()) v = static_cast<T*>(it->second);
    }
};

template <class T>
struct FieldCodec<std::vector<T>> {
    static void read(std::vector<T>& v, const Json& j, ReadContext& ctx) {
        if (!j.is_array()) codec_detail::expected("a list", j);
        // Clearing first gives each element its default value instead of a leftover one. The full
        // size is set before the first read, so addresses that reference codecs keep of the
        // elements stay valid.
        v.clear();
        v.resize(j.size());
        for (std::size_t i = 0; i < j.size(); ++i) {
            try {
                FieldCodec<T>::read(v[i], j[i], ctx);
            } catch (const FieldError& e) {
                throw FieldError("[" + std::to_string(i) + "]: " + e.what());
            }
        }
    }
    static std::string format(const std::vector<T>& v) {
        std::string s = "[";
        for (std::size_t i = 0; i < v.size(); ++i) {
            if (i) s += ", ";
            s += FieldCodec<T>::format(v[i]);
        }
        return s + "]";
    }
    static void remap(std::vector<T>& v, const RemapMap& m) {
        for (auto& x : v) FieldCodec<T>::remap(x, m);
    }
};

template <class T, std::size_t N>
struct FieldCodec<std::array<T, N>> {
    // The length is part of the type, so a shorter or longer list is refused, not padded or cut.
    static void read(std::array<T, N>& v, const Json& j, ReadContext& ctx) {
        if (!j.is_array() || j.size() != N)
            codec_detail::expected(("a list of " + std::to_string(N)).c_str(), j);
        for (std::size_t i = 0; i < N; ++i) FieldCodec<T>::read(v[i], j[i], ctx);
    }
    static std::string format(const std::array<T, N>& v) {
        std::string s = "[";
        for (std::size_t i = 0; i < N; ++i) {
            if (i) s += ", ";
            s += FieldCodec<T>::format(v[i]);
        }
        return s + "]";
    }
    static void remap(std::array<T, N>& v, const RemapMap& m) {
        for (auto& x : v) FieldCodec<T>::remap(x, m);
    }
};

// A struct qualifies by having a static describe that accepts a StructBuilder. Types derived from
// Object are shut out, so a describe of their own does not bring them here.
template <class T>
concept DescribedStruct = requires(StructBuilder<T>& b) {
    T::describe(b);
}
&&!std::is_base_of_v<Object, T>;

template <DescribedStruct T>
struct FieldCodec<T> {
    // Goes through the keys of the JSON, not the fields of the struct: a field that is left out
    // keeps the value v already had, and a misspelt key is an error.
    static void read(T& v, const Json& j, ReadContext& ctx) {
        if (!j.is_object()) codec_detail::expected("an object", j);
        const TypeInfo& info = structInfo<T>();
        for (auto it = j.begin(); it != j.end(); ++it) {
            const FieldInfo* f = info.findField(it.key());
            if (!f) throw FieldError("unknown field \"" + it.key() + "\"");
            // Nested prefixes add up: a bad third element in a list field named points gives:
            // points: [2]: expected an int, and so on.
            try {
                f->read(&v, it.value(), ctx);
            } catch (const FieldError& e) {
                throw FieldError(it.key() + ": " + e.what());
            }
        }
    }
    // Keys are written without quotes, in the order of the described fields, as in {count: 2,
    // loop: true}.
    static std::string format(const T& v) {
        std::string s = "{";
        bool first = true;
        for (const auto& f : structInfo<T>().fields) {
            if (!first) s += ", ";
            first = false;
            s += f.name + ": " + f.format(&v);
        }
        return s + "}";
    }
    static void remap(T& v, const RemapMap& m) {
        for (const auto& f : structInfo<T>().fields) f.remap(&v, m);
    }
};

// P is decayed first, so const std::string& and std::string give the same kind. The final assert
// depends on D and so fires only for an unsupported type, at compile time.
template <class P>
constexpr ArgKind argKindOf() {
    using D = std::decay_t<P>;
    if constexpr (std::is_same_v<D, Node*> || std::is_same_v<D, Ref<Node>>)
        return ArgKind::Object;
    else if constexpr (std::is_same_v<D, int>)
        return ArgKind::Int;
    else if constexpr (std::is_same_v<D, float>)
        return ArgKind::Float;
    else if constexpr (std::is_same_v<D, std::string>)
        return ArgKind::String;
    else if constexpr (std::is_same_v<D, bool>)
        return ArgKind::Bool;
    else
        static_assert(sizeof(D) == 0, "unsupported argument type of a method called by name");
}

// Writes out only when it returns true. An empty argument counts as null for object parameters and
// an int widens to a float; otherwise the held type must match exactly, so a float is not cut to
// an int.
template <class P>
bool convertArg(const CallArg& a, std::decay_t<P>& out) {
    using D = std::decay_t<P>;
    if constexpr (std::is_same_v<D, Node*>) {
        if (auto* r = std::get_if<Ref<Node>>(&a)) return out = r->get(), true;
        if (std::holds_alternative<std::monostate>(a)) return out = nullptr, true;
    } else if constexpr (std::is_same_v<D, Ref<Node>>) {
        if (auto* r = std::get_if<Ref<Node>>(&a)) return out = *r, true;
        if (std::holds_alternative<std::monostate>(a)) return out = nullptr, true;
    } else if constexpr (std::is_same_v<D, float>) {
        if (auto* f = std::get_if<float>(&a)) return out = *f, true;
        if (auto* i = std::get_if<int>(&a)) return out = float(*i), true;
    } else {
        if (auto* v = std::get_if<D>(&a)) return out = *v, true;
    }
    return false;
}

bool argFits(ArgKind k, const CallArg& a);  // the check convertArg makes, by kind

}  // namespace th
