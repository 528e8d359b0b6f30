/*
 * Turns JSON scene and prefab documents into node trees in a World and reports failures as a
 * LoadResult. A builder makes the objects under a staging node and notes their references;
 * finish() then waits for the expansion checks, resolves the references and validates the
 * components, and only after that are the objects moved into the scene or into storage. An
 * exception on the way destroys the staging node and becomes the error text. A scene can be read
 * ahead on another thread, and loadScene() then takes over that document and its checks. Deferred
 * entries become bare template nodes, whose content is built when instantiateTemplate() copies
 * them.
 */
#include "platform/scene/scene_files.h"

#include <cmath>
#include <fstream>
#include <future>
#include <limits>
#include <set>
#include <sstream>

#include "platform/core/log.h"

namespace th {

namespace {
// Its message already names the file and place, so it passes up unchanged to the load functions. A
// FieldError carries no place and is rethrown as one of these with the place in front.
struct LoadError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) throw LoadError(p.string() + ": cannot read the file");
    std::ostringstream ss;
    // An empty file inserts nothing and yields an empty string; the parser then reports it as a
    // syntax error.
    ss << in.rdbuf();
    return ss.str();
}

// Finds one child by a path segment: "#12" is the child at index 12, counted from 0, and other
// text is the name of the first child that matches. A "#" with no digits, or with something else
// after it, gives null.
Node* pickChild(Node* n, std::string_view seg) {
    if (!seg.empty() && seg[0] == '#') {
        std::size_t k = 0;
        if (seg.size() < 2) return nullptr;
        for (char c : seg.substr(1)) {
            if (c < '0' || c > '9') return nullptr;
            k = k * 10 + std::size_t(c - '0');
        }
        return n->child(k);
    }
    for (std::size_t i = 0; i < n->childCount(); ++i)
        if (n->child(i)->name() == seg) return n->child(i);
    return nullptr;
}

// What a deferred entry's template keeps for its copies, and what its expansion is checked with.
Json templateContent(const Json& entry) {
    Json content = entry;
    // Without this a copy built from the content would become another deferred template instead of
    // the full object.
    content.erase("deferred");
    content.erase("id");
    return content;
}

// The kind an entry with "expand" names; empty when it names none.
std::string kindOf(const Json& entry) {
    // The entry must have an "expand" key, since a const Json may not be indexed with a missing
    // one; the callers here test for it first.
    return entry["expand"].is_string() ? entry["expand"].get<std::string>() : "";
}

// Walks one segment at a time, so "Door/#0/Handle" takes the child Door, its first child, then
// that one's child Handle. A failed step ends the walk with null; an empty rest returns n itself,
// and a trailing slash changes nothing.
Node* followPath(Node* n, std::string_view rest) {
    while (n && !rest.empty()) {
        std::size_t slash = rest.find('/');
        n = pickChild(n, rest.substr(0, slash));
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    }
    return n;
}
}  // namespace

// A scene read ahead, with the expansions of its deferred entries (by their place in doc) on their way.
struct SceneFiles::PreparedScene {
    Json doc;
    // The keys are addresses of entries inside doc, so doc must not be changed or copied elsewhere
    // once this is filled. The futures are shared because the builder sees this map as const and
    // takes copies of them.
    std::map<const Json*, std::shared_future<Expansion>> checks;
};

class SceneBuilder : public ReadContext {
public:
    SceneBuilder(SceneFiles& files, World& world, const SceneFiles::PreparedScene* prepared = nullptr)
        : files_(files), world_(world), prepared_(prepared) {
        staging_ = world.createStorageNode("(loading)");
    }
    // Runs after success and failure alike. A finished load has moved its objects out by then;
    // after an exception the half-built ones still hang under the staging node and go with it.
    ~SceneBuilder() override {
        if (staging_) world_.destroy(staging_);
    }

    // The names one file's references can see. Each prefab copy gets a scope of its own, so two
    // copies of a prefab can use the same ids without clashing.
    struct Scope {
        std::string file;
        std::vector<Node*> roots;
        std::map<std::string, Node*> ids;
    };

