/*
 * Turns a scene object's plays, stops and volume changes into calls on its world's AudioSystem.
 * play() and playOneShot() first go through ready(), which makes the voice when needed and brings
 * its volume up to date; when it gives no system, the request goes to recordMuted() instead.
 * lateUpdate() passes on later volume changes, and appliedVolume_ holds what the voice was last
 * given, so an unchanged volume costs no call.
 */
#include "platform/audio/audio_source.h"

#include "platform/core/node.h"
#include "platform/core/world.h"

namespace th {

TH_DEFINE_TYPE(AudioSource) {
    t.field("clip", &AudioSource::clip)
        .field("volume", &AudioSource::volume)
        .field("loop", &AudioSource::loop)
        .field("playOnAwake", &AudioSource::playOnAwake)
        .method("play", &AudioSource::play)
        .method("stop", &AudioSource::stop);
}

void registerAudioTypes() { registerType<AudioSource>(); }

AudioSource::~AudioSource() {
    if (auto* system = audio()) system->destroyVoice(voice_);
}

AudioSystem* AudioSource::audio() const { return node() ? world().service<AudioSystem>() : nullptr; }

// The world's system, decoded once per path there; a clip without a path (made in code) as it is.
const AudioClip* AudioSource::resolve(AudioSystem& system, const ResourceRef<AudioClip>& c) {
    // The raw pointer outlives the returned shared_ptr because the system's cache holds a
    // reference too.
    return c.path().empty() ? c.get() : system.clip(c.path()).get();
}

// The system's voice for this source, made on first use (ids of an earlier system are stale).
AudioSystem* AudioSource::ready() {
    if (!isActiveAndEnabled()) return nullptr;
    auto* system = audio();
    if (!system) return nullptr;
    if (voice_.system != 0 && voice_.system != system->serial()) voice_ = {};
    if (!voice_) {
        voice_ = system->createVoice(node()->name());
        // No volume in 0..1 equals -1, so the check below gives the new voice, which starts at 1,
        // this source's volume.
        appliedVolume_ = -1;
    }
    if (appliedVolume_ != volume) {
        system->setVolume(voice_, volume);
        appliedVolume_ = volume;
    }
    return system;
}

// Needs a node: callers ask for a stamp only once audio() has found a system, which it does only
// with one.
PlayStamp AudioSource::stamp() const {
    const Time& t = world().time();
    return {t.frameCount, t.time, node()->path()};
}

void AudioSource::recordMuted(const ResourceRef<AudioClip>& c, float v, bool oneShot) {
    auto* system = audio();
    if (system && !c.path().empty())
        system->recordMuted(node()->name(), c.path(), v, loop && !oneShot, oneShot, stamp());
}

void AudioSource::play() {
    auto* system = ready();
    if (!system) return recordMuted(clip, volume, false);
    if (const AudioClip* c = resolve(*system, clip)) system->play(voice_, *c, loop, stamp());
}

void AudioSource::playOneShot(const ResourceRef<AudioClip>& oneShot, float volumeScale) {
    auto* system = ready();
    // No voice scales a muted record, so volume is multiplied in here; below only the scale is
    // passed, and volume 0.5 with scale 0.5 comes to 0.25 either way.
    if (!system) return recordMuted(oneShot, volume * volumeScale, true);
    if (const AudioClip* c = resolve(*system, oneShot)) system->playOneShot(voice_, *c, volumeScale, stamp());
}

void AudioSource::playMuted(const ResourceRef<AudioClip>& what) { recordMuted(what, volume, false); }

void AudioSource::stop() {
    // Ends this source's one-shots as well, since the system halts every channel the voice holds.
    if (auto* system = audio()) system->stop(voice_);
}

bool AudioSource::isPlaying() const {
    auto* system = audio();
    return system && system->isPlaying(voice_);
}

void AudioSource::onEnable() {
    if (playOnAwake && !clip.empty()) play();
}

void AudioSource::onDisable() { stop(); }

void AudioSource::lateUpdate() {
    if (appliedVolume_ == volume || !voice_) return;
    if (auto* system = audio()) {
        system->setVolume(voice_, volume);
        appliedVolume_ = volume;
    }
}

}  // namespace th
