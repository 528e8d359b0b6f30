/*
 * Plays clips for voices through SDL_mixer and keeps a record of the plays. play() and
 * playOneShot() look up the voice, hand the clip to start() and record the outcome, heard or not.
 * start() gives a voice's main sound the mixer's single music stream if the clip is a streamed one
 * and the stream is free, and otherwise uses a mixer channel. channels_ and streamVoice_ note who
 * was given each output but are not cleared when a sound ends by itself, so they are read together
 * with the mixer's own playing state. Without an open device, voices and records still work.
 */
#include "platform/audio/audio_system.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/core/log.h"
#include "platform/services/resources.h"

namespace th {
namespace {
// SDL_mixer has one output per process: the system that holds it (it may be a muted one whose device
// failed to open). Never a way to find a system: worlds have theirs as a service.
const AudioSystem* deviceHolder = nullptr;
// Raised before use, so the first system gets 1 and 0 is left for ids that belong to no system.
std::uint32_t lastSerial = 0;

std::optional<std::filesystem::path> findSound(std::string_view path) {
    return Resources::find(path, {".wav", ".ogg"});
}

void undecodable(const std::filesystem::path& file) {
    Log::error("Cannot decode the sound " + file.string() + ": " + Mix_GetError());
}

// Clamping comes first because SDL_mixer takes a negative volume as a query and changes nothing.
// With its maximum of 128, 0.5 gives 64 and 1.7 gives 128.
int mixVolume(float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME)); }
}  // namespace

// A system that closes first frees its clips' sounds and nulls these pointers, so nothing is freed
// twice.
AudioClip::~AudioClip() {
    if (chunk_) Mix_FreeChunk(chunk_);
    if (music_) Mix_FreeMusic(music_);
}

// Only finds the file; the sound is decoded when an open system first needs it, through usable().
// Null when there is no such file.
std::shared_ptr<AudioClip> AudioClip::load(const std::string& path) {
    auto file = findSound(path);
    if (!file) return nullptr;
    return std::shared_ptr<AudioClip>(new AudioClip(path, *file));
}

AudioSystem::AudioSystem(AudioSettings settings) : settings_(settings), serial_(++lastSerial) {
    if (deviceHolder) {
        Log::warn("Audio: another audio system is already open; this one stays muted");
        return;
    }
    deviceHolder = this;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::warn(std::string("Audio device unavailable, the game carries on muted: ") + SDL_GetError());
        return;
    }
    // Kept apart from open_ so that the destructor undoes the SDL start exactly once; a failed
    // Mix_OpenAudio undoes it below and clears the flag.
    sdlAudio_ = true;
    Mix_Init(MIX_INIT_OGG);  // OGG also decodes without it in current SDL_mixer; failure is not fatal
    if (Mix_OpenAudio(settings_.frequency, MIX_DEFAULT_FORMAT, settings_.outputChannels,
                      settings_.bufferSamples) != 0) {
        Log::warn(std::string("Audio device unavailable, the game carries on muted: ") + Mix_GetError());
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        sdlAudio_ = false;
        return;
    }
    open_ = true;
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    // The device may open with other values than those asked for, and chunks are converted to what
    // it really uses, so clip lengths must be worked out from these.
    Mix_QuerySpec(&frequency, &format, &channels);
    outFrequency_ = frequency;
    outBytesPerFrame_ = static_cast<int>(SDL_AUDIO_BITSIZE(format) / 8) * channels;
    // channels_ mirrors the mixer's channels index for index, so it takes the number really
    // allocated.
    channels_.resize(static_cast<std::size_t>(Mix_AllocateChannels(std::max(1, settings_.mixChannels))));
}

