/*
 * Maintains the tree of scene nodes: which are shown, which components hear about it, and where
 * each node stands in the world. Changes to the active flag or the parent go through refreshShown,
 * which runs down the subtree and wakes or hides components through World. Pose setters store
 * local values and mark the subtree dirty; worldMatrix recomputes on the next read. Hooks run in
 * the middle of these walks and may change the tree, so flags are set before hooks are called and
 * loops go by index.
 */
#include "platform/core/node.h"

#include <algorithm>
#include <array>

#include "platform/core/assert.h"
#include "platform/core/log.h"
#include "platform/core/world.h"

namespace th {

namespace {
std::array<std::string, 32>& layerNames() {
    static std::array<std::string, 32> names = [] {
        std::array<std::string, 32> n;
        n[0] = "Default";
        n[1] = "TransparentFX";
        n[2] = "Ignore Raycast";
        n[4] = "Water";
        n[5] = "UI";
        return n;
    }();
    return names;
}

}  // namespace

void Layers::setName(int index, std::string name) {
    if (index >= 0 && index < 32) layerNames()[index] = std::move(name);
}
// The mask keeps the lookup inside the table by wrapping: index 33 reads the name of layer 1.
const std::string& Layers::name(int index) { return layerNames()[index & 31]; }
int Layers::index(std::string_view name) {
    auto& n = layerNames();
    for (int i = 0; i < 32; ++i)
        if (!n[i].empty() && n[i] == name) return i;
    return -1;
}
// A name that no layer has adds no bit. With the initial names, "Water" and "UI" give 16 + 32 =
// 48.
std::uint32_t Layers::mask(std::initializer_list<std::string_view> names) {
    std::uint32_t m = 0;
    for (auto nm : names)
        if (int i = index(nm); i >= 0) m |= 1u << i;
    return m;
}

Node::Node(World& w, std::string name) : world_(&w), name_(std::move(name)) { enlist(w.objects_); }

Node::~Node() = default;

void Node::setActive(bool on) {
    if (active_ == on) return;
    active_ = on;
    refreshShown();
}

// A node is shown when it is active, in the scene, and its parent, if it has one, is shown. When
// the result is unchanged the walk stops, because the children's state depends on this one; they
// pick up inScene_ when it next changes.
void Node::refreshShown() {
    bool want = active_ && inScene_ && (!parent_ || parent_->shown_);
    if (want == shown_) return;
    shown_ = want;
    if (want)
        showComponents();
    else
        hideComponents();
    for (std::size_t i = 0; i < children_.size(); ++i) {
        Node* ch = children_[i].get();
        ch->inScene_ = inScene_;
        ch->refreshShown();
    }
}

void Node::showComponents() {
    // An awake or onEnable hook may hide this node again, so shown_ is tested before each
    // component and once more after awake. Disabled components are awoken too, but not made live.
    for (std::size_t i = 0; i < components_.size() && shown_; ++i) {
        Component* c = components_[i].get();
        if (!c->awoken_) {
            c->awoken_ = true;
            c->awake();
        }
        if (shown_ && c->enabled_ && !c->live_ && c->node_ == this) world_->componentShown(*c);
    }
}

void Node::hideComponents() {
    for (std::size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i].get();
        if (c->live_) world_->componentHidden(*c);
        // Routines are stopped for components that are not live as well.
        world_->stopRoutinesOf(*c);
    }
}

void Node::attach(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    raw->node_ = this;
    raw->enlist(world_->objects_);
    // The component joins the list before awake, so the hook already finds it on its node.
    components_.push_back(std::move(c));
    if (shown_) {
        raw->awoken_ = true;
        raw->awake();
        if (shown_ && raw->enabled_ && !raw->live_) world_->componentShown(*raw);
    }
}

Component* Node::addComponent(const TypeInfo& type) {
    if (!type.create) {
        Log::error("cannot add " + type.name + ": it is abstract");
        return nullptr;
    }
    auto c = type.create();
    Component* raw = c.get();
    attach(std::move(c));
    return raw;
}

int Node::siblingIndex() const {
    const auto& list = parent_ ? parent_->children_ : world_->roots_;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == this) return int(i);
    return -1;
}

void Node::setSiblingIndex(int index) {
    TH_ASSERT(world_->walks_ == 0, "no node is reordered while forEachNode walks the tree");
    auto& list = parent_ ? parent_->children_ : world_->roots_;
    int from = siblingIndex();
    if (from < 0) return;
    // The index counts positions after removal: in A, B, C, D, moving A to 2 gives B, C, A, D.
    // Values out of range go to the nearest end.
    int to = std::clamp(index, 0, int(list.size()) - 1);
    auto self = std::move(list[from]);
    list.erase(list.begin() + from);
    list.insert(list.begin() + to, std::move(self));
}

