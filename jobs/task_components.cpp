#include "jobs/task_components.h"

#include "jobs/jobs_types.h"
#include "jobs/task_lists.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/render/mesh_renderer.h"
#include "platform/store/store.h"

namespace game {

namespace {
rayCastSript* findController(th::Component& self) {
    auto* c = self.world().findFirst<rayCastSript>();
    if (!c)
        th::Log::error(self.node()->path() +
                       ": no rayCastSript in the scene, so this task does not register");
    return c;
}

// A wall plastered on an earlier visit: offered no more, and shown with its own repaired look.
void restorePlastered(Node& wall, const th::ResourceRef<th::Texture>& look) {
    wall.setTag("Untagged");
    if (auto* renderer = wall.getComponent<th::MeshRenderer>()) {
        renderer->material().setTexture("_MainTex", look);
        renderer->material().setTexture("_BumpMap", std::shared_ptr<th::Texture>());
    }
}

// The once-per-house-and-job coin toss. With a stored key the object only takes its stored state;
// without one it rolls, stores the roll and, when present, counts in its room.
void registerTask(rayCastSript& c, Node& obj, TaskCategory category, std::string& hashKey,
                  const plastingScript* wall) {
    th::Store& store = c.prefs();
    hashKey = currentHashKey(c, obj);
    if (store.hasKey(hashKey)) {
        // The game stores 0 or 1; anything else (another build, an edited file) counts as absent
        // rather than adding itself to the house's total.
        const std::int32_t stored = store.getInt(hashKey);
        if (stored != 0 && stored != 1)
            th::Log::warn("stored task key \"" + hashKey + "\" holds " + std::to_string(stored) +
                          ", not 0 or 1; read as 0");
        bool present = stored == 1;
        if (wall && store.getInt(progress::isPlastedKey(hashKey)) == 1) restorePlastered(obj, wall->texture);
        if (present) ++c.totalTasks;
        obj.setActive(present);
        return;
    }
    int r = th::Random::range(0, 2);
    store.setInt(hashKey, r);
    if (wall) store.setInt(progress::isPlastedKey(hashKey), 0);
    if (r == 1) addTaskToRoom(c, category, roomOf(obj));
    c.totalTasks += r;
    obj.setActive(r == 1);
}
}  // namespace

void trashBagScript::awake() {
    rayCastSript* c = findController(*this);
    if (!c) return;
    RayCaster = c;
    registerTask(*c, *node(), TaskCategory::Trash, HashKey, nullptr);
}

void mouldScript::awake() {
    rayCastSript* c = findController(*this);
    if (!c) return;
    rayCaster = c;
    registerTask(*c, *node(), TaskCategory::Dirt, HashKey, nullptr);
}

void plastingScript::awake() {
    rayCastSript* c = findController(*this);
    if (!c) return;
    rayCaster = c;
    parents.bind(c);
    noOftasks.bind(c);
    tasksDone.bind(c);
    registerTask(*c, *node(), TaskCategory::Plaster, HashKey, this);
}

TH_DEFINE_TYPE(trashBagScript) {
    t.field("HashKey", &trashBagScript::HashKey);
    t.field("RayCaster", &trashBagScript::RayCaster);
}

TH_DEFINE_TYPE(mouldScript) {
    t.field("HashKey", &mouldScript::HashKey);
    t.field("rayCaster", &mouldScript::rayCaster);
}

TH_DEFINE_TYPE(plastingScript) {
    t.field("parents", &plastingScript::parents);
    t.field("noOftasks", &plastingScript::noOftasks);
    t.field("tasksDone", &plastingScript::tasksDone);
    t.field("HashKey", &plastingScript::HashKey);
    t.field("texture", &plastingScript::texture);
    t.field("rayCaster", &plastingScript::rayCaster);
}

void registerJobsTypes() {
    th::registerType<trashBagScript>();
    th::registerType<mouldScript>();
    th::registerType<plastingScript>();
}

}  // namespace game
