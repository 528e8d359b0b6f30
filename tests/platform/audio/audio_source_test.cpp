/*
 * Plays clips through audio sources in a small world and checks the audio system's record of
 * plays, so nothing has to be heard. The fixture writes the sound files, points the static
 * resource roots at them and installs the system into the world, which is how a source finds the
 * system it plays through. Sources are set up while their object is inactive, and the tests then
 * play, disable or destroy them and read back the entries, their flags and the sounds still
 * running.
 */
#include "platform/audio/audio_source.h"

#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/core/node.h"
#include "platform/core/world.h"
#include "platform/services/resources.h"
#include "tests/platform/audio/wav_fixture.h"
#include "tests/platform/services/temp_dir.h"

namespace th {
namespace {

constexpr double kDt = 1.0 / 60.0;

class AudioSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::setEcho(false);
        Log::clear();
        test::writeWav(dir / "content/resources/Sounds/Click.wav", 0.05);
        test::writeWav(dir / "content/resources/Sounds/Pick.wav", 0.05);
        test::writeWav(dir / "content/resources/Music/Theme.wav", 1.0);
        Resources::setRoots({dir / "content"});
        audio.install(world);
    }
    // The roots are static and would otherwise still name a folder that is removed along with the
    // fixture.
    void TearDown() override { Resources::setRoots({}); }

    // The object is switched off while the source is filled in, so that activation, which is what
    // triggers playOnAwake, sees the final clip and flag. The world keeps the object; the returned
    // pointer is good until the object is destroyed.
    AudioSource* addSource(const char* nodeName, const char* clip, bool playOnAwake = false) {
        Node* n = world.createNode(nodeName);
        n->setActive(false);
        auto* s = n->addComponent<AudioSource>();
        s->clip = std::string(clip);
        s->playOnAwake = playOnAwake;
        n->setActive(true);
        return s;
    }

    // Members are destroyed in reverse order: the world with its sources goes first, then the
    // audio system, then the files.
    test::TempDir dir;
    AudioSystem audio;
    World world;
};

TEST_F(AudioSourceTest, PlayedClipIsRecordedWithSourceNameAndFrame) {
    auto* camera = addSource("Main Camera", "");
    // Two frames move the clock on from its start, so the frame and time stamps compared below are
    // not just initial values.
    world.frame(kDt);
    world.frame(kDt);
    camera->clip = std::string("Sounds/Click");
    camera->play();
    camera->playOneShot(std::string("Sounds/Pick"));
    ASSERT_EQ(audio.plays().size(), 2u);
    EXPECT_EQ(audio.plays()[0].source, "Main Camera");
    EXPECT_EQ(audio.plays()[0].clip, "Sounds/Click");
    EXPECT_EQ(audio.plays()[0].frame, world.time().frameCount);
    EXPECT_EQ(audio.plays()[0].time, world.time().time);
    EXPECT_EQ(audio.plays()[1].clip, "Sounds/Pick");
    EXPECT_TRUE(audio.plays()[1].oneShot);
    EXPECT_TRUE(camera->isPlaying());
}

// A clip that cannot be found leaves no entry at all, unlike a play on a disabled source, which is
// recorded as muted. The log names the missing clip.
TEST_F(AudioSourceTest, MissingClipPlaysNothing) {
    auto* s = addSource("s", "Sounds/Nope");
    s->play();
    s->playOneShot(std::string("Sounds/AlsoNope"));
    EXPECT_TRUE(audio.plays().empty());
    EXPECT_FALSE(s->isPlaying());
    EXPECT_TRUE(Log::contains("Resource not found: \"Sounds/Nope\""));
}