    void resolveLater(const Json& ref, std::function<void(Node*)> set) override {
        // scope_ and where_ are those addComponents() set just before reading the field, so this
        // may be called only from within a field's read. The target may be an object further down
        // the file, which is why the lookup waits for finish().
        pending_.push_back({ref.get<std::string>(), std::move(set), scope_, where_});
    }

    // Builds every top object of doc under the staging node; returns them.
    std::vector<Node*> buildDocument(const Json& doc, const std::string& file) {
        if (!doc.is_object() || !doc.contains("objects") || !doc["objects"].is_array())
            throw LoadError(file + ": expected an object with an \"objects\" list");
        Scope* scope = newScope(file);
        // The parent path starts empty, so the places in messages read "/Room/Door" after the file
        // name.
        for (const auto& entry : doc["objects"]) scope->roots.push_back(build(entry, staging_, scope, ""));
        return scope->roots;
    }

    // Call once, after everything is built and before a commit: until this returns, no reference
    // is set and no fault in a deferred expansion has been raised.
    void finish() {
        for (auto& check : checks_) check.get();  // the first fault found stops the load
        checks_.clear();
        for (auto& p : pending_) {
            // A "prefab:" reference loads its file here with a separate builder, so the list being
            // walked does not grow under the loop.
            Node* target = resolve(p.ref, *p.scope);
            if (!target) throw LoadError(p.where + ": dangling reference \"" + p.ref + "\"");
            try {
                p.set(target);
            } catch (const FieldError& e) {
                throw LoadError(p.where + ": " + e.what());
            }
        }
        // Validation comes after the references are set, so that a component is judged with those
        // fields filled in.
        for (auto& [node, where] : built_)
            for (auto& c : node->components())
                if (std::string err = c->validate(); !err.empty())
                    throw LoadError(where + ": " + c->type().name + ": " + err);
    }

    // Moves the staged top objects into the scene, then shows them in file order.
    void commitToScene(const std::vector<Node*>& tops) {
        // The wanted states are kept aside and every object is switched off before it moves. They
        // are switched on again in a second pass, so when the first one becomes active the others
        // are already in the scene.
        std::vector<bool> active;
        for (Node* n : tops) {
            active.push_back(n->activeSelf());
            n->setActive(false);
            n->setParent(nullptr, false);
        }
        for (std::size_t i = 0; i < tops.size(); ++i) tops[i]->setActive(active[i]);
    }

    // Keeps a prefab root as a template: moved into world storage, never shown.
    Node* commitToStorage(Node* top, const std::string& name) {
        // The holder is a new storage node, separate from the staging node, so the template
        // outlives the builder.
        Node* holder = world_.createStorageNode("prefab:" + name);
        top->setParent(holder, false);
        return top;
    }

private:
    struct Pending {
        std::string ref;
        std::function<void(Node*)> set;
        Scope* scope;
        std::string where;
    };

    // The returned pointer stays good while more scopes are added, because the vector holds them
    // through unique_ptr. Pending references and checks rely on that.
    Scope* newScope(const std::string& file) {
        scopes_.push_back(std::make_unique<Scope>());
        scopes_.back()->file = file;
        return scopes_.back().get();
    }

    // Understands three forms: "prefab:path" for a template root, "#id" with an optional path
    // below it, and "/Root/Child" from the scope's top objects. Other text gives null, which
    // finish() reports as dangling. A leading "#" here means an id, while in later segments
    // pickChild() takes it as an index.
    Node* resolve(const std::string& ref, Scope& scope) {
        if (ref.rfind("prefab:", 0) == 0) {
            Node* root = nullptr;
            LoadResult r = files_.loadPrefab(world_, ref.substr(7), root);
            if (!r) throw LoadError(r.error);
            return root;
        }
        if (!ref.empty() && ref[0] == '#') {
            std::size_t slash = ref.find('/');
            // For "#door/Panel" the slash is at 5, so four characters from position 1 give the id
            // "door", and the text from position 6, "Panel", is followed below that node.
            auto it =
                scope.ids.find(ref.substr(1, slash == std::string::npos ? std::string::npos : slash - 1));
            if (it == scope.ids.end()) return nullptr;
            return slash == std::string::npos
                       ? it->second
                       : followPath(it->second, std::string_view(ref).substr(slash + 1));
        }
        if (!ref.empty() && ref[0] == '/') {
            std::string_view rest = std::string_view(ref).substr(1);
            std::size_t slash = rest.find('/');
            std::string_view first = rest.substr(0, slash);
            // With several top objects of the same name, the first in file order is taken, even
            // when the rest of the path leads nowhere below it.
            for (Node* r : scope.roots)
                if (r->name() == first)
                    return slash == std::string_view::npos ? r : followPath(r, rest.substr(slash + 1));
            return nullptr;
        }
        return nullptr;
    }

