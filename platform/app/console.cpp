/*
 * Runs automation scripts against a live game, one command to a line. run reads the lines; runLine
 * splits one into tokens, finds the command in a table, checks the number of arguments and calls
 * its handler, which acts through ConsoleHost and steps frames where the game needs time to react.
 * Two bad outcomes are kept apart: error stops the script and gives status 2, while fail counts a
 * missed expectation and lets the script go on, for a final status of 1. Two cursors remember how
 * far the log and the sound record have been reported.
 */
#include "platform/app/console.h"

#include <unistd.h>

#include <charconv>
#include <cmath>
#include <csignal>

#include "platform/audio/audio_system.h"
#include "platform/core/float_text.h"
#include "platform/core/log.h"
#include "platform/physics/character_mover.h"
#include "platform/store/store.h"

namespace th {

namespace {
std::string fmtVec(Vec3 v) {
    return "(" + formatFloat(v.x) + ", " + formatFloat(v.y) + ", " + formatFloat(v.z) + ")";
}

// Screen pixels, rounded to a hundredth so the output stays the same from build to build.
std::string fmtRect(const ConsoleHost::ScreenRect& r) {
    // 12.3456 becomes 1234.56, rounds to 1235 and prints as 12.35.
    auto px = [](float v) { return formatFloat(std::round(v * 100.0f) / 100.0f); };
    return "(" + px(r.min.x) + ", " + px(r.min.y) + ", " + px(r.max.x) + ", " + px(r.max.y) + ")";
}

// Euler angles in degrees, rounded to a thousandth so that quaternion noise (359.99998) reads as 0.
std::string fmtAngles(Vec3 v) {
    auto tidy = [](float d) {
        float r = std::round(d * 1000.0f) / 1000.0f;
        // -0.0004 rounds to minus zero, which compares equal to zero and so is replaced by plain
        // 0.
        return r >= 360.0f || r == 0.0f ? 0.0f : r;  // also folds -0
    };
    return fmtVec({tidy(v.x), tidy(v.y), tidy(v.z)});
}

// A clip as expect-sound names it: the resource path, or its beginning followed by * ("Sounds/Footstep*").
bool clipMatches(const std::string& pattern, const std::string& clip) {
    if (!pattern.empty() && pattern.back() == '*')
        return clip.rfind(pattern.substr(0, pattern.size() - 1), 0) == 0;
    return clip == pattern;
}

// n is root or lies below it.
bool within(const Node& n, const Node& root) {
    // The walk starts at n itself, so a node counts as within itself.
    for (const Node* p = &n; p; p = p->parent())
        if (p == &root) return true;
    return false;
}

// A decimal index as in "#k"; false when it is not all digits or too large to be an index.
bool parseIndex(std::string_view digits, std::size_t& k) {
    // Nine digits reach at most 999999999, which fits a 32-bit size, so the sum below cannot
    // overflow.
    if (digits.empty() || digits.size() > 9) return false;
    k = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
        k = k * 10 + std::size_t(c - '0');
    }
    return true;
}

// "NAME#k" -> NAME and k (0 when there is no #k suffix); false when the suffix is not an index.
bool splitIndex(const std::string& s, std::string& name, std::size_t& k) {
    k = 0;
    // The last # counts: "a#b#2" gives the name "a#b" and index 2, while "a#b" is refused because
    // "b" is not an index.
    std::size_t hash = s.rfind('#');
    if (hash == std::string::npos) {
        name = s;
        return true;
    }
    name = s.substr(0, hash);
    return parseIndex(std::string_view(s).substr(hash + 1), k);
}

// The objects of one level of a path: the scene roots or a node's children.
std::vector<Node*> levelOf(const World& w, const Node* parent) {
    // Gives a list of its own, so selectPath can narrow a level to one node without touching the
    // world.
    std::vector<Node*> out;
    if (!parent)
        for (const auto& r : w.roots()) out.push_back(r.get());
    else
        for (std::size_t i = 0; i < parent->childCount(); ++i) out.push_back(parent->child(i));
    return out;
}
}  // namespace

Console::Console(ConsoleHost& host, std::ostream& out) : host_(host), out_(out) {
    // Starts at the end of the log, so the log command shows what is written from now on. The
    // sound cursor starts at the current count for the same reason.
    logCursor_ = Log::lines().size();
    if (const AudioSystem* a = host_.audio()) soundCursor_ = a->playsRecorded();
}

// Splits a line into words and quoted strings and drops a comment. A quoted token is marked,
// because callArg and expectField treat quoted text differently. On an unclosed quote the list is
// empty, just as for a blank line, so the caller has to look at error first.
std::vector<Console::Token> Console::tokenize(const std::string& line, std::string& error) {
    std::vector<Token> out;
    std::size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        // A # opens a comment only at the start of a word, so the index in "tag:Enemy#2" or
        // "/Yard/#3" is kept.
        if (c == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t')) break;
        Token t;
        if (c == '"') {
            t.quoted = true;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char d = line[i++];
                if (d == '\\' && i < line.size()) {
                    char e = line[i++];
                    t.text += e == 'n' ? '\n' : e == 't' ? '\t' : e;
                } else if (d == '"') {
                    closed = true;
                    break;
                } else {
                    t.text += d;
                }
            }
            if (!closed) {
                error = "unclosed quote";
                return {};
            }
        } else {
            // Inside a bare word a quote is an ordinary character. A selector with a blank in it
            // must therefore be quoted as a whole, as in press "text:New game".
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
                t.text += line[i++];
        }
        out.push_back(std::move(t));
    }
    return out;
}

