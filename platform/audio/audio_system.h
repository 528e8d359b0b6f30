#pragma once
// Sound output over SDL2_mixer, behind engine types only. A world's sources play through the system
// installed on it (world.service<AudioSystem>()); each system keeps its own voices, clips and record of
// plays. The process has one output device: the first system made holds it until it goes, and another
// one made meanwhile stays muted. When the device cannot be opened the game carries on muted: clips
// still resolve, plays are still recorded, nothing is heard. Main thread only.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/world.h"

struct Mix_Chunk;
struct _Mix_Music;  // NOLINT(bugprone-reserved-identifier): SDL_mixer names its Mix_Music so

namespace th {

class AudioSystem;

// A sound (WAV, OGG, ...) found by resource path under the resource roots. A system decodes a short
// one whole; a long one (AudioSettings::streamFromBytes) it opens for streaming and reads as it plays.
class AudioClip {
public:
    ~AudioClip();
    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;

    // The file at the path, not yet decoded; none (and a log line) when nothing is there. A system
    // plays it from its own copy, decoded or streamed (AudioSystem::clip).
    static std::shared_ptr<AudioClip> load(const std::string& path);

    const std::string& path() const { return path_; }
    const std::filesystem::path& file() const { return file_; }
    double length() const { return length_; }  // seconds; 0 when silent
    bool audible() const { return chunk_ != nullptr || music_ != nullptr; }
    bool streamed() const { return music_ != nullptr; }

private:
    friend class AudioSystem;
    AudioClip(std::string path, std::filesystem::path file)
        : path_(std::move(path)), file_(std::move(file)) {}
    std::string path_;
    std::filesystem::path file_;
    // The whole sound decoded; for a streamed clip, decoded on its first play that cannot stream.
    mutable Mix_Chunk* chunk_ = nullptr;
    _Mix_Music* music_ = nullptr;  // the opened stream of a long clip
    std::uint32_t owner_ = 0;      // serial of the system whose device decoded the chunk or opened the stream
    double length_ = 0;
};

// One sound emitter: a main sound (play replaces it) plus any number of one-shots on top.
struct VoiceId {
    std::uint32_t system = 0;  // serial of the AudioSystem that made it; ids of another are ignored
    std::uint32_t index = 0;
    std::uint32_t generation = 0;
    explicit operator bool() const { return generation != 0; }
    bool operator==(const VoiceId&) const = default;
};

// When a play happened, as the caller's world counts it, and who played it.
struct PlayStamp {
    std::uint64_t frame = 0;
    double time = 0;
    std::string object;  // the playing object's path, for the record
};

struct PlayRecord {
    std::string source;  // the voice's name
    std::string clip;    // resource path
    std::uint64_t frame = 0;
    double time = 0;
    float volume = 1;
    bool loop = false;
    bool oneShot = false;
    bool mixed = false;  // reached the mixer (false when muted or no channel was free)
    std::string object;  // the playing object's path
    bool muted = false;  // started while the settings keep it silent: recorded, never mixed
};

struct AudioSettings {
    int frequency = 44100;
    int outputChannels = 2;
    int bufferSamples = 1024;
    int mixChannels = 32;  // mixer channels at start; grows on demand up to maxMixChannels
    int maxMixChannels = 256;
    // A clip whose file is at least this big is streamed from it as it plays rather than decoded whole
    // into memory (the music). The mixer has one stream; other plays of such a clip decode it then.
    std::size_t streamFromBytes = std::size_t{1} << 20;
    std::size_t playRecordSize = 512;
};

class AudioSystem {
public:
    explicit AudioSystem(AudioSettings settings = {});
    ~AudioSystem();
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    // Makes this the world's AudioSystem service, until either of them goes.
    void install(World& world);
    bool audible() const { return open_; }
    std::uint32_t serial() const { return serial_; }  // tells systems apart across a process

    // Cached by resource path, misses too (one log line per missing path).
    std::shared_ptr<AudioClip> clip(std::string_view resourcePath);

    VoiceId createVoice(std::string name);
    void destroyVoice(VoiceId voice);  // stops its sounds
    void setVoiceName(VoiceId voice, std::string name);
    // 0..1; applies to the main sound at once and to what plays next.
    void setVolume(VoiceId voice, float volume);

    // Replaces the voice's main sound. True when it reached the mixer.
    bool play(VoiceId voice, const AudioClip& clip, bool loop, PlayStamp stamp);
    // Adds a sound over the voice's others at volume x volumeScale.
    bool playOneShot(VoiceId voice, const AudioClip& clip, float volumeScale, PlayStamp stamp);
    void stop(VoiceId voice);  // the main sound and its one-shots
    bool isPlaying(VoiceId voice) const;
    // Sounds of the voice still playing: its main sound and one-shots.
    std::size_t soundCount(VoiceId voice) const;

    void setMasterVolume(float volume);
    float masterVolume() const { return master_; }

    // Records a sound that was started while the settings keep it silent (sound effects off, its
    // source switched off), so that what the game would play stays visible; nothing is mixed.
    void recordMuted(std::string source, std::string clip, float volume, bool loop, bool oneShot,
                     PlayStamp stamp);

    // The most recent plays, oldest first, at most playRecordSize of them; playsRecorded() counts
    // every play ever recorded, so a reader can tell which ones it has not seen.
    const std::deque<PlayRecord>& plays() const { return plays_; }
    std::uint64_t playsRecorded() const { return playsRecorded_; }
    void clearPlays() { plays_.clear(); }

private:
    struct Voice {
        std::string name;
        std::uint32_t generation = 0;
        bool live = false;
        float volume = 1;
        int mainChannel = -1;
    };
    struct ChannelUse {
        VoiceId voice;
        bool main = false;
    };
    struct PathHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };

    Voice* find(VoiceId id);
    const Voice* find(VoiceId id) const;
    const AudioClip* usable(const AudioClip& clip);
    void record(PlayRecord r);
    int freeChannel();
    bool start(VoiceId id, const AudioClip& clip, float volume, bool loop, bool main);
    bool startStream(VoiceId id, const AudioClip& clip, float volume, bool loop);
    bool ownsPlaying(int channel, VoiceId id) const;
    bool ownsStream(VoiceId id) const;
    void releaseStream(VoiceId id);  // halts the voice's sound on the stream, if it has one
    void applyStreamVolume();
    void load(AudioClip& clip);
    Mix_Chunk* chunkOf(const AudioClip& clip);

    AudioSettings settings_;
    std::uint32_t serial_;
    bool sdlAudio_ = false;
    bool open_ = false;
    int outFrequency_ = 0;
    int outBytesPerFrame_ = 0;
    float master_ = 1;
    bool warnedFull_ = false;
    std::vector<Voice> voices_;
    std::vector<std::uint32_t> freeVoices_;
    std::vector<ChannelUse> channels_;
    VoiceId streamVoice_;  // whose main sound was last started on the mixer's one stream
    std::unordered_map<std::string, std::shared_ptr<AudioClip>, PathHash, std::equal_to<>> clips_;
    std::deque<PlayRecord> plays_;
    std::uint64_t playsRecorded_ = 0;
    ServiceLink link_;
};

}  // namespace th