    static Vec3 readVec3(const Json& j, const std::string& where, const char* what) {
        // A single number fills all three parts, so "scale": 2 means [2, 2, 2]; position and
        // rotation accept the same short form.
        if (j.is_number()) return Vec3(j.get<float>());
        if (!j.is_array() || j.size() != 3 || !j[0].is_number() || !j[1].is_number() || !j[2].is_number())
            throw LoadError(where + ": " + what + ": expected [x, y, z], got " + j.dump());
        return {j[0].get<float>(), j[1].get<float>(), j[2].get<float>()};
    }

    void applyObjectFields(Node* n, const Json& entry, const std::string& where) {
        for (auto it = entry.begin(); it != entry.end(); ++it) {
            const std::string& k = it.key();
            const Json& v = it.value();
            // These keys are handled by build() and its helpers, or have done their work by now.
            // They are listed so that they do not end in the unknown field error below.
            if (k == "name" || k == "id" || k == "components" || k == "children" || k == "prefab" ||
                k == "expand" || k == "deferred")
                continue;
            if (k == "tag") {
                if (!v.is_string()) throw LoadError(where + ": tag: expected a string");
                n->setTag(v.get<std::string>());
            } else if (k == "layer") {
                // A value that is neither an integer nor a string becomes -1, so one range check
                // refuses wrong types as well as numbers outside 0 to 31.
                int layer = v.is_number_integer() ? v.get<int>()
                            : v.is_string()       ? Layers::index(v.get<std::string>())
                                                  : -1;
                if (layer < 0 || layer > 31) throw LoadError(where + ": layer: unknown layer " + v.dump());
                n->setLayer(layer);
            } else if (k == "active") {
                if (!v.is_boolean()) throw LoadError(where + ": active: expected true or false");
                n->setActive(v.get<bool>());
            } else if (k == "position") {
                n->setLocalPosition(readVec3(v, where, "position"));
            } else if (k == "rotation") {
                n->setLocalEuler(readVec3(v, where, "rotation"));
            } else if (k == "scale") {
                n->setLocalScale(readVec3(v, where, "scale"));
            } else if (k.rfind("//", 0) == 0 || k == "comment") {
                // notes for the reader
            } else {
                throw LoadError(where + ": unknown object field \"" + k + "\"");
            }
        }
    }

    // Adds the components in list order and fills each from its entry's keys. References are only
    // noted here, so a component is not complete until finish() has run.
    void addComponents(Node* n, const Json& list, Scope* scope, const std::string& where) {
        if (!list.is_array()) throw LoadError(where + ": components: expected a list");
        for (const auto& cs : list) {
            if (!cs.is_object() || !cs.contains("type") || !cs["type"].is_string())
                throw LoadError(where + ": components: every entry needs a \"type\"");
            std::string typeName = cs["type"].get<std::string>();
            const TypeInfo* type = TypeRegistry::find(typeName);
            if (!type) throw LoadError(where + ": unknown component type \"" + typeName + "\"");
            if (!type->create)
                throw LoadError(where + ": component type \"" + typeName + "\" cannot be created");
            Component* c = n->addComponent(*type);
            for (auto it = cs.begin(); it != cs.end(); ++it) {
                const std::string& k = it.key();
                // Notes begin with "//" here too, but a key named "comment" is looked up as a
                // field, unlike in an object.
                if (k == "type" || k.rfind("//", 0) == 0) continue;
                std::string fieldWhere = where + ": " + typeName + "." + k;
                // Handled before the field lookup, so "enabled" works for a type that declares no
                // such field.
                if (k == "enabled") {
                    if (!it.value().is_boolean()) throw LoadError(fieldWhere + ": expected true or false");
                    c->setEnabled(it.value().get<bool>());
                    continue;
                }
                const FieldInfo* f = type->findField(k);
                if (!f) throw LoadError(where + ": " + typeName + " has no field \"" + k + "\"");
                // resolveLater() has no other way to learn the file and place of the reference, so
                // both must be set before the read.
                scope_ = scope;
                where_ = fieldWhere;
                try {
                    f->read(c, it.value(), *this);
                } catch (const FieldError& e) {
                    throw LoadError(fieldWhere + ": " + e.what());
                }
            }
        }
    }

