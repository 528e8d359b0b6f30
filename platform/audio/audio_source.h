#pragma once
// A sound emitter on a scene object, playing through its world's AudioSystem. Plays only while enabled
// and shown (a play while switched off is recorded as muted); disabling or hiding it stops what it
// plays, and enabling it again plays the clip when playOnAwake is set (music switched back on).
#include <memory>

#include "platform/audio/audio_system.h"
#include "platform/core/component.h"
#include "platform/core/resource.h"

namespace th {

class AudioSource : public Component {
    TH_COMPONENT(AudioSource, Component)
public:
    ~AudioSource() override;

    ResourceRef<AudioClip> clip;  // a resource path, e.g. "Sounds/Click"
    float volume = 1;             // 0..1, applied at once also to what is playing
    bool loop = false;
    bool playOnAwake = true;

    // Starts `clip` from the beginning, replacing what this source played before (its one-shots go on).
    void play();
    // Plays `oneShot` over whatever this source plays, at volume x volumeScale.
    void playOneShot(const ResourceRef<AudioClip>& oneShot, float volumeScale = 1);
    // A play of `what` that the game's settings keep silent: recorded as muted, nothing heard, nothing
    // changed. play() and playOneShot() on a source switched off or hidden are recorded the same way.
    void playMuted(const ResourceRef<AudioClip>& what);
    void stop();
    bool isPlaying() const;
    // The voice it plays on; empty until the first play.
    VoiceId voice() const { return voice_; }

    void onEnable() override;
    void onDisable() override;
    void lateUpdate() override;

private:
    AudioSystem* audio() const;
    static const AudioClip* resolve(AudioSystem& system, const ResourceRef<AudioClip>& c);
    AudioSystem* ready();
    PlayStamp stamp() const;
    void recordMuted(const ResourceRef<AudioClip>& c, float volume, bool oneShot);
    VoiceId voice_;
    float appliedVolume_ = 1;
};

// Registers the audio component types for scene files and calls by name.
void registerAudioTypes();

}  // namespace th