void Node::setParent(Node* newParent, bool keepWorldPose) {
    TH_ASSERT(!newParent || newParent->world_ == world_, "a node moves only under a node of its own world");
    // A null parent is a no-op only for a root already in the scene; a loose node goes on to
    // become a root.
    if (newParent == parent_ && (newParent || inScene_)) return;
    if (newParent && newParent->isSelfOrDescendantOf(this)) {
        Log::error("cannot move " + path() + " under its own descendant " + newParent->path());
        return;
    }
    // The world pose has to be read before detaching, because rotation and scale are built up
    // through the old parent.
    Vec3 wp = position();
    Quat wr = rotation();
    layoutShift_ = Vec3(0.0f);  // it belonged to the old parent's layout
    Vec3 ws = lossyScale();
    std::unique_ptr<Node> self = world_->detach(*this);
    if (newParent) {
        parent_ = newParent;
        newParent->children_.push_back(std::move(self));
        inScene_ = newParent->inScene_;
    } else {
        world_->adoptRoot(std::move(self), false);
    }
    if (keepWorldPose) {
        setPosition(wp);
        setRotation(wr);
        Vec3 ps = parent_ ? parent_->lossyScale() : Vec3(1.0f);
        // A world scale of 2 under a parent scale of 4 becomes 0.5 locally; the floor avoids
        // division by zero under a parent of scale 0.
        setLocalScale(ws / glm::max(ps, Vec3(1e-6f)));
    }
    markDirty();
    // This comes last because it may run hooks, which should find the new parent and pose in
    // place.
    refreshShown();
}

Node* Node::findChild(std::string_view name) const {
    auto slash = name.find('/');
    std::string_view first = name.substr(0, slash);
    // The first child with a matching name decides: if the rest of the path is not below it, later
    // siblings of the same name are not tried.
    for (auto& c : children_)
        if (c->name_ == first)
            return slash == std::string_view::npos ? c.get() : c->findChild(name.substr(slash + 1));
    return nullptr;
}

bool Node::isSelfOrDescendantOf(const Node* other) const {
    for (const Node* n = this; n; n = n->parent_)
        if (n == other) return true;
    return false;
}

std::string Node::path() const {
    std::string p;
    for (const Node* n = this; n; n = n->parent_) p = "/" + n->name_ + p;
    return p;
}

void Node::markDirty() {
    if (dirty_) return;  // a dirty node's descendants are dirty already
    dirty_ = true;
    for (auto& c : children_) c->markDirty();
}

void Node::setLocalPosition(Vec3 p) {
    localPos_ = p;
    markDirty();
}
void Node::setLayoutShift(Vec3 s) {
    if (s == layoutShift_) return;
    layoutShift_ = s;
    markDirty();
}
void Node::setLocalRotation(const Quat& q) {
    localRot_ = glm::normalize(q);
    markDirty();
}
void Node::setLocalScale(Vec3 s) {
    localScale_ = s;
    markDirty();
}

const Mat4& Node::worldMatrix() const {
    if (dirty_) {
        Mat4 m = trs(localPos_ + layoutShift_, localRot_, localScale_);
        // Asking the parent first cleans every ancestor, so a clean node never sits under a dirty
        // one; the early return in markDirty depends on this. poseVersion_ counts recomputations,
        // so several setter calls between two reads raise it once.
        world_matrix_ = parent_ ? parent_->worldMatrix() * m : m;
        dirty_ = false;
        ++poseVersion_;
    }
    return world_matrix_;
}

void Node::setPosition(Vec3 p) {
    // worldMatrix adds the layout shift back, so it is taken off here: a root sent to x = 10 with
    // a shift of 3 stores 7.
    localPos_ = (parent_ ? Vec3(glm::inverse(parent_->worldMatrix()) * Vec4(p, 1)) : p) - layoutShift_;
    markDirty();
}

Quat Node::rotation() const { return parent_ ? parent_->rotation() * localRot_ : localRot_; }

void Node::setRotation(const Quat& q) {
    localRot_ = glm::normalize(parent_ ? glm::inverse(parent_->rotation()) * q : q);
    markDirty();
}

// Multiplies scales per axis and ignores rotations in between, so it is only approximate when a
// rotated node has an unevenly scaled ancestor.
Vec3 Node::lossyScale() const { return parent_ ? parent_->lossyScale() * localScale_ : localScale_; }

Vec3 Node::inverseTransformPoint(Vec3 world) const {
    return Vec3(glm::inverse(worldMatrix()) * Vec4(world, 1));
}

}  // namespace th
