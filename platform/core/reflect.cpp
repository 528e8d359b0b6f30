/*
 * Supports the type descriptions at run time. Types are registered and found by name in one
 * process-wide map, and the TypeInfo found there resolves fields and methods by climbing its chain
 * of bases. Helpers check call arguments, turn values into text and read colours from JSON. The
 * last two functions belong to Routine: one moves ownership of a coroutine handle, the other logs
 * what a routine throws.
 */
#include "platform/core/reflect.h"

#include <algorithm>
#include <charconv>
#include <map>

#include "platform/core/component.h"
#include "platform/core/float_text.h"
#include "platform/core/log.h"
#include "platform/core/node.h"

namespace th {

const char* argKindName(ArgKind k) {
    switch (k) {
        case ArgKind::None:
            return "no argument";
        case ArgKind::Object:
            return "an object";
        case ArgKind::Int:
            return "an int";
        case ArgKind::Float:
            return "a float";
        case ArgKind::String:
            return "a string";
        case ArgKind::Bool:
            return "a bool";
    }
    return "?";
}

// Looser than an exact match in two cases: an int fits a float parameter, though not the reverse,
// and an empty argument fits an object parameter.
bool argFits(ArgKind k, const CallArg& a) {
    switch (k) {
        case ArgKind::None:
            return true;  // an argument given to a method without one is dropped
        case ArgKind::Object:
            return std::holds_alternative<Ref<Node>>(a) || std::holds_alternative<std::monostate>(a);
        case ArgKind::Int:
            return std::holds_alternative<int>(a);
        case ArgKind::Float:
            return std::holds_alternative<float>(a) || std::holds_alternative<int>(a);
        case ArgKind::String:
            return std::holds_alternative<std::string>(a);
        case ArgKind::Bool:
            return std::holds_alternative<bool>(a);
    }
    return false;
}

const FieldInfo* TypeInfo::findField(std::string_view n) const {
    // Starts at the most derived type, so a field there hides one of the same name in a base. The
    // pointer returned leads into the type's own vector and lasts only while that vector is
    // unchanged.
    for (const TypeInfo* t = this; t; t = t->base)
        for (const auto& f : t->fields)
            if (f.name == n) return &f;
    return nullptr;
}

const MethodInfo* TypeInfo::findMethod(std::string_view n) const {
    for (const TypeInfo* t = this; t; t = t->base)
        for (const auto& m : t->methods)
            if (m.name == n) return &m;
    return nullptr;
}

bool TypeInfo::isA(const TypeInfo& other) const {
    for (const TypeInfo* t = this; t; t = t->base)
        if (t == &other) return true;
    return false;
}

void TypeInfo::forEachField(const std::function<void(const FieldInfo&)>& fn) const {
    // Unlike findField, this hides nothing: a name declared in both base and derived type is
    // visited twice, the base's first.
    if (base) base->forEachField(fn);
    for (const auto& f : fields) fn(f);
}

namespace {
std::map<std::string, const TypeInfo*, std::less<>>& registry() {
    // Built on first use, so a type can be registered even during static initialisation.
    static std::map<std::string, const TypeInfo*, std::less<>> r;
    return r;
}
}  // namespace

// Keeps only the address, so the TypeInfo must outlive its use through the registry. A second type
// under the same name replaces the first.
void TypeRegistry::add(const TypeInfo& t) { registry()[t.name] = &t; }

const TypeInfo* TypeRegistry::find(std::string_view name) {
    auto& r = registry();
    auto it = r.find(name);
    return it == r.end() ? nullptr : it->second;
}

std::vector<const TypeInfo*> TypeRegistry::all() {
    std::vector<const TypeInfo*> out;
    // The map is sorted, so types come out in name order, whatever the order of registration.
    for (auto& [k, v] : registry()) out.push_back(v);
    return out;
}

std::string formatFloat(float v) { return shortestText(v); }

std::string quoteString(std::string_view s) {
    std::string out = "\"";
    for (char c : s) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                out += c;
        }
    }
    return out + "\"";
}

std::string nodePathOrNull(const Node* n) { return n ? quoteString(n->path()) : "null"; }

Component* findComponentOfType(Node* n, const TypeInfo& t) {
    if (!n) return nullptr;
    for (auto& c : n->components())
        if (c->type().isA(t)) return c.get();
    return nullptr;
}

const TypeInfo& componentBaseType() { return Component::staticType(); }

namespace codec_detail {
std::string formatFloats(const float* v, int n) {
    std::string s = "(";
    for (int i = 0; i < n; ++i) {
        if (i) s += ", ";
        s += formatFloat(v[i]);
    }
    return s + ")";
}

Color parseColor(const Json& j) {
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        if (s.size() == 7 || s.size() == 9) {
            if (s[0] == '#') {
                unsigned v[4] = {0, 0, 0, 255};
                bool ok = true;
                // Each step reads two hex digits into one channel: "#ff8000" gives 255, 128, 0 and
                // leaves alpha at its preset 255.
                for (std::size_t i = 0; i + 1 < s.size() && ok; i += 2) {
                    auto r = std::from_chars(s.data() + 1 + i, s.data() + 3 + i, v[i / 2], 16);
                    // from_chars succeeds on "1g" by stopping after the 1, so the end pointer must
                    // also show that both digits were used.
                    ok = r.ec == std::errc() && r.ptr == s.data() + 3 + i;
                }
                if (ok) return {v[0] / 255.0f, v[1] / 255.0f, v[2] / 255.0f, v[3] / 255.0f};
            }
        }
        expected("a colour \"#rrggbb\", \"#rrggbbaa\" or [r, g, b(, a)]", j);
    }
    if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
        // An array of three numbers leaves alpha at 1.
        float c[4] = {1, 1, 1, 1};
        for (std::size_t i = 0; i < j.size(); ++i) {
            if (!j[i].is_number()) expected("a colour", j);
            c[i] = j[i].get<float>();
        }
        return {c[0], c[1], c[2], c[3]};
    }
    expected("a colour \"#rrggbb\", \"#rrggbbaa\" or [r, g, b(, a)]", j);
}
}  // namespace codec_detail

Routine& Routine::operator=(Routine&& o) noexcept {
    // Without this test, a self-move would destroy the routine's own frame and leave the handle
    // null.
    if (this != &o) {
        if (h_) h_.destroy();
        h_ = o.h_;
        // Only one Routine may hold the handle, or the same frame could be destroyed twice.
        o.h_ = nullptr;
    }
    return *this;
}

void Routine::promise_type::unhandled_exception() {
    try {
        // Rethrows the exception in flight so that the handlers below can tell its type. As
        // neither passes it on, the coroutine goes to its final suspend point and whoever resumed
        // it sees no exception.
        throw;
    } catch (const std::exception& e) {
        Log::error(std::string("routine ended by an exception: ") + e.what());
    } catch (...) {
        Log::error("routine ended by an exception");
    }
}

}  // namespace th