    // Makes one object and, by recursion, what is below it. The order is expansion, prefab or new
    // node, then id, own fields, components and children, so an entry that copies a prefab can
    // override its fields and add to its components and children.
    Node* build(const Json& entryIn, Node* parent, Scope* scope, const std::string& parentPath) {
        // Prefabs and expansions nest objects across files; the depth of one file is checked as it is read.
        struct Depth {
            int& d;
            explicit Depth(int& d) : d(++d) {}
            ~Depth() { --d; }
        } depth(depth_);
        // The counter spans nested prefabs and expansions, because a builder has one depth_ for
        // all of them. The guard lowers it again on return and on an exception.
        if (depth_ > SceneFiles::kMaxContentDepth)
            throw LoadError(scope->file + ": " + parentPath + ": objects nested deeper than " +
                            std::to_string(SceneFiles::kMaxContentDepth) + " levels");
        if (entryIn.is_object() && entryIn.contains("deferred"))
            return buildDeferred(entryIn, parent, scope, parentPath);
        // A plain entry is used in place and not copied. Besides the cost, checkLater() finds
        // prepared checks by the entry's address, which a copy would not have.
        const Json* entryPtr = &entryIn;
        Json expanded;
        if (entryIn.is_object() && entryIn.contains("expand")) {
            expanded = expand(entryIn, scope, parentPath);
            entryPtr = &expanded;
        }
        const Json& entry = *entryPtr;
        if (!entry.is_object())
            throw LoadError(scope->file + ": " + parentPath + ": expected an object, got " + entry.dump());
        if (!entry.contains("name") || !entry["name"].is_string())
            throw LoadError(scope->file + ": " + parentPath + "/?: every object needs a \"name\"");
        std::string name = entry["name"].get<std::string>();
        std::string path = parentPath + "/" + name;
        std::string where = scope->file + ": " + path;

        Node* n = nullptr;
        if (entry.contains("prefab")) {
            if (!entry["prefab"].is_string()) throw LoadError(where + ": prefab: expected a path");
            std::string prefabPath = entry["prefab"].get<std::string>();
            // The set holds the prefabs being built further up the recursion, so meeting one again
            // is a cycle. Once a copy is done its path is erased, and a sibling may use the same
            // prefab.
            if (!stack_.insert(prefabPath).second)
                throw LoadError(where + ": prefab \"" + prefabPath + "\" includes itself");
            Json pdoc = files_.readDocument(prefabPath);
            std::string pfile = files_.labelOf(prefabPath);
            if (!pdoc.contains("objects") || !pdoc["objects"].is_array() || pdoc["objects"].size() != 1)
                throw LoadError(pfile + ": a prefab file holds exactly one object");
            Scope* inner = newScope(pfile);
            // The prefab's root is built straight under this entry's parent and becomes this
            // entry's node. It enters built_ in that inner call, so it is not added a second time
            // here.
            n = build(pdoc["objects"][0], parent, inner, parentPath);
            inner->roots.push_back(n);
            stack_.erase(prefabPath);
            // References wait for finish(), so a "/" path inside the prefab is compared with this
            // new name, not with the one in its file.
            n->setName(name);
        } else {
            n = world_.createNode(name, parent);
            built_.emplace_back(n, where);
        }
        // Uses the outer scope: a prefab root can thus have one id in its own file and another in
        // the file that places it.
        registerId(n, entry, *scope, where);
        applyObjectFields(n, entry, where);
        if (entry.contains("components")) addComponents(n, entry["components"], scope, where);
        if (entry.contains("children")) {
            if (!entry["children"].is_array()) throw LoadError(where + ": children: expected a list");
            for (const auto& c : entry["children"]) build(c, n, scope, path);
        }
        return n;
    }

