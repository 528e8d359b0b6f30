/*
 * Exercises AudioSystem against the real SDL mixer, using clips written to a temporary directory
 * just before each test. A typical test builds its own system, looks up a clip, creates a voice,
 * starts sounds on it, then reads the result back through the play record, the sound count and the
 * playing state. Sounds end on the mixer's own thread, so those endings are polled for rather than
 * assumed. Loudness is checked by having SDL write the mix to a file and finding its peak. A
 * derived fixture lowers the streaming threshold, and its tests also question SDL_mixer's global
 * music state directly.
 */
#include "platform/audio/audio_system.h"

#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "platform/core/log.h"
#include "platform/services/resources.h"
#include "tests/platform/audio/wav_fixture.h"
#include "tests/platform/services/temp_dir.h"

namespace th {
namespace {

// The log and the resource roots are static, shared by the whole process, so the fixture resets
// them around each test. It builds no AudioSystem itself: tests do that in their bodies, after the
// clips exist and after any settings or environment variables are in place.
class AudioSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::setEcho(false);
        Log::clear();
        // Click holds 1102 frames, about 2.2 KB, and ends almost at once. Long holds 44100 frames,
        // about 88 KB, and is still sounding when a test counts sounds right after starting them.
        test::writeWav(dir / "content/resources/Sounds/Click.wav", 0.05);
        test::writeWav(dir / "content/resources/Sounds/Long.wav", 2.0);
        // This file exists but cannot be decoded, a different failure from a path with no file
        // behind it.
        dir.write("content/resources/Sounds/Broken.wav", "RIFF nonsense");
        // The root is the directory above "resources", and clips are asked for without extension:
        // "Sounds/Click" finds content/resources/Sounds/Click.wav.
        Resources::setRoots({dir / "content"});
    }
    void TearDown() override { Resources::setRoots({}); }

