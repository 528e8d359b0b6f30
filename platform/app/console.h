#pragma once
// The automation console: runs a script of commands against a running game, one command a line
// (see docs/automation.md). Output is deterministic for a given script, seed and data folder.
#include <cstdint>
#include <istream>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "platform/core/world.h"

namespace th {

class AudioSystem;
class Store;

enum class TouchPhase { Down, Move, Up };

// What the console needs from the app around it.
class ConsoleHost {
public:
    virtual ~ConsoleHost() = default;
    virtual World& world() = 0;
    virtual Store& store() = 0;
    virtual void step() = 0;               // runs one frame
    virtual double frameTime() const = 0;  // seconds per frame
    virtual void touch(int id, TouchPhase phase, Vec2 screenPos) = 0;
    virtual bool key(const std::string& name, bool down) = 0;  // false: unknown key name
    // A UI object's rectangle on screen: screen pixels, origin bottom left (none: not a UI object).
    struct ScreenRect {
        Vec2 min, max;
        Vec2 centre() const { return (min + max) * 0.5f; }
    };
    virtual std::optional<ScreenRect> screenRect(Node& n) = 0;
    // What a touch at a screen point over UI object n reaches: the topmost UI raycast target there
    // (null: none, the touch goes to the world) and the scroll view that clips n away there (null: none).
    struct TouchReach {
        Node* hit = nullptr;
        const Node* clippedBy = nullptr;
    };
    virtual TouchReach touchReach(Node& n, Vec2 screenPos) = 0;
    virtual std::optional<std::string> textOf(Node& n) = 0;  // its text label, if any
    virtual bool lookAt(Node& target, std::string& error) = 0;
    virtual bool teleport(Vec3 position, std::string& error) = 0;
    // The walking player (null: none) and the on-screen stick that walks it: the stick's centre on
    // screen and how far from it a finger pushes the stick all the way (none: no stick shown).
    virtual Node* player() = 0;
    struct Stick {
        Vec2 centre;
        float reach;
    };
    virtual std::optional<Stick> joystick() = 0;
    virtual bool screenshot(const std::string& file, std::string& error) = 0;
    virtual const AudioSystem* audio() = 0;  // null: no sound system (nothing is recorded)
    virtual void quit() = 0;                 // as the exit confirmation: store committed
    virtual bool quitRequested() = 0;        // the game asked to quit
};

class Console {
public:
    // Longest runs a command may ask for, so that a typo (wait 1e30) cannot run for ever.
    static constexpr long long kMaxFrames = 1'000'000;
    static constexpr float kMaxSeconds = 3600;

    Console(ConsoleHost& host, std::ostream& out);

    // Runs a whole script; returns the exit status: 0 all expectations held, 1 one failed,
    // 2 a script or scene error (reported with its line).
    int run(std::istream& script);
    // Runs one line (for tests); false when it was an error that stops the script.
    bool runLine(const std::string& line, int lineNo);
    bool failed() const { return failures_ > 0; }
    bool stopped() const { return stopped_; }

    struct Token {
        std::string text;
        bool quoted = false;
    };
    // Splits at blanks; double quotes group (with \" and \\ escapes); # outside quotes starts a comment.
    static std::vector<Token> tokenize(const std::string& line, std::string& error);
    // Resolves a selector; null when nothing matches.
    Node* select(const std::string& sel);

    using Args = std::span<const Token>;  // a command line's arguments, after the command name
    // One command: its name, its usage (shown when the argument count is wrong), how many arguments it
    // takes and the function that runs it (false: an error that stops the script).
    struct Command {
        const char* name;
        const char* usage;
        std::size_t minArgs, maxArgs;
        bool (Console::*run)(Args args, int line);
    };
    static std::span<const Command> commands();

private:
    bool frames(Args a, int line);
    bool wait(Args a, int line);
    bool touch(Args a, int line);
    bool tap(Args a, int line);
    bool drag(Args a, int line);
    bool press(Args a, int line);
    bool key(Args a, int line);
    bool lookAt(Args a, int line);
    bool teleport(Args a, int line);
    bool walkTo(Args a, int line);
    bool call(Args a, int line);
    bool print(Args a, int line);
    bool field(Args a, int line);
    bool store(Args a, int line);
    bool storeDump(Args a, int line);
    bool storeSet(Args a, int line);
    bool log(Args a, int line);
    bool expect(Args a, int line);
    bool expectText(Args a, int line);
    bool expectField(Args a, int line);
    bool expectFieldNear(Args a, const std::string& have, int line);
    bool expectEnabled(Args a, int line);
    bool expectPos(Args a, int line);
    bool expectRot(Args a, int line);
    bool expectScale(Args a, int line);
    Node* poseArgs(Args a, Vec3& want, float& tol, int line);
    bool expectVec(Args a, const char* what, Vec3 (*read)(const Node&), int line);
    bool expectStore(Args a, int line);
    bool expectLog(Args a, int line);
    bool screenshot(Args a, int line);
    bool sounds(Args a, int line);
    bool expectSound(Args a, int line);
    bool expectNoSound(Args a, int line);
    bool quit(Args a, int line);
    bool crash(Args a, int line);

    bool error(int line, const std::string& what);
    void fail(int line, const std::string& what);
    Node* need(const std::string& sel, int line);  // an error when nothing matches
    bool parseFloat(const std::string& s, float& out);
    bool parseInt(const std::string& s, long long& out);
    bool parseNumbers(const std::string& s, std::vector<float>& out);
    Node* selectPath(std::string_view path);
    std::string describeStore(const std::string& key);
    std::optional<std::string> formatField(Node* n, const std::string& component, const std::string& field,
                                           std::string& error);
    std::optional<std::string> readField(Args a, int line);  // SEL COMPONENT FIELD, formatted
    bool callArg(Node& n, const std::string& method, const Token& v, CallArg& arg, int line);
    void runFrames(int n);
    template <class Fn>
    void forEachNewSound(Fn&& fn);
    bool walkTowards(Vec2 target, float seconds, int line);

    ConsoleHost& host_;
    std::ostream& out_;
    std::size_t logCursor_ = 0;
    std::uint64_t soundCursor_ = 0;  // plays recorded before the last `sounds`
    int failures_ = 0;
    bool stopped_ = false;
};

}  // namespace th
