#include "platform/core/object.h"

#include <cstdio>
#include <cstdlib>

namespace th {
namespace {
struct Index {
    ObjectTable* table = nullptr;
    std::uint32_t nextGen = 1;  // the first generation the next table of this index gives out
};
Index indexes[ObjectTable::kMaxTables];

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "fatal: %s\n", what);
    std::abort();
}
}  // namespace

ObjectTable::ObjectTable() {
    std::uint32_t i = 0;
    while (i < kMaxTables && indexes[i].table) ++i;
    if (i == kMaxTables) fail("too many worlds open at once");
    indexes[i].table = this;
    index_ = i;
    firstGen_ = lastGen_ = indexes[i].nextGen;
}

ObjectTable::~ObjectTable() {
    Index& slot = indexes[index_];
    slot.table = nullptr;
    // Handles into this table may outlive it: the next table here starts above all it gave out.
    slot.nextGen = lastGen_ + 1 == 0 ? 1 : lastGen_ + 1;
}

void Object::enlist(ObjectTable& t) {
    if (gen_) return;
    std::uint32_t s;
    if (!t.free_.empty()) {
        s = t.free_.back();
        t.free_.pop_back();
    } else {
        if (t.slots_.size() >= ObjectTable::kMaxSlots) fail("too many objects in one world");
        s = static_cast<std::uint32_t>(t.slots_.size());
        t.slots_.push_back({nullptr, t.firstGen_ - 1});
    }
    ObjectTable::Slot& sl = t.slots_[s];
    if (++sl.gen == 0) sl.gen = 1;
    if (sl.gen > t.lastGen_) t.lastGen_ = sl.gen;
    sl.obj = this;
    slot_ = s;
    gen_ = sl.gen;
    table_ = t.index_;
}

Object::~Object() {
    if (!gen_) return;
    ObjectTable* t = indexes[table_].table;
    if (!t) return;  // cannot happen: a world's objects go before its table
    ObjectTable::Slot& sl = t->slots_[slot_];
    sl.obj = nullptr;
    if (++sl.gen == 0) sl.gen = 1;
    if (sl.gen > t->lastGen_) t->lastGen_ = sl.gen;
    t->free_.push_back(slot_);
}

Object* Object::lookup(std::uint32_t handle, std::uint32_t gen) {
    const ObjectTable* t = indexes[handle >> (32 - ObjectTable::kIndexBits)].table;
    if (!t) return nullptr;
    const std::uint32_t s = handle & (ObjectTable::kMaxSlots - 1);
    if (s >= t->slots_.size() || t->slots_[s].gen != gen) return nullptr;
    return t->slots_[s].obj;
}

}  // namespace th