    // Polls a condition of the mixer thread; generous so a loaded machine does not fail it.
    template <class F>
    static bool eventually(F cond) {
        // The condition is tested before the deadline, so one that already holds returns without
        // sleeping. The steady clock keeps the five seconds unaffected by changes to the system
        // time.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!cond()) {
            if (std::chrono::steady_clock::now() > until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    // The loudest sample of what `play` (which makes its own system) sent to the output: SDL's disk
    // driver writes it to a file, in real time.
    template <class F>
    int outputPeak(F play) {
        const auto out = dir / "mixed.raw";
        {
            // The variables must be set before `play` builds its system, because SDL picks its
            // driver when audio is initialised. The inner scope ends them before the file is read.
            test::ScopedEnv driver("SDL_AUDIODRIVER", "disk");
            test::ScopedEnv file("SDL_DISKAUDIOFILE", out.c_str());
            test::ScopedEnv delay("SDL_DISKAUDIODELAY", "1");
            // The system has to be destroyed inside `play`: closing the device is what completes
            // the file that is read below.
            play();
        }
        std::ifstream in(out, std::ios::binary);
        int peak = 0;
        std::int16_t sample = 0;
        // Samples are read as 16-bit values in host byte order, so the device's output format has
        // to match. Widening to int before taking the absolute value lets -32768 count as 32768.
        // An absent or empty file gives 0, the same as silence, so only a lower bound on the peak
        // proves that sound was written.
        while (in.read(reinterpret_cast<char*>(&sample), sizeof sample))
            peak = std::max(peak, std::abs(int(sample)));
        return peak;
    }

    test::TempDir dir;
};

TEST_F(AudioSystemTest, MissingOrUndecodableClipGivesNoneAndOneLogLine) {
    AudioSystem audio;
    ASSERT_TRUE(audio.audible());
    for (const char* path : {"Sounds/Nope", "Sounds/Broken"}) {
        // Clearing for each path makes the count of one below cover exactly the two lookups of
        // that path.
        Log::clear();
        EXPECT_EQ(audio.clip(path), nullptr) << path;
        EXPECT_EQ(audio.clip(path), nullptr) << path;  // cached: no second lookup, no second line
        EXPECT_EQ(Log::lines().size(), 1u) << path;
    }
    auto click = audio.clip("Sounds/Click");
    ASSERT_NE(click, nullptr);
    // A successful lookup is cached as well: both calls give the same object, not two equal ones.
    EXPECT_EQ(click, audio.clip("Sounds/Click"));
    // 0.05 * 22050 is cut to 1102 whole frames, about 0.04998 s, hence a tolerance instead of
    // equality.
    EXPECT_NEAR(click->length(), 0.05, 0.01);
}

TEST_F(AudioSystemTest, PlaysAreRecordedWithSourceClipAndStamp) {
    AudioSystem audio;
    const auto voice = audio.createVoice("Main Camera");
    auto click = audio.clip("Sounds/Click");
    // The stamp is frame, time and object path, supplied by the caller and expected back unchanged
    // in the record. The times and the volume are exact binary fractions, so they can be compared
    // with plain equality.
    ASSERT_TRUE(audio.play(voice, *click, false, {12, 0.25, "/Main Camera"}));
    ASSERT_TRUE(audio.playOneShot(voice, *click, 0.5f, {13, 0.5, "/Main Camera"}));
    ASSERT_EQ(audio.plays().size(), 2u);
    const auto& a = audio.plays()[0];
    EXPECT_EQ(a.source, "Main Camera");
    EXPECT_EQ(a.clip, "Sounds/Click");
    EXPECT_EQ(a.frame, 12u);
    EXPECT_EQ(a.time, 0.25);
    EXPECT_EQ(a.object, "/Main Camera");
    EXPECT_FALSE(a.oneShot);
    EXPECT_TRUE(a.mixed);
    EXPECT_TRUE(audio.plays()[1].oneShot);
    EXPECT_EQ(audio.plays()[1].volume, 0.5f);
}

TEST_F(AudioSystemTest, RecordIsABoundedRingOfTheLatestPlays) {
    AudioSettings settings;
    settings.playRecordSize = 3;
    AudioSystem audio(settings);
    const auto voice = audio.createVoice("v");
    auto click = audio.clip("Sounds/Click");
    // The limit is 3 and the frames run from 1 to 5, so 1 and 2 are pushed out, leaving 3 at the
    // front as the oldest and 5 at the back. Each play replaces the voice's former sound, yet all
    // are recorded: the record follows calls, not sounds still playing.
    for (std::uint64_t frame = 1; frame <= 5; ++frame) audio.play(voice, *click, false, {frame, 0, {}});
    ASSERT_EQ(audio.plays().size(), 3u);
    EXPECT_EQ(audio.plays().front().frame, 3u);
    EXPECT_EQ(audio.plays().back().frame, 5u);
}

TEST_F(AudioSystemTest, PlayReplacesTheMainSoundAndOneShotsAddUp) {
    AudioSystem audio;
    const auto voice = audio.createVoice("v");
    const auto other = audio.createVoice("other");
    auto longClip = audio.clip("Sounds/Long");
    audio.play(voice, *longClip, false, {});
    audio.play(voice, *longClip, false, {});  // the same clip started twice in a frame is heard once
    EXPECT_EQ(audio.soundCount(voice), 1u);
    // One-shots leave the main sound alone and do not replace each other: 1 main + 2 one-shots =
    // 3. The loop on the other voice is not counted here.
    audio.playOneShot(voice, *longClip, 1, {});
    audio.playOneShot(voice, *longClip, 1, {});
    audio.play(other, *longClip, true, {});
    EXPECT_EQ(audio.soundCount(voice), 3u);

    // Stopping ends the one-shots along with the main sound, otherwise the voice would still be
    // playing.
    audio.stop(voice);
    EXPECT_FALSE(audio.isPlaying(voice));
    EXPECT_TRUE(audio.isPlaying(other));  // stopping one voice leaves the others
    audio.destroyVoice(other);
    // A destroyed voice may still be asked about; it simply reads as not playing.
    EXPECT_FALSE(audio.isPlaying(other));
}

TEST_F(AudioSystemTest, ShortSoundEndsLoopKeepsGoing) {
    AudioSystem audio;
    const auto shot = audio.createVoice("shot");
    const auto loop = audio.createVoice("loop");
    auto click = audio.clip("Sounds/Click");
    audio.play(shot, *click, false, {});
    audio.play(loop, *click, true, {});
    EXPECT_TRUE(eventually([&] { return !audio.isPlaying(shot); }));
    // Both voices started the same 0.05 s clip together, so once the first has run out, the second
    // can only be sounding because it loops.
    EXPECT_TRUE(audio.isPlaying(loop));
}

TEST_F(AudioSystemTest, ManySoundsAtOnceGrowTheMixer) {
    AudioSettings settings;
    settings.mixChannels = 2;
    settings.maxMixChannels = 4;
    AudioSystem audio(settings);
    const auto voice = audio.createVoice("v");
    auto longClip = audio.clip("Sounds/Long");
    int mixed = 0;
    // Two channels serve the first two sounds, the mixer grows to its limit of 4 for the next two,
    // and the last two get no channel. Those return false but are still recorded, with `mixed`
    // unset.
    for (int i = 0; i < 6; ++i) mixed += audio.playOneShot(voice, *longClip, 1, {}) ? 1 : 0;
    EXPECT_EQ(mixed, 4);
    EXPECT_EQ(audio.soundCount(voice), 4u);
    EXPECT_FALSE(audio.plays().back().mixed);
}

TEST_F(AudioSystemTest, ClipsOutliveTheirSystem) {
    std::shared_ptr<AudioClip> click;
    {
        AudioSystem first;
        click = first.clip("Sounds/Click");
        ASSERT_TRUE(click && click->audible());
    }
    // The shared pointer keeps the clip object alive, but its sound data went with the first
    // system. The second one must therefore load its own before it can play the clip.
    EXPECT_FALSE(click->audible());
    AudioSystem second;
    const auto voice = second.createVoice("v");
    EXPECT_TRUE(second.play(voice, *click, false, {}));  // played from the new system's own copy
}

// The disk driver writes the mixed output to a file: the sound must be in it, at the voice's volume.
TEST_F(AudioSystemTest, PlayedSoundReachesTheOutputAtItsVolume) {
    auto peakOf = [&](float volume) {
        return outputPeak([&] {
            AudioSystem audio;
            EXPECT_TRUE(audio.audible());
            const auto voice = audio.createVoice("v");
            // The volume is set before the sound starts, so that no sample is mixed at full level
            // and raises the peak.
            audio.setVolume(voice, volume);
            audio.play(voice, *audio.clip("Sounds/Click"), false, {});
            // Waiting for the end keeps the system alive until the whole clip has been written
            // out.
            EXPECT_TRUE(eventually([&] { return !audio.isPlaying(voice); }));
        });
    };
    EXPECT_GT(peakOf(1.0f), 4000);  // the fixture's sine peaks at 8000
    // A quarter of 8000 is 2000, which leaves some room below the bound.
    EXPECT_LT(peakOf(0.25f), 2500);
    EXPECT_EQ(peakOf(0.0f), 0);
}

// Long clips (here anything from 16 KiB: Long and Medium, not Click) are read from their files as they
// play, on the mixer's one stream.
class StreamedClipTest : public AudioSystemTest {
protected:
    void SetUp() override {
        // The base must run first: it writes Click and Long and sets the roots these clips are
        // found under.
        AudioSystemTest::SetUp();
        test::writeWav(dir / "content/resources/Sounds/Medium.wav", 0.5);
        // At 20004 bytes this passes the 16384-byte threshold, so the failure happens while
        // opening a stream rather than while decoding. Medium, at 22094 bytes, passes it too.
        dir.write("content/resources/Sounds/BrokenLong.wav", "RIFF" + std::string(20000, 'x'));
        // The threshold only applies to systems built with these settings, so the tests here pass
        // them to every AudioSystem they make.
        settings.streamFromBytes = std::size_t{16} * 1024;
    }
    AudioSettings settings;
};

TEST_F(StreamedClipTest, LongClipStreamsWithItsLengthShortOneIsDecoded) {
    AudioSystem audio(settings);
    ASSERT_TRUE(audio.audible());
    auto longClip = audio.clip("Sounds/Long");
    ASSERT_NE(longClip, nullptr);
    EXPECT_TRUE(longClip->streamed());
    EXPECT_TRUE(longClip->audible());
    EXPECT_NEAR(longClip->length(), 2.0, 0.01);
    EXPECT_FALSE(audio.clip("Sounds/Click")->streamed());

    Log::clear();
    EXPECT_EQ(audio.clip("Sounds/BrokenLong"), nullptr);
    EXPECT_EQ(audio.clip("Sounds/BrokenLong"), nullptr);
    EXPECT_EQ(Log::lines().size(), 1u);
}

TEST_F(StreamedClipTest, StreamPlaysLoopsEndsAndStopsAsTheVoiceSays) {
    AudioSystem audio(settings);
    const auto once = audio.createVoice("once");
    auto medium = audio.clip("Sounds/Medium");
    ASSERT_TRUE(audio.play(once, *medium, false, {}));
    // SDL_mixer's music state is global and separate from its channels, so this shows the sound is
    // on the stream and not on a channel.
    EXPECT_TRUE(Mix_PlayingMusic());
    EXPECT_EQ(audio.soundCount(once), 1u);
    EXPECT_TRUE(eventually([&] { return !audio.isPlaying(once); }));  // ends by itself

    const auto looping = audio.createVoice("loop");
    ASSERT_TRUE(audio.play(looping, *medium, true, {}));
    ASSERT_TRUE(audio.play(looping, *medium, true, {}));  // replaces its own sound on the stream
    // 800 ms is longer than the 0.5 s clip, so a sound still present afterwards must have looped.
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    EXPECT_EQ(audio.soundCount(looping), 1u);
    EXPECT_TRUE(Mix_PlayingMusic());
    audio.stop(looping);
    EXPECT_FALSE(audio.isPlaying(looping));
    EXPECT_FALSE(Mix_PlayingMusic());

    ASSERT_TRUE(audio.play(looping, *medium, true, {}));
    audio.play(looping, *audio.clip("Sounds/Click"), true, {});  // a decoded sound replaces the stream
    EXPECT_FALSE(Mix_PlayingMusic());
    EXPECT_EQ(audio.soundCount(looping), 1u);
    audio.play(looping, *medium, true, {});
    // Destroying a voice has to release the stream as well, as stopping it does.
    audio.destroyVoice(looping);
    EXPECT_FALSE(Mix_PlayingMusic());
}

TEST_F(StreamedClipTest, StreamVolumeCarriesTheVoiceAndTheMaster) {
    AudioSystem audio(settings);
    const auto voice = audio.createVoice("music");
    audio.setVolume(voice, 0.5f);
    audio.setMasterVolume(0.5f);
    audio.play(voice, *audio.clip("Sounds/Long"), true, {});
    // Passing -1 reads the music volume without changing it. Voice and master multiply: 0.5 * 0.5
    // of the maximum 128 is 32. Raising the master to 1 then gives 64 while the sound is playing,
    // with no restart needed.
    EXPECT_EQ(Mix_VolumeMusic(-1), MIX_MAX_VOLUME / 4);
    audio.setMasterVolume(1);
    EXPECT_EQ(Mix_VolumeMusic(-1), MIX_MAX_VOLUME / 2);
    audio.setVolume(voice, 0);
    EXPECT_EQ(Mix_VolumeMusic(-1), 0);
}

// The master volume reaches a streamed sound once, as it does a decoded one.
TEST_F(StreamedClipTest, StreamReachesTheOutputAtTheMasterVolume) {
    const int peak = outputPeak([&] {
        AudioSystem audio(settings);
        ASSERT_TRUE(audio.audible());
        audio.setMasterVolume(0.25f);
        const auto voice = audio.createVoice("v");
        ASSERT_TRUE(audio.play(voice, *audio.clip("Sounds/Medium"), false, {}));
        EXPECT_TRUE(eventually([&] { return !audio.isPlaying(voice); }));
    });
    // Applied once, a master of 0.25 gives 2000. Applied twice it would give 500, and not at all
    // 8000; both fall outside these bounds.
    EXPECT_GT(peak, 1500);  // the fixture's sine peaks at 8000
    EXPECT_LT(peak, 2500);
}

TEST_F(StreamedClipTest, WhatCannotTakeTheStreamPlaysDecoded) {
    AudioSystem audio(settings);
    const auto first = audio.createVoice("first");
    const auto second = audio.createVoice("second");
    auto longClip = audio.clip("Sounds/Long");
    ASSERT_TRUE(audio.play(first, *longClip, true, {}));
    ASSERT_TRUE(audio.play(second, *longClip, true, {}));  // the stream is taken
    // A one-shot is decoded even on the voice that owns the stream, so the first voice now has one
    // streamed and one decoded sound.
    ASSERT_TRUE(audio.playOneShot(first, *longClip, 1, {}));
    EXPECT_EQ(audio.soundCount(first), 2u);
    EXPECT_EQ(audio.soundCount(second), 1u);

    audio.stop(first);
    EXPECT_FALSE(Mix_PlayingMusic());
    EXPECT_TRUE(audio.isPlaying(second));  // the decoded copy goes on
    audio.setVolume(second, 0.5f);
    EXPECT_EQ(Mix_VolumeMusic(-1), MIX_MAX_VOLUME);  // the stream is not second's
    // Playing again moves this voice from its channel to the stream. The count stays at 1 because
    // the decoded copy is replaced, not left running beside it.
    audio.play(second, *longClip, true, {});         // the stream is free again
    EXPECT_TRUE(Mix_PlayingMusic());
    EXPECT_EQ(audio.soundCount(second), 1u);
}

TEST_F(StreamedClipTest, StreamedClipsOutliveTheirSystem) {
    std::shared_ptr<AudioClip> longClip;
    {
        AudioSystem first(settings);
        longClip = first.clip("Sounds/Long");
        const auto voice = first.createVoice("v");
        ASSERT_TRUE(first.play(voice, *longClip, true, {}));
        // The clip is now in use twice, streamed and decoded, when the system is destroyed, so
        // both uses must be ended by the destructor.
        ASSERT_TRUE(first.playOneShot(voice, *longClip, 1, {}));
    }
    EXPECT_FALSE(Mix_PlayingMusic());
    EXPECT_FALSE(longClip->audible());
    AudioSystem second(settings);
    const auto voice = second.createVoice("v");
    EXPECT_TRUE(second.play(voice, *longClip, false, {}));  // from the new system's own stream
    EXPECT_TRUE(Mix_PlayingMusic());
}

TEST_F(AudioSystemTest, UnopenableDeviceCarriesOnMutedWithOneLogLine) {
    // This must come before the system, which opens the device when constructed. The fixture has
    // already cleared the log, so the one line below comes from that failed opening.
    test::ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
    AudioSystem audio;
    EXPECT_FALSE(audio.audible());
    ASSERT_EQ(Log::lines().size(), 1u);
    EXPECT_EQ(Log::lines()[0].level, LogLevel::Warning);

    auto click = audio.clip("Sounds/Click");
    ASSERT_NE(click, nullptr);  // the resource is there, only silent
    const auto voice = audio.createVoice("Main Camera");
    // A muted system reports that nothing was mixed but still records the call. Neither the lookup
    // nor the play adds a further log line.
    EXPECT_FALSE(audio.play(voice, *click, true, {1, 0, {}}));
    EXPECT_FALSE(audio.isPlaying(voice));
    ASSERT_EQ(audio.plays().size(), 1u);
    EXPECT_FALSE(audio.plays()[0].mixed);
    EXPECT_EQ(Log::lines().size(), 1u);
}

}  // namespace
}  // namespace th
