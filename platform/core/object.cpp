#include "platform/core/object.h"

#include <vector>

namespace th {
namespace {
struct Slot {
    Object* obj = nullptr;
    std::uint32_t gen = 0;
};
std::vector<Slot>& slots() {
    static std::vector<Slot> s;
    return s;
}
std::vector<std::uint32_t>& freeSlots() {
    static std::vector<std::uint32_t> f;
    return f;
}
}  // namespace

Object::Object() {
    auto& s = slots();
    auto& f = freeSlots();
    if (!f.empty()) {
        slot_ = f.back();
        f.pop_back();
    } else {
        slot_ = static_cast<std::uint32_t>(s.size());
        s.push_back({});
    }
    Slot& sl = s[slot_];
    if (++sl.gen == 0) sl.gen = 1;
    sl.obj = this;
    gen_ = sl.gen;
}

Object::~Object() {
    Slot& sl = slots()[slot_];
    sl.obj = nullptr;
    if (++sl.gen == 0) sl.gen = 1;
    freeSlots().push_back(slot_);
}

Object* Object::lookup(std::uint32_t slot, std::uint32_t gen) {
    auto& s = slots();
    if (slot >= s.size() || s[slot].gen != gen) return nullptr;
    return s[slot].obj;
}

}  // namespace th
