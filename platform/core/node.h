#pragma once
// Scene objects: name, tag, layer, active flag, transform, ordered children and components.
// A node owns its components and children; everything else holds a Ref. "Shown" means active together
// with every ancestor, in a loaded scene.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/object.h"

namespace th {

class World;

// 32 physics and render layers, by name. Masks have bit i set for layer i.
class Layers {
public:
    static void setName(int index, std::string name);
    static const std::string& name(int index);
    static int index(std::string_view name);  // -1 when unknown
    static std::uint32_t mask(std::initializer_list<std::string_view> names);
};

class Node final : public Object {
public:
    ~Node() override;

    World& world() const { return *world_; }

    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }
    const std::string& tag() const { return tag_; }
    void setTag(std::string t) { tag_ = std::move(t); }
    bool compareTag(std::string_view t) const { return tag_ == t; }
    int layer() const { return layer_; }
    void setLayer(int l) { layer_ = l & 31; }

    bool activeSelf() const { return active_; }
    bool shown() const { return shown_; }
    void setActive(bool on);
    // Destroy was called; the node goes at the end of the frame.
    bool destroyPending() const { return destroyPending_; }

    // Hierarchy. child(i) is null when i is out of range.
    Node* parent() const { return parent_; }
    std::size_t childCount() const { return children_.size(); }
    Node* child(std::size_t i) const { return i < children_.size() ? children_[i].get() : nullptr; }
    int siblingIndex() const;
    void setSiblingIndex(int index);
    // Moves the node under newParent (null: to the top of its scene), keeping its world pose when asked.
    void setParent(Node* newParent, bool keepWorldPose = true);
    Node* findChild(std::string_view name) const;
    bool isSelfOrDescendantOf(const Node* other) const;
    std::string path() const;  // "/Root/Child/Grandchild"

    // Transform.
    Vec3 localPosition() const { return localPos_; }
    void setLocalPosition(Vec3 p);
    Quat localRotation() const { return localRot_; }
    void setLocalRotation(const Quat& q);
    Vec3 localEuler() const { return quatToEuler(localRot_); }
    void setLocalEuler(Vec3 degrees) { setLocalRotation(eulerToQuat(degrees)); }
    Vec3 localScale() const { return localScale_; }
    void setLocalScale(Vec3 s);

    // A shift in the parent's space that UI layout adds to the local position: where anchors move a
    // rect when its parent's frame differs from the one it was authored in. localPosition() stays in
    // authored coordinates; position() and setPosition() include the shift.
    Vec3 layoutShift() const { return layoutShift_; }
    void setLayoutShift(Vec3 s);

    Vec3 position() const { return Vec3(worldMatrix()[3]); }
    void setPosition(Vec3 p);
    Quat rotation() const;
    void setRotation(const Quat& q);
    Vec3 euler() const { return quatToEuler(rotation()); }
    void setEuler(Vec3 degrees) { setRotation(eulerToQuat(degrees)); }
    Vec3 lossyScale() const;
    Vec3 forward() const { return rotation() * kForward; }
    Vec3 right() const { return rotation() * kRight; }
    Vec3 up() const { return rotation() * kUp; }
    const Mat4& worldMatrix() const;
    Vec3 transformPoint(Vec3 local) const { return Vec3(worldMatrix() * Vec4(local, 1)); }
    Vec3 inverseTransformPoint(Vec3 world) const;
    // Bumped on every change of this node's world pose; lets systems skip unchanged objects.
    std::uint64_t poseVersion() const {
        worldMatrix();
        return poseVersion_;
    }

    // Components.
    template <class T, class... A>
    T* addComponent(A&&... args) {
        auto c = std::make_unique<T>(std::forward<A>(args)...);
        T* raw = c.get();
        attach(std::move(c));
        return raw;
    }
    Component* addComponent(const TypeInfo& type);  // null for an abstract type
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    template <class T>
    T* getComponent() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> getComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    // On this node or its descendants, depth first; hidden ones only when asked.
    template <class T>
    T* getComponentInChildren(bool includeHidden = false) const {
        if (includeHidden || shown_)
            if (auto* t = getComponent<T>()) return t;
        for (auto& ch : children_)
            if (auto* t = ch->getComponentInChildren<T>(includeHidden)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> getComponentsInChildren(bool includeHidden = false) const {
        std::vector<T*> out;
        collectInChildren<T>(out, includeHidden);
        return out;
    }
    template <class T>
    T* getComponentInParent() const {
        for (const Node* n = this; n; n = n->parent_)
            if (auto* t = n->getComponent<T>()) return t;
        return nullptr;
    }

private:
    friend class World;
    friend class Component;
    Node(World& w, std::string name);
    void attach(std::unique_ptr<Component> c);
    void markDirty();
    void refreshShown();
    void showComponents();
    void hideComponents();
    template <class T>
    void collectInChildren(std::vector<T*>& out, bool includeHidden) const {
        if (includeHidden || shown_)
            for (auto& c : components_)
                if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        for (auto& ch : children_) ch->collectInChildren<T>(out, includeHidden);
    }

    World* world_;
    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool active_ = true;
    bool shown_ = false;
    bool inScene_ = false;  // a scene root or under one (prefab storage is not)
    bool destroyPending_ = false;
    bool keepAcrossLoads_ = false;
    Node* parent_ = nullptr;
    std::vector<std::unique_ptr<Node>> children_;
    std::vector<std::unique_ptr<Component>> components_;

    Vec3 localPos_{0.0f};
    Quat localRot_{1, 0, 0, 0};
    Vec3 localScale_{1.0f};
    Vec3 layoutShift_{0.0f};
    mutable Mat4 world_matrix_{1.0f};
    mutable bool dirty_ = true;
    mutable std::uint64_t poseVersion_ = 0;
};

}  // namespace th