// Finds an object by path, tag, component type or label. Null covers no match, a malformed index,
// an unknown type and an unknown prefix alike, and nothing is printed; commands that need the
// object go through need instead. The tag, type and text forms look at shown objects only, while a
// path may also end at a hidden one.
Node* Console::select(const std::string& sel) {
    World& w = host_.world();
    if (sel.empty()) return nullptr;
    if (sel[0] == '/') return selectPath(sel);
    // Returns match number k, counted from 0 in the order forEachNode visits: "tag:Enemy#2" is the
    // third shown Enemy, and without a suffix k is 0 and the first one wins.
    auto nth = [&](auto&& match, std::size_t k) -> Node* {
        Node* found = nullptr;
        w.forEachNode([&](Node& n) {
            if (match(n)) {
                if (k == 0) return found = &n, false;
                --k;
            }
            return true;
        });
        return found;
    };
    if (sel.rfind("tag:", 0) == 0) {
        std::string tag;
        std::size_t k;
        if (!splitIndex(sel.substr(4), tag, k)) return nullptr;
        return nth([&](Node& n) { return n.shown() && n.tag() == tag; }, k);
    }
    if (sel.rfind("type:", 0) == 0) {
        std::string type;
        std::size_t k;
        if (!splitIndex(sel.substr(5), type, k)) return nullptr;
        const TypeInfo* t = TypeRegistry::find(type);
        if (!t) return nullptr;
        return nth(
            [&](Node& n) {
                if (!n.shown()) return false;
                // isA also accepts derived types, so a base type finds them too. Disabled
                // components do not count.
                for (auto& c : n.components())
                    if (c->enabled() && c->type().isA(*t)) return true;
                return false;
            },
            k);
    }
    if (sel.rfind("text:", 0) == 0) {
        // Takes the rest as it is, without an index suffix, so a label holding # can be matched.
        // The whole label must be equal, not a part of it.
        std::string text = sel.substr(5);
        return nth(
            [&](Node& n) {
                if (!n.shown()) return false;
                auto t = host_.textOf(n);
                return t && *t == text;
            },
            0);
    }
    return nullptr;
}

// Names match at each level, "#k" picks child k of the level. Of every object the whole path names,
// the first shown one wins, else the first of all: a live house before its inactive template.
Node* Console::selectPath(std::string_view path) {
    std::vector<std::string_view> segs;
    // Starts after the leading slash. Because the loop runs while pos <= size, "/" alone or a
    // trailing slash adds an empty segment, which matches only a node whose name is empty.
    for (std::size_t pos = 1; pos <= path.size();) {
        std::size_t end = std::min(path.find('/', pos), path.size());
        segs.push_back(path.substr(pos, end - pos));
        pos = end + 1;
    }
    Node* first = nullptr;
    // A lambda cannot name itself, so it is passed in as self to recurse.
    auto visit = [&](auto&& self, const Node* parent, std::size_t depth) -> Node* {
        std::string_view seg = segs[depth];
        std::vector<Node*> level = levelOf(host_.world(), parent);
        std::size_t k;
        // "#3" picks by position, whatever the node is called; a lone # is treated as a name.
        const bool indexed = seg.size() > 1 && seg[0] == '#';
        if (indexed) {
            if (!parseIndex(seg.substr(1), k) || k >= level.size()) return nullptr;
            level = {level[k]};
        }
        for (Node* c : level) {
            if (!indexed && c->name() != seg) continue;
            if (depth + 1 < segs.size()) {
                // A dead end goes on to the next sibling of the same name, so with two nodes
                // called House the path can still be found under the second.
                if (Node* found = self(self, c, depth + 1)) return found;
                continue;
            }
            if (c->shown()) return c;
            // Remembers the first hidden match of the whole search, which is used only when no
            // shown one turns up.
            if (!first) first = c;
        }
        return nullptr;
    };
    Node* live = segs.empty() ? nullptr : visit(visit, nullptr, 0);
    return live ? live : first;
}

// Returns false so that a handler can report and leave in one statement. Setting stopped_ ends the
// loop in run after this line.
bool Console::error(int line, const std::string& what) {
    out_ << "ERROR line " << line << ": " << what << "\n";
    stopped_ = true;
    return false;
}

// Unlike error, this leaves stopped_ alone, so one run can report several missed expectations.
void Console::fail(int line, const std::string& what) {
    out_ << "FAIL line " << line << ": " << what << "\n";
    ++failures_;
}

// Turns a missing object into an error that stops the script. The message is already printed when
// this gives null, so callers simply return false.
Node* Console::need(const std::string& sel, int line) {
    Node* n = select(sel);
    if (!n) error(line, "no object matches " + sel);
    return n;
}

bool Console::parseFloat(const std::string& s, float& out) {
    // Infinity and NaN are refused even if they parse, as they would spoil positions and make
    // comparisons meaningless.
    return parseNumberText(s, out) && std::isfinite(out);
}