AudioSystem::~AudioSystem() {
    if (deviceHolder == this) deviceHolder = nullptr;
    if (open_) {
        Mix_HaltChannel(-1);
        Mix_HaltMusic();
    }
    // Clips may be held beyond this system: they lose their sound but stay valid.
    for (auto& [path, clip] : clips_) {
        // Null entries are remembered failures, and a clip this system never decoded has nothing
        // to free. The freeing must come before Mix_CloseAudio below.
        if (!clip || clip->owner_ != serial_) continue;
        if (clip->chunk_) Mix_FreeChunk(clip->chunk_);
        if (clip->music_) Mix_FreeMusic(clip->music_);
        clip->chunk_ = nullptr;
        clip->music_ = nullptr;
        clip->length_ = 0;
    }
    clips_.clear();
    if (open_) {
        Mix_CloseAudio();
        Mix_Quit();
    }
    if (sdlAudio_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioSystem::install(World& world) {
    link_.release();
    link_.provide<AudioSystem>(world, this);
}

// Failures are cached as null too, so a missing or undecodable sound is looked for and logged
// once. With no device open the clip is returned undecoded, which still lets its plays be
// recorded.
std::shared_ptr<AudioClip> AudioSystem::clip(std::string_view resourcePath) {
    if (auto it = clips_.find(resourcePath); it != clips_.end()) return it->second;
    std::shared_ptr<AudioClip> clip;
    if (auto file = findSound(resourcePath)) {
        clip.reset(new AudioClip(std::string(resourcePath), *file));
        if (open_) {
            load(*clip);
            if (!clip->audible()) clip.reset();
        }
    }
    clips_.emplace(std::string(resourcePath), clip);
    return clip;
}

void AudioSystem::load(AudioClip& clip) {
    std::error_code error;
    const auto bytes = std::filesystem::file_size(clip.file_, error);
    // On an error file_size returns the largest possible value, which would pass for a huge file;
    // such a clip takes the decoding path instead.
    if (!error && bytes >= settings_.streamFromBytes) {
        clip.music_ = Mix_LoadMUS(clip.file_.c_str());
        // Mix_MusicDuration gives a negative number when it cannot tell; the length is then 0.
        if (clip.music_) clip.length_ = std::max(0.0, Mix_MusicDuration(clip.music_));
    } else {
        clip.chunk_ = Mix_LoadWAV(clip.file_.c_str());
        // The decoded bytes divided by bytes per second: 176400 bytes at 44100 Hz with 4 bytes a
        // frame (16-bit stereo) last 1 second.
        if (clip.chunk_ && outFrequency_ > 0 && outBytesPerFrame_ > 0)
            clip.length_ = static_cast<double>(clip.chunk_->alen) /
                           (static_cast<double>(outFrequency_) * outBytesPerFrame_);
    }
    if (!clip.audible()) {
        undecodable(clip.file_);
        return;
    }
    clip.owner_ = serial_;
}

// The clip as a whole decoded sound, for a play that cannot take the stream; decoded once and kept.
Mix_Chunk* AudioSystem::chunkOf(const AudioClip& clip) {
    // A failed decode is not remembered: chunk_ stays null, so the next such play tries the file
    // again.
    if (!clip.chunk_ && clip.music_) {
        clip.chunk_ = Mix_LoadWAV(clip.file_.c_str());
        if (!clip.chunk_) undecodable(clip.file_);
    }
    return clip.chunk_;
}

VoiceId AudioSystem::createVoice(std::string name) {
    std::uint32_t index;
    if (!freeVoices_.empty()) {
        index = freeVoices_.back();
        freeVoices_.pop_back();
    } else {
        index = static_cast<std::uint32_t>(voices_.size());
        voices_.emplace_back();
    }
    Voice& v = voices_[index];
    v.name = std::move(name);
    v.live = true;
    v.volume = 1;
    v.mainChannel = -1;
    // Makes ids of the slot's former voices stale: once slot 3 is handed out as generation 2, an
    // old id with index 3 and generation 1 finds nothing.
    ++v.generation;
    return {serial_, index, v.generation};
}

AudioSystem::Voice* AudioSystem::find(VoiceId id) {
    return const_cast<Voice*>(static_cast<const AudioSystem*>(this)->find(id));
}

// Null for an id of another system, a destroyed voice or a reused slot; the public calls then do
// nothing, which makes stale ids harmless to pass.
const AudioSystem::Voice* AudioSystem::find(VoiceId id) const {
    if (id.system != serial_ || id.index >= voices_.size()) return nullptr;
    const Voice& v = voices_[id.index];
    return v.live && v.generation == id.generation ? &v : nullptr;
}

void AudioSystem::destroyVoice(VoiceId id) {
    Voice* v = find(id);
    if (!v) return;
    // Must run while the voice is still live, since stop() looks it up with find() and would
    // otherwise leave its sounds playing.
    stop(id);
    v->live = false;
    v->name.clear();
    freeVoices_.push_back(id.index);
}

void AudioSystem::setVoiceName(VoiceId id, std::string name) {
    if (Voice* v = find(id)) v->name = std::move(name);
}

void AudioSystem::setVolume(VoiceId id, float volume) {
    Voice* v = find(id);
    if (!v) return;
    v->volume = std::clamp(volume, 0.0f, 1.0f);
    // mainChannel can outlast its sound and the channel may have gone to another voice since, so
    // ownership is checked first.
    if (ownsPlaying(v->mainChannel, id)) Mix_Volume(v->mainChannel, mixVolume(v->volume));
    if (ownsStream(id)) applyStreamVolume();
}

bool AudioSystem::ownsStream(VoiceId id) const {
    // The mixer is asked as well because streamVoice_ keeps its value after a track runs out.
    return open_ && id && streamVoice_ == id && Mix_PlayingMusic();
}

// The master volume does not reach the stream in the mixer: the stream's volume carries both.
void AudioSystem::applyStreamVolume() {
    const Voice* v = find(streamVoice_);
    // Voice 0.5 under master 0.5 gives 0.25, so 32 of 128.
    Mix_VolumeMusic(mixVolume((v ? v->volume : 0) * master_));
}

// The range check comes first: -1 means no channel here, but to Mix_Playing it means all channels
// together.
bool AudioSystem::ownsPlaying(int channel, VoiceId id) const {
    return open_ && channel >= 0 && static_cast<std::size_t>(channel) < channels_.size() &&
           channels_[static_cast<std::size_t>(channel)].voice == id && Mix_Playing(channel);
}

const AudioClip* AudioSystem::usable(const AudioClip& clip) {
    // With no device every start fails here, yet play() and playOneShot() still record the
    // attempt.
    if (!open_) return nullptr;
    if (clip.audible() && clip.owner_ == serial_) return &clip;
    // A clip resolved before this system opened, or by another one: use this system's copy.
    auto own = this->clip(clip.path_);
    return own && own->audible() ? own.get() : nullptr;
}

int AudioSystem::freeChannel() {
    for (std::size_t ch = 0; ch < channels_.size(); ++ch)
        if (!Mix_Playing(static_cast<int>(ch))) return static_cast<int>(ch);
    const int have = static_cast<int>(channels_.size());
    // Doubles the channels up to the limit: with 16 busy and a limit of 24 it asks for 24 and
    // returns 16, the first new one. At the limit it gives up, and it never asks for fewer, which
    // would cut off playing sounds.
    const int want = std::min(std::max(1, have * 2), settings_.maxMixChannels);
    if (want <= have) return -1;
    channels_.resize(static_cast<std::size_t>(Mix_AllocateChannels(want)));
    return static_cast<int>(channels_.size()) > have ? have : -1;
}

// The id must be live, as both callers have checked: the voice is looked up again at the end
// without a null test.
bool AudioSystem::start(VoiceId id, const AudioClip& clip, float volume, bool loop, bool main) {
    const AudioClip* c = usable(clip);
    if (!c) return false;
    // The one stream plays a voice's main sound; what cannot have it plays decoded, as short clips do.
    if (c->music_ && main && !ownsStream(streamVoice_)) return startStream(id, *c, volume, loop);
    Mix_Chunk* chunk = chunkOf(*c);
    if (!chunk) return false;
    const int ch = freeChannel();
    if (ch < 0) {
        if (!warnedFull_) Log::warn("Audio: every mixer channel is busy; sounds are dropped");
        warnedFull_ = true;
        return false;
    }
    // A channel keeps the volume of its last sound, so it is set before the new one starts.
    Mix_Volume(ch, mixVolume(volume));
    if (Mix_PlayChannel(ch, chunk, loop ? -1 : 0) < 0) {
        Log::error("Cannot play " + c->path_ + ": " + Mix_GetError());
        return false;
    }
    channels_[static_cast<std::size_t>(ch)] = {id, main};
    if (main) find(id)->mainChannel = ch;
    return true;
}

bool AudioSystem::startStream(VoiceId id, const AudioClip& clip, float volume, bool loop) {
    // Claimed before the start and given back if that fails, so a failed track leaves no owner
    // behind.
    streamVoice_ = id;
    Mix_VolumeMusic(mixVolume(volume * master_));
    if (Mix_PlayMusic(clip.music_, loop ? -1 : 0) != 0) {
        Log::error("Cannot play " + clip.path_ + ": " + Mix_GetError());
        streamVoice_ = {};
        return false;
    }
    return true;
}

void AudioSystem::record(PlayRecord r) {
    if (settings_.playRecordSize == 0) return;
    // Drops the oldest record when full, while playsRecorded_ goes on counting: with room for 100,
    // 130 plays leave 100 records and a count of 130.
    if (plays_.size() >= settings_.playRecordSize) plays_.pop_front();
    plays_.push_back(std::move(r));
    ++playsRecorded_;
}

void AudioSystem::recordMuted(std::string source, std::string clip, float volume, bool loop, bool oneShot,
                              PlayStamp stamp) {
    // The false says it was not mixed and the final true marks it as muted on purpose; play() and
    // playOneShot() leave that last mark out.
    record({std::move(source), std::move(clip), stamp.frame, stamp.time, volume, loop, oneShot, false,
            std::move(stamp.object), true});
}

bool AudioSystem::play(VoiceId id, const AudioClip& clip, bool loop, PlayStamp stamp) {
    Voice* v = find(id);
    if (!v) return false;
    if (ownsPlaying(v->mainChannel, id)) Mix_HaltChannel(v->mainChannel);
    v->mainChannel = -1;
    // Must come before start(), which streams only when the stream is free; a voice restarting its
    // own music would otherwise have the whole file decoded.
    releaseStream(id);
    const bool mixed = start(id, clip, v->volume, loop, true);
    record({v->name, clip.path_, stamp.frame, stamp.time, v->volume, loop, false, mixed,
            std::move(stamp.object)});
    return mixed;
}

bool AudioSystem::playOneShot(VoiceId id, const AudioClip& clip, float volumeScale, PlayStamp stamp) {
    Voice* v = find(id);
    if (!v) return false;
    // A scale may go above 1, but the result may not: 0.8 x 1.5 = 1.2 plays and is recorded as 1.
    const float volume = std::clamp(v->volume * volumeScale, 0.0f, 1.0f);
    const bool mixed = start(id, clip, volume, false, false);
    record(
        {v->name, clip.path_, stamp.frame, stamp.time, volume, false, true, mixed, std::move(stamp.object)});
    return mixed;
}

void AudioSystem::stop(VoiceId id) {
    Voice* v = find(id);
    if (!v) return;
    for (std::size_t ch = 0; ch < channels_.size(); ++ch) {
        if (channels_[ch].voice == id) {
            if (open_) Mix_HaltChannel(static_cast<int>(ch));
            channels_[ch] = {};
        }
    }
    v->mainChannel = -1;
    releaseStream(id);
}

void AudioSystem::releaseStream(VoiceId id) {
    // The halt comes before the claim is cleared, because ownsStream() compares against
    // streamVoice_. A track that has already run out only loses its claim.
    if (ownsStream(id)) Mix_HaltMusic();
    if (streamVoice_ == id) streamVoice_ = {};
}

bool AudioSystem::isPlaying(VoiceId id) const { return soundCount(id) > 0; }

// Counts one-shots too: a streamed track with two one-shots over it gives 3, and isPlaying() stays
// true until the last of them ends.
std::size_t AudioSystem::soundCount(VoiceId id) const {
    if (!open_ || !find(id)) return 0;
    std::size_t n = 0;
    for (std::size_t ch = 0; ch < channels_.size(); ++ch)
        if (ownsPlaying(static_cast<int>(ch), id)) ++n;
    return n + (ownsStream(id) ? 1 : 0);
}

void AudioSystem::setMasterVolume(float volume) {
    // Stored even while muted. The mixer's master scales the channels, so only a playing stream
    // needs its volume worked out again; a later one reads master_ in startStream().
    master_ = std::clamp(volume, 0.0f, 1.0f);
    if (!open_) return;
    Mix_MasterVolume(mixVolume(master_));
    if (ownsStream(streamVoice_)) applyStreamVolume();
}

}  // namespace th