    // The entry's "id", if any, names n within its file.
    static void registerId(Node* n, const Json& entry, Scope& scope, const std::string& where) {
        if (!entry.contains("id")) return;
        if (!entry["id"].is_string()) throw LoadError(where + ": id: expected a string");
        if (!scope.ids.emplace(entry["id"].get<std::string>(), n).second)
            throw LoadError(where + ": id \"" + entry["id"].get<std::string>() + "\" is used twice");
    }

    Json expand(const Json& entryIn, Scope* scope, const std::string& parentPath) {
        // Also runs on worker threads through checkLater(), so it may read the scope's file name
        // but must not touch the world, the nodes or the builder's changing state.
        SceneFiles::Expansion e = files_.runExpander(entryIn);
        throwIfFaulty(e, entryIn, scope, parentPath);
        Json expanded = std::move(e.result);
        // What the entry says about the object itself wins over the expansion.
        for (const char* k : {"name", "id", "tag", "layer", "active", "position", "rotation", "scale"})
            if (entryIn.contains(k) && expanded.is_object()) expanded[k] = entryIn[k];
        return expanded;
    }

    // Reports an unknown kind at the parent's path and an expander's own fault at the object's
    // path. It does nothing when the expansion worked.
    static void throwIfFaulty(const SceneFiles::Expansion& e, const Json& entryIn, const Scope* scope,
                              const std::string& parentPath) {
        if (e.unknownKind)
            throw LoadError(scope->file + ": " + parentPath + ": unknown expansion \"" + kindOf(entryIn) +
                            "\"");
        if (e.fault)
            throw LoadError(scope->file + ": " + parentPath + "/" + entryIn.value("name", "?") + ": " +
                            *e.fault);
    }

    // The check of a deferred entry's expansion: worked out when the scene was prepared, else now on a
    // worker, while the rest of the file is built. finish() waits for it.
    std::future<void> checkLater(const Json& entry, Json content, Scope* scope,
                                 const std::string& parentPath) {
        // Found only when the entry is the very one that prepareScene() visited. Entries from a
        // prefab file, an expansion or a template are not in the map and go to a worker below.
        if (prepared_)
            if (auto it = prepared_->checks.find(&entry); it != prepared_->checks.end()) {
                // An unknown kind may have had its expander added since: then it is checked again.
                auto ahead = it->second;
                // The work is already under way elsewhere, so this needs no thread: a deferred
                // launch runs inside the get() of finish(), on the loading thread, and waits there
                // for the prepared result.
                return std::async(std::launch::deferred,
                                  [this, ahead, content = std::move(content), scope, parentPath] {
                                      const SceneFiles::Expansion& e = ahead.get();
                                      if (e.unknownKind)
                                          expand(content, scope, parentPath);
                                      else
                                          throwIfFaulty(e, content, scope, parentPath);
                                  });
            }
        return std::async(std::launch::async, [this, content = std::move(content), scope, parentPath] {
            expand(content, scope, parentPath);
        });
    }

