/*
 * Gives the controller and its subsystems short ways to the player, the camera, the settings,
 * sounds and labels. Most of them do nothing, or return null or false, when the object they need
 * is missing.
 */
#include "game/controller_helpers.h"

#include "game/ray_cast_sript.h"
#include "platform/audio/audio_source.h"
#include "platform/core/log.h"
#include "platform/store/store.h"
#include "platform/widgets/event_system.h"
#include "platform/widgets/graphic.h"

namespace game {

// The service is dereferenced unchecked, so a Store has to be registered before the first call.
th::Store& rayCastSript::prefs() const { return *world().service<th::Store>(); }

// The controller's node sits below the camera and the camera below the player, so the player is
// two levels up.
Node* rayCastSript::player() const {
    Node* cam = node()->parent();
    return cam ? cam->parent() : nullptr;
}

Node* rayCastSript::mainCamera() const { return node()->parent(); }

void rayCastSript::playSound(const char* resourcePath) {
    Node* cam = mainCamera();
    auto* source = cam ? cam->getComponent<th::AudioSource>() : nullptr;
    if (!source) return;
    th::ResourceRef<th::AudioClip> clip(resourcePath);
    // Just the value 1 counts as on. The muted way leaves the source's own clip as it was.
    if (prefs().getInt("Sound") != 1) return source->playMuted(clip);  // silent, though still recorded
    source->clip = std::move(clip);
    source->play();
}

void show(const Ref<Node>& n, bool on) {
    if (Node* p = n.get()) p->setActive(on);
}

bool shown(const Ref<Node>& n) { return n && n->shown(); }

th::Text* firstText(Node* n) { return n ? n->getComponentInChildren<th::Text>(true) : nullptr; }

void setText(Node* n, const std::string& s) {
    if (auto* t = firstText(n)) t->setText(s);
}

void setComponentEnabled(Node* n, const char* typeName, bool on) {
    const th::TypeInfo* t = th::TypeRegistry::find(typeName);
    if (!n || !t) return;
    if (th::Component* c = th::findComponentOfType(n, *t)) c->setEnabled(on);
}

bool rayCastSript::uiControlSelected() const {
    auto* events = world().service<th::EventSystem>();
    return events && events->currentSelected() != nullptr;
}

}  // namespace game