// "1.5", "(1, 2, 3)", "[1, 2]": the numbers in order; false when a part is not a number.
bool Console::parseNumbers(const std::string& s, std::vector<float>& out) {
    std::string body = s;
    if (body.size() >= 2 && (body.front() == '(' || body.front() == '['))
        body = body.substr(1, body.size() - 2);
    out.clear();
    std::size_t pos = 0;
    // <= lets the loop see the empty part after a last comma, so "1," is refused, as is an empty
    // text.
    while (pos <= body.size()) {
        std::size_t end = std::min(body.find(',', pos), body.size());
        std::string part = body.substr(pos, end - pos);
        // "(1, 2, 3)" has lost its brackets by now and splits into "1", " 2" and " 3"; these two
        // lines strip the blanks. A part of blanks alone ends up empty and fails to parse.
        part.erase(0, part.find_first_not_of(' '));
        part.erase(part.find_last_not_of(' ') + 1);
        float f;
        if (!parseFloat(part, f)) return false;
        out.push_back(f);
        pos = end + 1;
    }
    return !out.empty();
}

bool Console::parseInt(const std::string& s, long long& out) {
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    // The whole text must be used up, so "3.5" and "12x" are not integers. A number too large for
    // long long sets an error code and is refused too.
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// store, store-dump and expect-store share this wording, and expect-store compares it as text, so
// a change to the format here must be made there as well.
std::string Console::describeStore(const std::string& key) {
    Store& st = host_.store();
    switch (st.kind(key)) {
        case StoreKind::Int:
            return "int " + std::to_string(st.getInt(key));
        case StoreKind::String:
            return "string " + quoteString(st.getString(key));
        case StoreKind::Missing:
            break;
    }
    return "missing";
}

std::optional<std::string> Console::formatField(Node* n, const std::string& component,
                                                const std::string& field, std::string& err) {
    const TypeInfo* type = TypeRegistry::find(component);
    if (!type) {
        err = "unknown component type " + component;
        return std::nullopt;
    }
    const FieldInfo* f = type->findField(field);
    const bool enabledFlag = !f && field == "enabled";  // every component has one, though no field
    if (!f && !enabledFlag) {
        err = component + " has no field " + field;
        return std::nullopt;
    }
    // Answered before the object is looked at, so a static field can be read with - in place of a
    // selector.
    if (f && f->isStatic) return f->format(nullptr);
    if (!n) {
        err = component + "." + field + " is not static: give an object";
        return std::nullopt;
    }
    // The first component of the type, or of one derived from it, gives the answer; later ones are
    // not reached.
    for (auto& c : n->components())
        if (c->type().isA(*type)) return enabledFlag ? (c->enabled() ? "true" : "false") : f->format(c.get());
    err = n->path() + " has no " + component;
    return std::nullopt;
}

// Holds the on-screen stick towards the point, steering every frame as the view turns and the player
// slides along walls, until the player stands within kArrived of it; then lets go.
bool Console::walkTowards(Vec2 target, float seconds, int ln) {
    constexpr float kArrived = 0.2f;
    constexpr int kFinger = 7;  // not the finger of tap, drag and press
    Node* p = host_.player();
    if (!p) return error(ln, "walk-to: no object tagged Player");
    auto stick = host_.joystick();
    if (!stick) return error(ln, "walk-to: no joystick shown");
    // Where the player stands, not where it is drawn between two physics steps.
    auto standing = [&] {
        auto* mover = p->getComponent<CharacterMover>();
        return mover ? mover->standingPosition() : p->position();
    };
    auto away = [&] {
        Vec3 at = standing();
        return target - Vec2(at.x, at.z);
    };
    // A time limit in frames: 20 seconds at 1/60 s is 1200 frames. At least one frame is allowed,
    // even for zero seconds.
    const int limit = std::max(1, int(std::lround(seconds / host_.frameTime())));
    bool down = false;
    for (int frame = 0; frame < limit && glm::length(away()) > kArrived && !host_.quitRequested(); ++frame) {
        // Safe to normalize, since the loop condition has just found the distance to be above
        // kArrived.
        Vec2 d = glm::normalize(away());
        Vec3 fwd = p->forward(), right = p->right();
        // Stick up (screen y grows upwards here) walks forward.
        Vec2 along(glm::dot(d, Vec2(right.x, right.z)), glm::dot(d, Vec2(fwd.x, fwd.z)));
        // Brings the stick back to full tilt, as the parts come out shorter when the player's axes
        // lean out of the floor plane.
        if (glm::length(along) > 1e-4f) along = glm::normalize(along);
        Vec2 finger = stick->centre + along * stick->reach;
        // The finger goes down at the centre and moves out from the next frame on, so the touch
        // begins on the stick as a real one would.
        host_.touch(kFinger, down ? TouchPhase::Move : TouchPhase::Down, down ? finger : stick->centre);
        down = true;
        runFrames(1);
        // The frame may have removed or replaced the player, so the pointer is fetched again
        // before it is used.
        if (!(p = host_.player())) break;
    }
    // Lets go even when the player has gone, as the stick would otherwise stay held for the
    // commands that follow. No touch is ended if none was begun.
    if (down) {
        host_.touch(kFinger, TouchPhase::Up, stick->centre);
        runFrames(1);
    }
    // Must come before the next test, because away() reads through p.
    if (!p) return error(ln, "walk-to: the player went away");
    // Falling short is a missed expectation, not an error, so the script goes on. This also covers
    // a walk cut off by a quit.
    if (glm::length(away()) > kArrived) {
        Vec3 at = standing();
        fail(ln, "walk-to " + formatFloat(target.x) + " " + formatFloat(target.y) + ": stopped at " +
                     formatFloat(at.x) + " " + formatFloat(at.z) + " after " + formatFloat(seconds) + " s");
    }
    return true;
}

void Console::runFrames(int n) {
    // Tested before each frame, so a quit requested in one frame keeps the rest from running.
    for (int i = 0; i < n && !host_.quitRequested(); ++i) host_.step();
}

int Console::run(std::istream& script) {
    std::string line;
    int lineNo = 0;
    while (!stopped_ && std::getline(script, line)) {
        ++lineNo;
        if (lineNo == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);  // a UTF-8 byte-order mark
        runLine(line, lineNo);
        // A quit ends the reading of lines but not the verdict: failures counted so far still give
        // status 1 below.
        if (host_.quitRequested()) break;
    }
    if (stopped_) return 2;
    return failures_ ? 1 : 0;
}

std::span<const Console::Command> Console::commands() {
    // A row holds the name, the usage text, the least and most arguments, and the handler. runLine
    // enforces the two counts, and the handlers index their arguments relying on that, so a
    // changed count and its handler must be changed together.
    static const Command table[] = {
        {"frames", "frames N", 1, 1, &Console::frames},
        {"wait", "wait SECONDS", 1, 1, &Console::wait},
        {"touch", "touch down|move|up ID X Y", 4, 4, &Console::touch},
        {"tap", "tap X Y", 2, 2, &Console::tap},
        {"drag", "drag X1 Y1 X2 Y2 SECONDS", 5, 5, &Console::drag},
        {"press", "press SEL", 1, 1, &Console::press},
        {"key", "key down|up|tap NAME", 2, 2, &Console::key},
        {"look-at", "look-at SEL", 1, 1, &Console::lookAt},
        {"teleport", "teleport X Y Z", 3, 3, &Console::teleport},
        {"walk-to", "walk-to X Z [SECONDS]", 2, 3, &Console::walkTo},
        {"call", "call SEL METHOD [ARG]", 2, 3, &Console::call},
        {"print", "print SEL", 1, 1, &Console::print},
        {"field", "field SEL COMPONENT FIELD", 3, 3, &Console::field},
        {"store", "store KEY", 1, 1, &Console::store},
        {"store-dump", "store-dump", 0, 0, &Console::storeDump},
        {"store-set", "store-set KEY int N | store-set KEY string \"TEXT\"", 3, 3, &Console::storeSet},
        {"log", "log", 0, 0, &Console::log},
        {"expect", "expect SEL shown|hidden", 2, 2, &Console::expect},
        {"expect-text", "expect-text SEL \"TEXT\"", 2, 2, &Console::expectText},
        {"expect-field", "expect-field SEL COMPONENT FIELD VALUE [~TOL]", 4, 5, &Console::expectField},
        {"expect-enabled", "expect-enabled SEL COMPONENT true|false", 3, 3, &Console::expectEnabled},
        {"expect-pos", "expect-pos SEL X Y Z [TOL]", 4, 5, &Console::expectPos},
        {"expect-rot", "expect-rot SEL X Y Z [TOL]", 4, 5, &Console::expectRot},
        {"expect-scale", "expect-scale SEL X Y Z [TOL]", 4, 5, &Console::expectScale},
        {"expect-store", "expect-store KEY int N | string \"TEXT\" | missing", 2, 3, &Console::expectStore},
        {"expect-log", "expect-log \"TEXT\"", 1, 1, &Console::expectLog},
        {"sounds", "sounds", 0, 0, &Console::sounds},
        {"expect-sound", "expect-sound \"CLIP\" [SEL]", 1, 2, &Console::expectSound},
        {"expect-no-sound", "expect-no-sound \"CLIP\"", 1, 1, &Console::expectNoSound},
        {"screenshot", "screenshot FILE.png", 1, 1, &Console::screenshot},
        {"quit", "quit", 0, 0, &Console::quit},
        {"crash", "crash", 0, 0, &Console::crash},
    };
    return table;
}

bool Console::runLine(const std::string& line, int ln) {
    std::string terr;
    auto t = tokenize(line, terr);
    if (!terr.empty()) return error(ln, terr);
    // A blank line or one holding just a comment has no tokens and counts as done.
    if (t.empty()) return true;
    for (const Command& c : commands()) {
        if (t[0].text != c.name) continue;
        // A view into t without the command word, so handlers must not keep it beyond the call.
        Args args = Args(t).subspan(1);
        if (args.size() < c.minArgs || args.size() > c.maxArgs)
            return error(ln, std::string("usage: ") + c.usage);
        return (this->*c.run)(args, ln) && !stopped_;
    }
    return error(ln, "unknown command " + t[0].text);
}

bool Console::frames(Args a, int ln) {
    long long n;
    if (!parseInt(a[0].text, n) || n < 0) return error(ln, "frames needs a count");
    // Tested while n is still a long long, before it is narrowed to int.
    if (n > kMaxFrames) return error(ln, "frames takes at most " + std::to_string(kMaxFrames));
    runFrames(int(n));
    return true;
}

bool Console::wait(Args a, int ln) {
    float s;
    if (!parseFloat(a[0].text, s) || s < 0) return error(ln, "wait needs seconds");
    if (s > kMaxSeconds) return error(ln, "wait takes at most " + formatFloat(kMaxSeconds) + " seconds");
    // The small slack absorbs rounding: sixty frames of 1/60 s may add up to a hair less than 1,
    // and wait 1 would otherwise run one frame too many.
    double until = host_.world().time().unscaledTime + s - 1e-9;
    while (host_.world().time().unscaledTime < until && !host_.quitRequested()) host_.step();
    return true;
}

bool Console::touch(Args a, int ln) {
    long long id;
    float x, y;
    if (!parseInt(a[1].text, id) || !parseFloat(a[2].text, x) || !parseFloat(a[3].text, y))
        return error(ln, "touch needs an id and a position");
    TouchPhase ph;
    if (a[0].text == "down")
        ph = TouchPhase::Down;
    else if (a[0].text == "move")
        ph = TouchPhase::Move;
    else if (a[0].text == "up")
        ph = TouchPhase::Up;
    else
        return error(ln, "touch phase is down, move or up");
    // No frame is run here, so a script can change several fingers within the same frame and then
    // step with frames or wait.
    host_.touch(int(id), ph, {x, y});
    return true;
}

bool Console::tap(Args a, int ln) {
    float x, y;
    if (!parseFloat(a[0].text, x) || !parseFloat(a[1].text, y)) return error(ln, "tap needs a position");
    host_.touch(0, TouchPhase::Down, {x, y});
    // Down and up fall in separate frames, so the game gets to see the finger held before it
    // lifts.
    runFrames(1);
    host_.touch(0, TouchPhase::Up, {x, y});
    runFrames(1);
    return true;
}

bool Console::drag(Args a, int ln) {
    float v[5];
    for (int i = 0; i < 5; ++i)
        if (!parseFloat(a[i].text, v[i])) return error(ln, "drag needs two positions and seconds");
    if (v[4] > kMaxSeconds) return error(ln, "drag takes at most " + formatFloat(kMaxSeconds) + " seconds");
    // 0.5 seconds at 1/60 s makes 30 moves. Zero or negative seconds make a single move that goes
    // straight to the end.
    int steps = std::max(1, int(std::lround(v[4] / host_.frameTime())));
    host_.touch(0, TouchPhase::Down, {v[0], v[1]});
    runFrames(1);
    for (int i = 1; i <= steps; ++i) {
        // f runs from 1/steps to 1, so the finger has already reached the end point, one frame
        // earlier, when it is lifted.
        float f = float(i) / float(steps);
        host_.touch(0, TouchPhase::Move, {v[0] + (v[2] - v[0]) * f, v[1] + (v[3] - v[1]) * f});
        runFrames(1);
    }
    host_.touch(0, TouchPhase::Up, {v[2], v[3]});
    runFrames(1);
    return true;
}

bool Console::press(Args a, int ln) {
    Node* n = need(a[0].text, ln);
    if (!n) return false;
    // Pressing something a player could not press is an error rather than a failed expectation,
    // since the lines after it would build on a press that never happened.
    if (!n->shown()) return error(ln, n->path() + " is not shown");
    auto r = host_.screenRect(*n);
    if (!r) return error(ln, n->path() + " is not a UI object");
    // A finger at its centre must reach it (or the control it is part of, or a part of it).
    auto reach = host_.touchReach(*n, r->centre());
    if (reach.clippedBy)
        return error(ln, n->path() + " is clipped out of its scroll view " + reach.clippedBy->path());
    // Both directions matter: a button's label may be what the finger hits, and it lies within the
    // button; or the label is the selected object and the button around it takes the hit.
    if (reach.hit && !within(*reach.hit, *n) && !within(*n, *reach.hit))
        return error(ln, n->path() + " is covered at its centre by " + reach.hit->path());
    host_.touch(0, TouchPhase::Down, r->centre());
    runFrames(1);
    host_.touch(0, TouchPhase::Up, r->centre());
    runFrames(1);
    return true;
}

bool Console::key(Args a, int ln) {
    const std::string& k = a[1].text;
    bool ok = true;
    if (a[0].text == "down")
        ok = host_.key(k, true);
    else if (a[0].text == "up")
        ok = host_.key(k, false);
    else if (a[0].text == "tap") {
        ok = host_.key(k, true);
        runFrames(1);
        // The answer is not looked at, because the same name has just been accepted or refused for
        // the press. An unknown name is reported below, after the two frames.
        host_.key(k, false);
        runFrames(1);
    } else
        return error(ln, "key action is down, up or tap");
    if (!ok) return error(ln, "unknown key " + k);
    return true;
}

bool Console::lookAt(Args a, int ln) {
    Node* n = need(a[0].text, ln);
    if (!n) return false;
    std::string err;
    if (!host_.lookAt(*n, err)) return error(ln, err);
    return true;
}

bool Console::teleport(Args a, int ln) {
    float x, y, z;
    if (!parseFloat(a[0].text, x) || !parseFloat(a[1].text, y) || !parseFloat(a[2].text, z))
        return error(ln, "teleport needs a position");
    std::string err;
    if (!host_.teleport({x, y, z}, err)) return error(ln, err);
    return true;
}

bool Console::walkTo(Args a, int ln) {
    float x, z, seconds = 20;
    if (!parseFloat(a[0].text, x) || !parseFloat(a[1].text, z) ||
        (a.size() == 3 && !parseFloat(a[2].text, seconds)))
        return error(ln, "walk-to needs a position on the floor and seconds");
    if (seconds > kMaxSeconds)
        return error(ln, "walk-to takes at most " + formatFloat(kMaxSeconds) + " seconds");
    // The target's second number is z: the walk is planned on the floor, and height is ignored.
    return walkTowards({x, z}, seconds, ln);
}

// The method's parameter decides how the argument reads: an object parameter takes a selector
// (quoted when it holds spaces), a string parameter takes the text.
bool Console::callArg(Node& n, const std::string& method, const Token& v, CallArg& arg, int ln) {
    // The first component that has the method decides. None remains when nothing has it, and call
    // then reports the missing method, provided the argument could be read.
    ArgKind want = ArgKind::None;
    for (auto& c : n.components())
        if (const MethodInfo* m = c->type().findMethod(method)) {
            want = m->arg;
            break;
        }
    // Unless the method wants an object, the text is tried in turn as a quoted string, true or
    // false, an int, a float and a selector. So 3 is passed as an int, 3.5 as a float, "3" in
    // quotes as a string and /Door as an object.
    long long i;
    float f;
    if (want == ArgKind::Object) {
        Node* o = need(v.text, ln);
        if (!o) return false;
        arg = Ref<Node>(o);
    } else if (v.quoted)
        arg = v.text;
    else if (v.text == "true" || v.text == "false")
        arg = v.text == "true";
    else if (parseInt(v.text, i))
        arg = int(i);
    else if (parseFloat(v.text, f))
        arg = f;
    else if (Node* o = select(v.text))
        arg = Ref<Node>(o);
    else
        return error(ln, "argument " + v.text + " is not a number, a quoted string or an object");
    return true;
}

bool Console::call(Args a, int ln) {
    Node* n = need(a[0].text, ln);
    if (!n) return false;
    const std::string& method = a[1].text;
    CallArg arg;
    if (a.size() == 3 && !callArg(*n, method, a[2], arg, ln)) return false;
    bool any = false;
    // Counts by index and fetches the list anew in each round, because the method called may add
    // or remove components, which would invalidate an iterator. Every component reached that has
    // the method is called, not just the first.
    for (std::size_t i = 0; i < n->components().size(); ++i) {
        Component* c = n->components()[i].get();
        if (c->type().findMethod(method)) {
            any = true;
            c->call(method, arg);
        }
    }
    if (!any) return error(ln, n->path() + " has no method " + method);
    return true;
}

bool Console::print(Args a, int ln) {
    Node* n = need(a[0].text, ln);
    if (!n) return false;
    out_ << n->path() << " name=" << quoteString(n->name()) << " tag=" << quoteString(n->tag())
         << " layer=" << n->layer() << " active=" << (n->activeSelf() ? 1 : 0)
         << " shown=" << (n->shown() ? 1 : 0) << " pos=" << fmtVec(n->position())
         << " rot=" << fmtAngles(n->euler()) << " local-pos=" << fmtVec(n->localPosition())
         << " local-rot=" << fmtAngles(n->localEuler()) << " scale=" << fmtVec(n->localScale());
    // rect and text appear only for objects that have them, so the line's length varies from
    // object to object.
    if (auto r = host_.screenRect(*n)) out_ << " rect=" << fmtRect(*r);
    if (auto text = host_.textOf(*n)) out_ << " text=" << quoteString(*text);
    out_ << "\n";
    return true;
}

std::optional<std::string> Console::readField(Args a, int ln) {
    Node* n = nullptr;
    // A dash stands for no object, which works for static fields; for others formatField asks for
    // an object.
    if (a[0].text != "-" && !(n = need(a[0].text, ln))) return std::nullopt;
    std::string err;
    auto v = formatField(n, a[1].text, a[2].text, err);
    if (!v) error(ln, err);
    return v;
}

bool Console::field(Args a, int ln) {
    auto v = readField(a, ln);
    if (!v) return false;
    out_ << a[1].text << "." << a[2].text << " = " << *v << "\n";
    return true;
}

bool Console::store(Args a, int) {
    out_ << a[0].text << " = " << describeStore(a[0].text) << "\n";
    return true;
}

bool Console::storeDump(Args, int) {
    for (const auto& k : host_.store().keys()) out_ << k << " = " << describeStore(k) << "\n";
    return true;
}

bool Console::storeSet(Args a, int ln) {
    const std::string& key = a[0].text;
    if (a[1].text == "int") {
        long long v;
        // The range is tested on the wide value, so the narrowing below cannot change the number.
        if (!parseInt(a[2].text, v) || v < INT32_MIN || v > INT32_MAX)
            return error(ln, "not a 32-bit int: " + a[2].text);
        host_.store().setInt(key, std::int32_t(v));
    } else if (a[1].text == "string") {
        host_.store().setString(key, a[2].text);
    } else {
        return error(ln, "store-set takes int or string");
    }
    return true;
}

bool Console::log(Args, int) {
    const auto& lines = Log::lines();
    if (logCursor_ > lines.size()) logCursor_ = 0;  // the log was cleared
    // Prints what has come since the last log command; moving the cursor afterwards keeps lines
    // from being shown twice.
    for (std::size_t i = logCursor_; i < lines.size(); ++i) out_ << "log: " << lines[i].text << "\n";
    logCursor_ = lines.size();
    return true;
}

bool Console::expect(Args a, int ln) {
    const std::string& want = a[1].text;
    if (want != "shown" && want != "hidden") return error(ln, "expect takes shown or hidden");
    // Uses select rather than need, because an object that does not exist satisfies hidden. The
    // tag, type and text selectors find shown objects only, so with hidden they pass when there is
    // no such shown object.
    Node* n = select(a[0].text);
    bool shown = n && n->shown();
    if (!n && want == "shown")
        fail(ln, "no object matches " + a[0].text);
    else if (n && shown != (want == "shown"))
        fail(ln, n->path() + " is " + (shown ? "shown" : "hidden") + ", expected " + want);
    return true;
}

bool Console::expectText(Args a, int ln) {
    Node* n = select(a[0].text);
    // A missing object is a failed expectation here, while the commands that act on an object or
    // read a field stop the script for it.
    if (!n) {
        fail(ln, "no object matches " + a[0].text);
        return true;
    }
    auto text = host_.textOf(*n);
    if (!text)
        fail(ln, n->path() + " has no text label");
    else if (*text != a[1].text)
        fail(ln, n->path() + " reads " + quoteString(*text) + ", expected " + quoteString(a[1].text));
    return true;
}

bool Console::expectField(Args a, int ln) {
    auto v = readField(a, ln);
    if (!v) return false;
    if (a.size() == 5) return expectFieldNear(a, *v, ln);
    // A quoted value compares as a string for string fields, as written for the others
    // (vectors and colours hold blanks: "(1, 0, 0, 1)").
    bool stringField = !v->empty() && v->front() == '"';
    // The tokenizer has taken the quotes off, while a string field prints with them. Expecting
    // "Play" therefore puts them back before comparing; a quoted "(1, 0, 0, 1)" for a colour is
    // compared without them.
    std::string want = a[3].quoted && stringField ? quoteString(a[3].text) : a[3].text;
    if (*v != want) fail(ln, a[1].text + "." + a[2].text + " is " + *v + ", expected " + want);
    return true;
}

// VALUE ~TOL: a number or a vector, each part within TOL of the field's.
bool Console::expectFieldNear(Args a, const std::string& have, int ln) {
    float tol;
    // "~0.01" is at least two characters long and starts with a tilde; the rest must be a number
    // that is not negative.
    if (a[4].text.size() < 2 || a[4].text[0] != '~' || !parseFloat(a[4].text.substr(1), tol) || tol < 0)
        return error(ln, "expect-field takes a tolerance as ~TOL, e.g. ~0.01");
    std::vector<float> got, want;
    if (!parseNumbers(have, got))
        return error(ln, a[1].text + "." + a[2].text + " is not a number or a vector: " + have);
    // Both sides need the same number of parts, which also keeps the index in the loop below
    // within want.
    if (!parseNumbers(a[3].text, want) || want.size() != got.size())
        return error(ln, "expected value " + a[3].text + " does not read as " + std::to_string(got.size()) +
                             " number(s)");
    for (std::size_t i = 0; i < got.size(); ++i)
        if (!(std::abs(got[i] - want[i]) <= tol)) {
            fail(ln, a[1].text + "." + a[2].text + " is " + have + ", expected " + a[3].text + " within " +
                         formatFloat(tol));
            // One part out of range is enough, so a command adds at most one failure. With ~0.01,
            // (1, 2.005, 3) matches (1, 2, 3), as the largest difference is 0.005.
            break;
        }
    return true;
}

bool Console::expectEnabled(Args a, int ln) {
    if (a[2].text != "true" && a[2].text != "false") return error(ln, "expect-enabled takes true or false");
    std::string err;
    Node* n = need(a[0].text, ln);
    if (!n) return false;
    auto v = formatField(n, a[1].text, "enabled", err);
    if (!v) return error(ln, err);
    if (*v != a[2].text)
        fail(ln, n->path() + " " + a[1].text + ".enabled is " + *v + ", expected " + a[2].text);
    return true;
}

// SEL X Y Z [TOL]: the object and the expected vector; false after an error.
Node* Console::poseArgs(Args a, Vec3& want, float& tol, int ln) {
    // Applies when no tolerance is given. It is set before parsing, which overwrites it only when
    // there is a fifth argument.
    tol = 0.01f;
    if (!parseFloat(a[1].text, want.x) || !parseFloat(a[2].text, want.y) || !parseFloat(a[3].text, want.z) ||
        (a.size() == 5 && (!parseFloat(a[4].text, tol) || tol < 0))) {
        error(ln, "expected X Y Z and an optional tolerance");
        return nullptr;
    }
    return need(a[0].text, ln);
}

// Shared by expect-pos and expect-scale. read is a plain function pointer, so the lambdas passed
// in must not capture anything.
bool Console::expectVec(Args a, const char* what, Vec3 (*read)(const Node&), int ln) {
    Vec3 want;
    float tol;
    Node* n = poseArgs(a, want, tol, ln);
    if (!n) return false;
    Vec3 have = read(*n);
    // Written as a negated <=, so a NaN in the object's vector counts as a mismatch instead of
    // slipping through.
    if (!(glm::all(glm::lessThanEqual(glm::abs(have - want), Vec3(tol)))))
        fail(ln, n->path() + " " + what + " is " + fmtVec(have) + ", expected " + fmtVec(want) + " within " +
                     formatFloat(tol));
    return true;
}

bool Console::expectPos(Args a, int ln) {
    return expectVec(
        a, "pos", [](const Node& n) { return n.position(); }, ln);
}

bool Console::expectScale(Args a, int ln) {
    return expectVec(
        a, "scale", [](const Node& n) { return n.localScale(); }, ln);
}

// Rotations compare as rotations (the angle between them), so equal turns written as different
// Euler angles, (0, 360, 0) and (0, 0, 0), match.
bool Console::expectRot(Args a, int ln) {
    Vec3 want;
    float tol;
    Node* n = poseArgs(a, want, tol, ln);
    if (!n) return false;
    glm::dquat p(n->rotation()), q(eulerToQuat(want));
    // A quaternion and its negative describe the same turn, so the sign is flipped to bring the
    // two onto the same side before they are compared.
    if (glm::dot(p, q) < 0) q = -q;
    double angle = glm::degrees(2.0 * std::atan2(glm::length(p - q), glm::length(p + q)));
    if (!(angle <= tol))
        fail(ln, n->path() + " rot is " + fmtAngles(n->euler()) + ", expected " + fmtVec(want) + " within " +
                     formatFloat(tol));
    return true;
}

bool Console::expectStore(Args a, int ln) {
    std::string want;
    if (a.size() == 2 && a[1].text == "missing")
        want = "missing";
    else if (a.size() == 3 && a[1].text == "int")
        want = "int " + a[2].text;
    else if (a.size() == 3 && a[1].text == "string")
        want = "string " + quoteString(a[2].text);
    else
        return error(ln, "usage: expect-store KEY int N | string \"TEXT\" | missing");
    std::string have = describeStore(a[0].text);
    if (have != want) fail(ln, a[0].text + " = " + have + ", expected " + want);
    return true;
}

bool Console::expectLog(Args a, int ln) {
    // Searches the whole log as it stands, including lines from before the console was made and
    // ones that log has already printed.
    for (const auto& l : Log::lines())
        if (l.text.find(a[0].text) != std::string::npos) return true;
    fail(ln, "no log line contains " + quoteString(a[0].text));
    return true;
}

// The sounds started since the last `sounds` (or the start), oldest first, as far as the record reaches.
template <class Fn>
void Console::forEachNewSound(Fn&& fn) {
    const AudioSystem* audio = host_.audio();
    if (!audio) return;
    const auto& plays = audio->plays();
    // With 130 plays counted and the cursor at 100 there are 30 new ones. If the record holds just
    // the last 20, the count is cut to 20 and the loop starts at 0; the other ten are lost to the
    // script.
    std::uint64_t fresh = std::min<std::uint64_t>(audio->playsRecorded() - soundCursor_, plays.size());
    for (std::size_t i = plays.size() - std::size_t(fresh); i < plays.size(); ++i) fn(plays[i]);
}

bool Console::sounds(Args, int) {
    forEachNewSound([&](const PlayRecord& p) {
        out_ << "sound: " << p.object << " clip=" << quoteString(p.clip)
             << " volume=" << formatFloat(p.volume) << " loop=" << (p.loop ? 1 : 0)
             << " muted=" << (p.muted ? 1 : 0) << "\n";
    });
    // This command alone moves the cursor. expect-sound and expect-no-sound leave it, so several
    // expectations can look at the same stretch of sounds.
    if (const AudioSystem* audio = host_.audio()) soundCursor_ = audio->playsRecorded();
    return true;
}

bool Console::expectSound(Args a, int ln) {
    Node* from = nullptr;
    if (a.size() == 2 && !(from = need(a[1].text, ln))) return false;
    const std::string fromPath = from ? from->path() : std::string();
    int heard = 0, muted = 0;
    forEachNewSound([&](const PlayRecord& p) {
        if (!clipMatches(a[0].text, p.clip) || (from && p.object != fromPath)) return;
        // Muted plays are counted apart: they do not satisfy the expectation, but the message
        // mentions them, which tells a muted sound from one that never started.
        ++(p.muted ? muted : heard);
    });
    if (heard == 0)
        fail(ln, "no " + quoteString(a[0].text) + " heard" + (from ? " from " + fromPath : std::string()) +
                     (muted ? " (" + std::to_string(muted) + " muted)" : std::string()));
    return true;
}

bool Console::expectNoSound(Args a, int ln) {
    std::string heardFrom;
    // Keeps the first audible match for the message and lets muted plays pass. When a pattern
    // matched, the actual clip name is added.
    forEachNewSound([&](const PlayRecord& p) {
        if (clipMatches(a[0].text, p.clip) && !p.muted && heardFrom.empty())
            heardFrom = p.object + (p.clip == a[0].text ? "" : " (" + quoteString(p.clip) + ")");
    });
    if (!heardFrom.empty()) fail(ln, quoteString(a[0].text) + " heard from " + heardFrom);
    return true;
}

bool Console::screenshot(Args a, int ln) {
    std::string err;
    if (!host_.screenshot(a[0].text, err)) return error(ln, err);
    return true;
}

bool Console::quit(Args, int) {
    // The script ends because run asks quitRequested after the line, so commands below this one
    // are not read.
    host_.quit();
    return true;
}

bool Console::crash(Args, int) {
    // SIGKILL cannot be handled: no destructor runs and no buffer is written out, so the output so
    // far has to be flushed first. App's commit of the store on quitting is skipped as well, which
    // lets a script try out what survives a sudden end.
    out_.flush();
    std::fflush(stdout);
    ::kill(::getpid(), SIGKILL);
    return true;
}

}  // namespace th