    // The object alone; its content is kept for the copies (instantiateTemplate).
    Node* buildDeferred(const Json& entry, Node* parent, Scope* scope, const std::string& parentPath) {
        std::string name =
            entry.contains("name") && entry["name"].is_string() ? entry["name"].get<std::string>() : "?";
        std::string where = scope->file + ": " + parentPath + "/" + name;
        if (!entry["deferred"].is_boolean()) throw LoadError(where + ": deferred: expected true or false");
        if (!entry["deferred"].get<bool>()) {
            // The flag is removed so that build() does not come straight back here. The rest is
            // then built as an ordinary object, from this copy.
            Json plain = entry;
            plain.erase("deferred");
            return build(plain, parent, scope, parentPath);
        }
        if (name == "?") throw LoadError(where + ": every object needs a \"name\"");
        if (entry.contains("prefab")) throw LoadError(where + ": a prefab copy cannot be deferred");
        Node* n = world_.createNode(name, parent);
        built_.emplace_back(n, where);
        // Only the object's own fields are applied now. Components, children and unknown fields
        // written in the entry are not looked at until a copy is made, so their faults appear
        // then.
        Json own = Json::object();
        for (const char* k : {"name", "tag", "layer", "active", "position", "rotation", "scale"})
            if (entry.contains(k)) own[k] = entry[k];
        applyObjectFields(n, own, where);
        if (n->activeSelf())
            throw LoadError(where +
                            ": a deferred object is a template and must be inactive (\"active\": false)");
        registerId(n, entry, *scope, where);
        Json rest = templateContent(entry);
        // An expansion is worked out now, so that faults in compact content stop the load as they
        // would without deferral; only its result waits.
        if (rest.contains("expand")) {
#ifdef __EMSCRIPTEN__  // the browser build has no threads
            expand(rest, scope, parentPath);
#else
            // The entry is passed for its address, by which a prepared check is found, and rest
            // for the content to expand. rest is copied because the component takes it over below.
            checks_.push_back(checkLater(entry, rest, scope, parentPath));
#endif
        }
        n->addComponent<DeferredContent>(files_, std::move(rest), scope->file);
        return n;
    }

    SceneFiles& files_;
    World& world_;
    const SceneFiles::PreparedScene* prepared_;
    Node* staging_ = nullptr;
    std::vector<std::unique_ptr<Scope>> scopes_;
    std::vector<Pending> pending_;
    std::vector<std::pair<Node*, std::string>> built_;
    std::set<std::string> stack_;
    // The scope and place of the field being read; they mean something only during a read.
    Scope* scope_ = nullptr;
    std::string where_;
    int depth_ = 0;
    // Last, so that a load given up early waits for its checks before the rest goes.
    std::vector<std::future<void>> checks_;
};

SceneFiles::SceneFiles(std::filesystem::path contentDir) : contentDir_(std::move(contentDir)) {}

SceneFiles::~SceneFiles() = default;

void SceneFiles::addExpander(std::string kind, Expander fn) {
    std::lock_guard lock(expandersMutex_);
    // Registering a kind again replaces its expander.
    expanders_[std::move(kind)] = std::move(fn);
}

// May be called from several threads at once. Failures come back as values, an unknown kind apart
// from a thrown fault, so that callers can add the place or try the kind again later.
SceneFiles::Expansion SceneFiles::runExpander(const Json& entry) const {
    Expander fn;
    {
        std::lock_guard lock(expandersMutex_);
        auto it = expanders_.find(kindOf(entry));
        if (it == expanders_.end()) return {Json(), true, std::nullopt};
        // The function is copied out and the lock released before it runs, so slow expanders do
        // not hold each other up and one may register another without a deadlock.
        fn = it->second;
    }
    try {
        return {fn(entry), false, std::nullopt};
    } catch (const std::exception& e) {
        return {Json(), false, std::string(e.what())};
    }
}

// Starts reading a scene for a later loadScene(), which takes the result once. prepared_ has no
// lock, so both belong on the same thread. The file is taken as it is now; an edit made before the
// load is not seen.
void SceneFiles::prepareScene(const std::string& name) {
#ifdef __EMSCRIPTEN__
    (void)name;
#else
    if (prepared_.count(name)) return;
    prepared_[name] = std::async(std::launch::async, [this, path = "scenes/" + name] {
        auto ready = std::make_unique<PreparedScene>();
        ready->doc = readDocument(path);
        // The deferred entries a load reaches (top objects and their children, not what an expansion
        // or a template will hold), each checked as its load would.
        std::function<void(const Json&)> visit = [&](const Json& entries) {
            if (!entries.is_array()) return;
            for (const Json& e : entries) {
                if (!e.is_object()) continue;
                if (e.contains("deferred")) {
                    // An entry with "deferred": false is passed over together with its children:
                    // buildDeferred() builds it from a copy, so addresses noted below it would
                    // never match.
                    if (e["deferred"] != true || !e.contains("expand")) continue;
                    ready->checks[&e] = std::async(std::launch::async, [this, content = templateContent(e)] {
                                            Expansion x = runExpander(content);
                                            x.result = Json();  // only whether it works is wanted
                                            return x;
                                        }).share();
                } else if (!e.contains("expand") && e.contains("children")) {
                    visit(e["children"]);
                }
            }
        };
        if (ready->doc.is_object() && ready->doc.contains("objects")) visit(ready->doc["objects"]);
        return ready;
    });
#endif
}