TEST_F(AudioSourceTest, DisablingStopsAndEnablingReplaysWithPlayOnAwake) {
    auto* music = addSource("Music", "Music/Theme", true);
    music->loop = true;
    music->play();  // looped from here on
    ASSERT_TRUE(music->isPlaying());
    // Activation with playOnAwake has its own part in the record, so later entries are counted
    // from here, not from zero.
    const auto before = audio.plays().size();

    music->setEnabled(false);
    EXPECT_FALSE(music->isPlaying());
    music->play();  // a disabled source stays silent, its plays recorded as muted
    music->playOneShot(std::string("Sounds/Click"));
    EXPECT_FALSE(music->isPlaying());
    ASSERT_EQ(audio.plays().size(), before + 2);
    EXPECT_TRUE(audio.plays()[before].muted && audio.plays()[before].loop);
    EXPECT_TRUE(audio.plays()[before + 1].muted && audio.plays()[before + 1].oneShot);
    // The object field holds the path in the scene, while source holds the bare name.
    EXPECT_EQ(audio.plays()[before + 1].object, "/Music");

    music->setEnabled(true);
    EXPECT_TRUE(music->isPlaying());
    EXPECT_TRUE(audio.plays().back().loop);

    music->node()->setActive(false);  // hiding the object works the same way
    EXPECT_FALSE(music->isPlaying());
}

TEST_F(AudioSourceTest, ReflectedFieldsAndMethodsServeScenesAndCallsByName) {
    auto* s = addSource("Door", "Sounds/Click");
    const TypeInfo& type = AudioSource::staticType();
    for (const char* field : {"clip", "volume", "loop", "playOnAwake"})
        EXPECT_NE(type.findField(field), nullptr) << field;
    EXPECT_TRUE(s->call("play"));
    ASSERT_EQ(audio.plays().size(), 1u);
    EXPECT_EQ(audio.plays()[0].source, "Door");
    EXPECT_TRUE(s->call("stop"));
    EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioSourceTest, DestroyedSourceFallsSilent) {
    auto* s = addSource("s", "Music/Theme");
    // A looping sound does not end by itself, so its absence later must come from the destruction.
    s->loop = true;
    s->play();
    // The voice is copied out first because the source must not be touched after its object is
    // destroyed.
    const VoiceId voice = s->voice();
    ASSERT_EQ(audio.soundCount(voice), 1u);
    world.destroy(s->node());
    world.frame(kDt);
    EXPECT_EQ(audio.soundCount(voice), 0u);
}

// Two worlds in one process: each source plays through its own world's system and no other. The
// fixture's system holds the output device, so the second one records what it would play, unheard.
TEST_F(AudioSourceTest, EachWorldPlaysThroughItsOwnSystem) {
    World other;
    AudioSystem otherAudio;
    otherAudio.install(other);
    EXPECT_FALSE(otherAudio.audible());
    Node* n = other.createNode("Radio");
    auto* radio = n->addComponent<AudioSource>();
    radio->clip = std::string("Sounds/Pick");
    radio->playOnAwake = false;
    auto* here = addSource("Speaker", "Sounds/Click");

    radio->play();
    here->play();
    ASSERT_EQ(otherAudio.plays().size(), 1u);
    EXPECT_EQ(otherAudio.plays()[0].source, "Radio");
    EXPECT_FALSE(otherAudio.plays()[0].mixed);
    ASSERT_EQ(audio.plays().size(), 1u);
    EXPECT_EQ(audio.plays()[0].source, "Speaker");
    EXPECT_TRUE(here->isPlaying());
    // The second system has no output, so its play is recorded but not mixed, and the source does
    // not count as playing.
    EXPECT_FALSE(radio->isPlaying());

    World silent;  // a world with no system plays and records nothing
    auto* mute = silent.createNode("Mute")->addComponent<AudioSource>();
    mute->clip = std::string("Sounds/Click");
    mute->play();
    // Both counts staying at 1 shows that the source without a system did not fall back on another
    // world's.
    EXPECT_EQ(audio.plays().size(), 1u);
    EXPECT_EQ(otherAudio.plays().size(), 1u);
}

}  // namespace
}  // namespace th
