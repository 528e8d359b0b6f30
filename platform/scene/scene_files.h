#pragma once
// Scene and prefab files: JSON (comments allowed) under the content folder.
//
//   { "objects": [ { "name": "Player", "id": "player", "tag": "Player", "layer": "Objects",
//                    "active": true, "position": [0, 1, 0], "rotation": [0, 90, 0], "scale": [1, 1, 1],
//                    "components": [ { "type": "BoxCollider", "enabled": true, "size": [1, 2, 1] } ],
//                    "children": [ ... ] },
//                  { "name": "Bucket", "prefab": "prefabs/Bucket", "position": [2, 0, 1] } ] }
//
// Component fields are set by their names through the type's reflection. References are strings:
// "#id" (an object of the same file with that id), "#id/Child/Grandchild", "/Root/Child" (a path from
// the file's top objects, "#k" selecting child k), or "prefab:prefabs/Row" (the root of a prefab file,
// kept outside the scene as a template). Resources are paths ("Sounds/Click").
//
// A prefab file holds exactly one top object. "prefab" inside a scene places a copy of it; the entry's
// name, tag, layer, active flag and pose override the prefab's, and its components and children are
// added. Ids and paths inside a prefab resolve within that copy.
//
// "deferred": true makes an object a template whose content waits until it is copied: the load makes
// the object alone (name, id, tag, layer, pose; it must be inactive) and keeps its entry; each copy
// made with instantiateTemplate builds the entry afresh (its expansion, components and children), so
// the template holds none of it in memory. References into a deferred object from outside it, and
// from it to ids outside it, do not resolve. A deferred entry's faults show when it is first copied.
//
// A file that is wrong in any way (syntax, unknown type or field, wrong value, dangling reference,
// unknown method in a binding) is refused whole, with one message naming file, object path and field;
// nothing of it stays in the world.
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/core/world.h"

namespace th {

struct LoadResult {
    bool ok = true;
    std::string error;
    explicit operator bool() const { return ok; }
};

class SceneFiles;

// What a deferred object will hold, kept until it is copied. Scene files cannot make one by type, and
// World::instantiate does not copy it (it logs so): copies go through instantiateTemplate.
class DeferredContent final : public Component {
    TH_COMPONENT(DeferredContent, Component)
public:
    DeferredContent(SceneFiles& files, Json entry, std::string file)
        : files_(&files), entry_(std::move(entry)), file_(std::move(file)) {}

private:
    friend Node* instantiateTemplate(World&, const Node&);
    SceneFiles* files_ = nullptr;  // the app's scene files outlive its worlds
    Json entry_;
    std::string file_;
};

// A copy of `original` in the scene, as World::instantiate(original) makes one; a deferred template's
// content is built from its entry instead. Null, with the fault logged, when that build fails.
Node* instantiateTemplate(World& world, const Node& original);

class SceneFiles {
public:
    // Files nested deeper than this (objects in objects, lists in lists) are refused.
    static constexpr int kMaxContentDepth = 64;

    explicit SceneFiles(std::filesystem::path contentDir);
    ~SceneFiles();  // waits for a scene still being prepared
    SceneFiles(const SceneFiles&) = delete;
    SceneFiles& operator=(const SceneFiles&) = delete;

    // content/scenes/<name>.json, as the scene's top objects.
    LoadResult loadScene(World& world, const std::string& name);
    // Reads content/scenes/<name>.json and works out its deferred entries' expansions on worker
    // threads, so that the next loadScene of it only builds: the game prepares the scene its start
    // scene goes on to while the window is made. That load reports what it would unprepared, the first
    // fault in file order. A prepared scene never loaded is dropped with the scene files. In the
    // browser (no threads) this does nothing. From the thread that loads scenes.
    void prepareScene(const std::string& name);
    // content/<path>.json kept as a template outside the scene (cached per world).
    LoadResult loadPrefab(World& world, const std::string& path, Node*& root);
    // Loads objects from a parsed document; `label` names it in messages.
    LoadResult loadDocument(World& world, const Json& doc, const std::string& label);
    // world.setSceneLoader(...) with loadScene; a failure is logged and remembered in lastError().
    void installAsSceneLoader(World& world);
    const std::string& lastError() const { return lastError_; }

    // Compact content (houses) is expanded to plain objects before loading: an entry with
    // "expand": "<kind>" is replaced by what the expander of that kind returns.
    // Expanders run on worker threads, several at once.
    using Expander = std::function<Json(const Json& entry)>;
    void addExpander(std::string kind, Expander fn);

    // Throws on bad syntax, nesting deeper than kMaxContentDepth, or a number too large for a float.
    static Json parseText(const std::string& text, const std::string& label);
    Json readDocument(const std::string& path) const;  // content/<path>.json
    std::string labelOf(const std::string& path) const;
    const std::filesystem::path& contentDir() const { return contentDir_; }

private:
    friend class SceneBuilder;
    friend Node* instantiateTemplate(World&, const Node&);
    // What an expander made of an entry, or why it made nothing.
    struct Expansion {
        Json result;
        bool unknownKind = false;
        std::optional<std::string> fault;  // what the expander threw
    };
    Expansion runExpander(const Json& entry) const;  // any thread
    struct PreparedScene;
    LoadResult loadDocument(World& world, const Json& doc, const std::string& label,
                            const PreparedScene* prepared);

    std::filesystem::path contentDir_;
    mutable std::mutex expandersMutex_;
    std::map<std::string, Expander> expanders_;
    std::map<std::pair<const World*, std::string>, Ref<Node>> prefabCache_;
    std::string lastError_;
    // Last, so that they are waited for before the rest goes.
    std::map<std::string, std::future<std::unique_ptr<PreparedScene>>> prepared_;
};

}  // namespace th