std::string SceneFiles::labelOf(const std::string& path) const {
    // Serves both as the path to open and as the name in messages: with the content directory
    // "content", "scenes/hall" becomes "content/scenes/hall.json".
    return (contentDir_ / (path + ".json")).string();
}

Json SceneFiles::readDocument(const std::string& path) const {
    std::string label = labelOf(path);
    return parseText(readFile(label), label);
}

namespace {
// Where the parser is, as "objects[2].children[0].position", for messages about a value.
class ParsePath {
public:
    // An array starts at -1 because element() steps the index before each item: the first item
    // makes it 0, and the third makes it 2. While it is -1, text() leaves the index out.
    void open(bool array) { frames_.push_back({array, -1, {}}); }
    void close() {
        if (!frames_.empty()) frames_.pop_back();
    }
    void key(std::string k) {
        if (!frames_.empty()) frames_.back().key = std::move(k);
    }
    void element() {
        // Does nothing inside an object, where key() has already named the value.
        if (!frames_.empty() && frames_.back().array) ++frames_.back().index;
    }
    std::string text() const {
        std::string out;
        for (const Frame& f : frames_) {
            if (f.array) {
                if (f.index >= 0) out += "[" + std::to_string(f.index) + "]";
            } else if (!f.key.empty()) {
                out += (out.empty() ? "" : ".") + f.key;
            }
        }
        return out.empty() ? "the top" : out;
    }

private:
    struct Frame {
        bool array;
        int index;
        std::string key;
    };
    std::vector<Frame> frames_;
};
}  // namespace

Json SceneFiles::parseText(const std::string& text, const std::string& label) {
    // Content is never nested this deep; refusing deeper files keeps every later walk of the
    // document (building, copying, printing in messages) far from the end of the stack. Numbers
    // must fit a float, which is what every number of a scene becomes.
    ParsePath path;
    auto check = [&](int depth, Json::parse_event_t event, Json& parsed) {
        using E = Json::parse_event_t;
        // Must come before open(): a container that starts is itself an item of the array around
        // it, so the outer index has to step first.
        if (event == E::object_start || event == E::array_start || event == E::value) path.element();
        if (event == E::object_start || event == E::array_start) {
            // The outermost object or array arrives with depth 0, so exactly kMaxContentDepth
            // levels are accepted.
            if (depth >= kMaxContentDepth)
                throw LoadError(label + ": " + path.text() + ": nested deeper than " +
                                std::to_string(kMaxContentDepth) + " levels");
            path.open(event == E::array_start);
        } else if (event == E::object_end || event == E::array_end) {
            path.close();
        } else if (event == E::key) {
            path.key(parsed.get<std::string>());
        } else if (event == E::value && parsed.is_number_float()) {
            const double v = parsed.get<double>();
            // 1e39 fits a double but not a float, whose largest value is about 3.4e38, so it is
            // refused here. Integers skip this test, as even the largest 64-bit one, about 1.8e19,
            // is within a float's range.
            if (!std::isfinite(v) || std::fabs(v) > std::numeric_limits<float>::max())
                throw LoadError(label + ": " + path.text() + ": the number " + parsed.dump() +
                                " is too large");
        }
        // Returning false would make the parser drop the element from the document.
        return true;
    };
    try {
        return Json::parse(text, check, true, /*ignore_comments=*/true);
    } catch (const Json::parse_error& e) {
        throw LoadError(label + ": " + e.what());
    } catch (const Json::exception& e) {
        // A number beyond a double, say: the parser's message has no place, so name where it stopped.
        throw LoadError(label + ": after " + path.text() + ": " + e.what());
    }
}

LoadResult SceneFiles::loadDocument(World& world, const Json& doc, const std::string& label) {
    return loadDocument(world, doc, label, nullptr);
}

LoadResult SceneFiles::loadDocument(World& world, const Json& doc, const std::string& label,
                                    const PreparedScene* prepared) {
    try {
        // The builder lives inside the try block, so its destructor has removed the staging node
        // before the error is returned.
        SceneBuilder b(*this, world, prepared);
        auto tops = b.buildDocument(doc, label);
        b.finish();
        b.commitToScene(tops);
        return {};
    } catch (const std::exception& e) {
        return {false, e.what()};
    }
}

LoadResult SceneFiles::loadScene(World& world, const std::string& name) {
    std::string path = "scenes/" + name;
    try {
        if (auto it = prepared_.find(name); it != prepared_.end()) {
            auto ahead = std::move(it->second);
            // Removed before get(), so a read that failed is not kept: the next load of this scene
            // reads the file again.
            prepared_.erase(it);
            std::unique_ptr<PreparedScene> ready = ahead.get();  // throws what reading it threw
            // ready stays alive through the call, which the builder needs because it looks up
            // checks by addresses inside this same document.
            return loadDocument(world, ready->doc, labelOf(path), ready.get());
        }
        Json doc = readDocument(path);
        return loadDocument(world, doc, labelOf(path));
    } catch (const std::exception& e) {
        return {false, e.what()};
    }
}

// Gives one template root per world and path, loaded on first use and shared by later references.
// root is written only on success.
LoadResult SceneFiles::loadPrefab(World& world, const std::string& path, Node*& root) {
    auto key = std::make_pair(&world, path);
    // An entry whose handle no longer yields a node counts as missing, and the prefab is loaded
    // again.
    if (auto it = prefabCache_.find(key); it != prefabCache_.end() && it->second) {
        root = it->second.get();
        return {};
    }
    try {
        Json doc = readDocument(path);
        std::string label = labelOf(path);
        SceneBuilder b(*this, world);
        auto tops = b.buildDocument(doc, label);
        if (tops.size() != 1) return {false, label + ": a prefab file holds exactly one object"};
        b.finish();
        root = b.commitToStorage(tops[0], path);
        prefabCache_[key] = root;
        return {};
    } catch (const std::exception& e) {
        return {false, e.what()};
    }
}

TH_DEFINE_TYPE(DeferredContent) {}

// Copies a template. One without deferred content is cloned by the world; for a deferred one the
// kept entry is built afresh, so each call runs its expander again. Null means failure, with the
// reason in the log.
Node* instantiateTemplate(World& world, const Node& original) {
    const auto* deferred = original.getComponent<DeferredContent>();
    if (!deferred) return world.instantiate(original);
    if (!deferred->files_) {
        Log::error(original.path() + ": a deferred template without its content");
        return nullptr;
    }
    try {
        SceneBuilder b(*deferred->files_, world);
        // Wrapped as a document with one object, the entry takes the same way as a file, with its
        // own scope for ids and the same checks.
        Json doc = {{"objects", Json::array({deferred->entry_})}};
        auto tops = b.buildDocument(doc, deferred->file_);
        b.finish();
        b.commitToScene(tops);
        Node* copy = tops.at(0);
        // As a copy would: the template's own state now, not the file's.
        copy->setName(original.name());
        copy->setTag(original.tag());
        copy->setLayer(original.layer());
        copy->setLocalPosition(original.localPosition());
        copy->setLocalRotation(original.localRotation());
        copy->setLocalScale(original.localScale());
        // Last, so that the copy has its name, tag, layer and transform before it can become
        // active. Until here it has the state from the entry, which buildDeferred() accepted only
        // as inactive.
        copy->setActive(original.activeSelf());
        return copy;
    } catch (const std::exception& e) {
        Log::error(e.what());
        return nullptr;
    }
}

void SceneFiles::installAsSceneLoader(World& world) {
    // The loader keeps a pointer to this SceneFiles, which must therefore outlive the world's use
    // of it. The world gets only true or false; the text stays in lastError_ and the log.
    world.setSceneLoader([this](World& w, const std::string& name) {
        LoadResult r = loadScene(w, name);
        if (!r) {
            lastError_ = r.error;
            Log::error(r.error);
        }
        return r.ok;
    });
}

}  // namespace th
