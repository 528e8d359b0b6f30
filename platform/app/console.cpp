#include "platform/app/console.h"

#include <charconv>
#include <csignal>
#include <cmath>
#include <unistd.h>

#include "platform/core/log.h"
#include "platform/physics/character_mover.h"
#include "platform/store/store.h"

namespace th {

namespace {
std::string fmtVec(Vec3 v) {
    return "(" + formatFloat(v.x) + ", " + formatFloat(v.y) + ", " + formatFloat(v.z) + ")";
}

// "NAME#k" -> NAME and k (0 when there is no #k suffix); false when the suffix is not a number.
bool splitIndex(const std::string& s, std::string& name, std::size_t& k) {
    k = 0;
    std::size_t hash = s.rfind('#');
    if (hash == std::string::npos) {
        name = s;
        return true;
    }
    name = s.substr(0, hash);
    std::string digits = s.substr(hash + 1);
    if (digits.empty()) return false;
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
        k = k * 10 + std::size_t(c - '0');
    }
    return true;
}
}  // namespace

Console::Console(ConsoleHost& host, std::ostream& out) : host_(host), out_(out) {
    logCursor_ = Log::lines().size();
}

std::vector<Console::Token> Console::tokenize(const std::string& line, std::string& error) {
    std::vector<Token> out;
    std::size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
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
                    t.text += e == 'n' ? '\n' : e;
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
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') t.text += line[i++];
        }
        out.push_back(std::move(t));
    }
    return out;
}

Node* Console::select(const std::string& sel) {
    World& w = host_.world();
    if (sel.empty()) return nullptr;
    if (sel[0] == '/') return w.findByPath(sel);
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
                for (auto& c : n.components())
                    if (c->enabled() && c->type().isA(*t)) return true;
                return false;
            },
            k);
    }
    if (sel.rfind("text:", 0) == 0) {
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

bool Console::error(int line, const std::string& what) {
    out_ << "ERROR line " << line << ": " << what << "\n";
    stopped_ = true;
    return false;
}

void Console::fail(int line, const std::string& what) {
    out_ << "FAIL line " << line << ": " << what << "\n";
    ++failures_;
}

bool Console::needArgs(const std::vector<Token>& t, std::size_t n, int line, const char* usage) {
    if (t.size() == n) return true;
    return error(line, std::string("usage: ") + usage);
}

bool Console::parseFloat(const std::string& s, float& out) {
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size() && std::isfinite(out);
}

bool Console::parseInt(const std::string& s, long long& out) {
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

std::string Console::describeStore(const std::string& key) {
    Store& st = host_.store();
    switch (st.kind(key)) {
        case StoreKind::Int: return "int " + std::to_string(st.getInt(key));
        case StoreKind::String: return "string " + quoteString(st.getString(key));
        case StoreKind::Missing: break;
    }
    return "missing";
}

std::optional<std::string> Console::formatField(Node* n, const std::string& component, const std::string& field,
                                                std::string& err) {
    const TypeInfo* type = TypeRegistry::find(component);
    if (!type) {
        err = "unknown component type " + component;
        return std::nullopt;
    }
    const FieldInfo* f = type->findField(field);
    if (!f) {
        err = component + " has no field " + field;
        return std::nullopt;
    }
    if (f->isStatic) return f->format(nullptr);
    if (!n) {
        err = component + "." + field + " is not static: give an object";
        return std::nullopt;
    }
    for (auto& c : n->components())
        if (c->type().isA(*type)) return f->format(c.get());
    err = n->path() + " has no " + component;
    return std::nullopt;
}

// Holds the on-screen stick towards the point, steering every frame as the view turns and the player
// slides along walls, until the player stands within kArrived of it; then lets go.
bool Console::walkTo(Vec2 target, float seconds, int ln) {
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
    const int limit = std::max(1, int(std::lround(seconds / host_.frameTime())));
    bool down = false;
    for (int frame = 0; frame < limit && glm::length(away()) > kArrived && !host_.quitRequested(); ++frame) {
        Vec2 d = glm::normalize(away());
        Vec3 fwd = p->forward(), right = p->right();
        // Stick up (screen y grows upwards here) walks forward.
        Vec2 along(glm::dot(d, Vec2(right.x, right.z)), glm::dot(d, Vec2(fwd.x, fwd.z)));
        if (glm::length(along) > 1e-4f) along = glm::normalize(along);
        Vec2 finger = stick->centre + along * stick->reach;
        host_.touch(kFinger, down ? TouchPhase::Move : TouchPhase::Down, down ? finger : stick->centre);
        down = true;
        frames(1);
        if (!(p = host_.player())) break;
    }
    if (down) {
        host_.touch(kFinger, TouchPhase::Up, stick->centre);
        frames(1);
    }
    if (!p) return error(ln, "walk-to: the player went away");
    if (glm::length(away()) > kArrived) {
        Vec3 at = standing();
        fail(ln, "walk-to " + formatFloat(target.x) + " " + formatFloat(target.y) + ": stopped at " +
                     formatFloat(at.x) + " " + formatFloat(at.z) + " after " + formatFloat(seconds) + " s");
    }
    return true;
}

void Console::frames(int n) {
    for (int i = 0; i < n && !host_.quitRequested(); ++i) host_.step();
}

int Console::run(std::istream& script) {
    std::string line;
    int lineNo = 0;
    while (!stopped_ && std::getline(script, line)) {
        ++lineNo;
        runLine(line, lineNo);
        if (host_.quitRequested()) break;
    }
    if (stopped_) return 2;
    return failures_ ? 1 : 0;
}

bool Console::runLine(const std::string& line, int ln) {
    std::string terr;
    auto t = tokenize(line, terr);
    if (!terr.empty()) return error(ln, terr);
    if (t.empty()) return true;
    const std::string& cmd = t[0].text;
    auto need = [&](const char* what, const std::string& sel) -> Node* {
        Node* n = select(sel);
        if (!n) error(ln, std::string("no object matches ") + sel + (what[0] ? std::string(" (") + what + ")" : ""));
        return n;
    };

    if (cmd == "frames") {
        long long n;
        if (!needArgs(t, 2, ln, "frames N")) return false;
        if (!parseInt(t[1].text, n) || n < 0) return error(ln, "frames needs a count");
        frames(int(n));
    } else if (cmd == "wait") {
        float s;
        if (!needArgs(t, 2, ln, "wait SECONDS")) return false;
        if (!parseFloat(t[1].text, s) || s < 0) return error(ln, "wait needs seconds");
        double until = host_.world().time().unscaledTime + s - 1e-9;
        while (host_.world().time().unscaledTime < until && !host_.quitRequested()) host_.step();
    } else if (cmd == "touch") {
        long long id;
        float x, y;
        if (!needArgs(t, 5, ln, "touch down|move|up ID X Y")) return false;
        if (!parseInt(t[2].text, id) || !parseFloat(t[3].text, x) || !parseFloat(t[4].text, y))
            return error(ln, "touch needs an id and a position");
        TouchPhase ph;
        if (t[1].text == "down") ph = TouchPhase::Down;
        else if (t[1].text == "move") ph = TouchPhase::Move;
        else if (t[1].text == "up") ph = TouchPhase::Up;
        else return error(ln, "touch phase is down, move or up");
        host_.touch(int(id), ph, {x, y});
    } else if (cmd == "tap") {
        float x, y;
        if (!needArgs(t, 3, ln, "tap X Y")) return false;
        if (!parseFloat(t[1].text, x) || !parseFloat(t[2].text, y)) return error(ln, "tap needs a position");
        host_.touch(0, TouchPhase::Down, {x, y});
        frames(1);
        host_.touch(0, TouchPhase::Up, {x, y});
        frames(1);
    } else if (cmd == "drag") {
        float v[5];
        if (!needArgs(t, 6, ln, "drag X1 Y1 X2 Y2 SECONDS")) return false;
        for (int i = 0; i < 5; ++i)
            if (!parseFloat(t[1 + i].text, v[i])) return error(ln, "drag needs two positions and seconds");
        int steps = std::max(1, int(std::lround(v[4] / host_.frameTime())));
        host_.touch(0, TouchPhase::Down, {v[0], v[1]});
        frames(1);
        for (int i = 1; i <= steps; ++i) {
            float f = float(i) / float(steps);
            host_.touch(0, TouchPhase::Move, {v[0] + (v[2] - v[0]) * f, v[1] + (v[3] - v[1]) * f});
            frames(1);
        }
        host_.touch(0, TouchPhase::Up, {v[2], v[3]});
        frames(1);
    } else if (cmd == "press") {
        if (!needArgs(t, 2, ln, "press SEL")) return false;
        Node* n = need("", t[1].text);
        if (!n) return false;
        if (!n->shown()) return error(ln, n->path() + " is not shown");
        auto c = host_.screenCenter(*n);
        if (!c) return error(ln, n->path() + " is not a UI object");
        host_.touch(0, TouchPhase::Down, *c);
        frames(1);
        host_.touch(0, TouchPhase::Up, *c);
        frames(1);
    } else if (cmd == "key") {
        if (!needArgs(t, 3, ln, "key down|up|tap NAME")) return false;
        const std::string& k = t[2].text;
        bool ok = true;
        if (t[1].text == "down") ok = host_.key(k, true);
        else if (t[1].text == "up") ok = host_.key(k, false);
        else if (t[1].text == "tap") {
            ok = host_.key(k, true);
            frames(1);
            host_.key(k, false);
            frames(1);
        } else return error(ln, "key action is down, up or tap");
        if (!ok) return error(ln, "unknown key " + k);
    } else if (cmd == "look-at") {
        if (!needArgs(t, 2, ln, "look-at SEL")) return false;
        Node* n = need("", t[1].text);
        if (!n) return false;
        std::string err;
        if (!host_.lookAt(*n, err)) return error(ln, err);
    } else if (cmd == "teleport") {
        float x, y, z;
        if (!needArgs(t, 4, ln, "teleport X Y Z")) return false;
        if (!parseFloat(t[1].text, x) || !parseFloat(t[2].text, y) || !parseFloat(t[3].text, z))
            return error(ln, "teleport needs a position");
        std::string err;
        if (!host_.teleport({x, y, z}, err)) return error(ln, err);
    } else if (cmd == "walk-to") {
        if (t.size() != 3 && t.size() != 4) return error(ln, "usage: walk-to X Z [SECONDS]");
        float x, z, seconds = 20;
        if (!parseFloat(t[1].text, x) || !parseFloat(t[2].text, z) || (t.size() == 4 && !parseFloat(t[3].text, seconds)))
            return error(ln, "walk-to needs a position on the floor and seconds");
        if (!walkTo({x, z}, seconds, ln)) return false;
    } else if (cmd == "call") {
        if (t.size() != 3 && t.size() != 4) return error(ln, "usage: call SEL METHOD [ARG]");
        Node* n = need("", t[1].text);
        if (!n) return false;
        CallArg arg;
        if (t.size() == 4) {
            // The method's parameter decides how the argument reads: an object parameter takes a
            // selector (quoted when it holds spaces), a string parameter takes the text.
            ArgKind want = ArgKind::None;
            for (auto& c : n->components())
                if (const MethodInfo* m = c->type().findMethod(t[2].text)) {
                    want = m->arg;
                    break;
                }
            const Token& a = t[3];
            long long i;
            float f;
            if (want == ArgKind::Object) {
                Node* o = select(a.text);
                if (!o) return error(ln, "no object matches " + a.text);
                arg = Ref<Node>(o);
            } else if (a.quoted) arg = a.text;
            else if (a.text == "true" || a.text == "false") arg = a.text == "true";
            else if (parseInt(a.text, i)) arg = int(i);
            else if (parseFloat(a.text, f)) arg = f;
            else if (Node* o = select(a.text)) arg = Ref<Node>(o);
            else return error(ln, "argument " + a.text + " is not a number, a quoted string or an object");
        }
        bool any = false;
        for (std::size_t i = 0; i < n->components().size(); ++i) {
            Component* c = n->components()[i].get();
            if (c->type().findMethod(t[2].text)) {
                any = true;
                c->call(t[2].text, arg);
            }
        }
        if (!any) return error(ln, n->path() + " has no method " + t[2].text);
    } else if (cmd == "print") {
        if (!needArgs(t, 2, ln, "print SEL")) return false;
        Node* n = need("", t[1].text);
        if (!n) return false;
        out_ << n->path() << " name=" << quoteString(n->name()) << " tag=" << quoteString(n->tag())
             << " layer=" << n->layer() << " active=" << (n->activeSelf() ? 1 : 0) << " shown=" << (n->shown() ? 1 : 0)
             << " pos=" << fmtVec(n->position()) << " scale=" << fmtVec(n->localScale());
        if (auto text = host_.textOf(*n)) out_ << " text=" << quoteString(*text);
        out_ << "\n";
    } else if (cmd == "field" || cmd == "expect-field") {
        bool expect = cmd == "expect-field";
        if (t.size() != (expect ? 5u : 4u))
            return error(ln, expect ? "usage: expect-field SEL COMPONENT FIELD VALUE" : "usage: field SEL COMPONENT FIELD");
        Node* n = nullptr;
        if (t[1].text != "-" && !(n = need("", t[1].text))) return false;
        std::string err;
        auto v = formatField(n, t[2].text, t[3].text, err);
        if (!v) return error(ln, err);
        if (!expect) {
            out_ << t[2].text << "." << t[3].text << " = " << *v << "\n";
        } else {
            // A quoted value compares as a string for string fields, as written for the others
            // (vectors and colours hold blanks: "(1, 0, 0, 1)").
            bool stringField = !v->empty() && v->front() == '"';
            std::string want = t[4].quoted && stringField ? quoteString(t[4].text) : t[4].text;
            if (*v != want) fail(ln, t[2].text + "." + t[3].text + " is " + *v + ", expected " + want);
        }
    } else if (cmd == "store") {
        if (!needArgs(t, 2, ln, "store KEY")) return false;
        out_ << t[1].text << " = " << describeStore(t[1].text) << "\n";
    } else if (cmd == "store-dump") {
        for (const auto& k : host_.store().keys()) out_ << k << " = " << describeStore(k) << "\n";
    } else if (cmd == "store-set") {
        if (!needArgs(t, 4, ln, "store-set KEY int N | store-set KEY string \"TEXT\"")) return false;
        if (t[2].text == "int") {
            long long v;
            if (!parseInt(t[3].text, v) || v < INT32_MIN || v > INT32_MAX) return error(ln, "not a 32-bit int: " + t[3].text);
            host_.store().setInt(t[1].text, std::int32_t(v));
        } else if (t[2].text == "string") {
            host_.store().setString(t[1].text, t[3].text);
        } else {
            return error(ln, "store-set takes int or string");
        }
    } else if (cmd == "log") {
        const auto& lines = Log::lines();
        if (logCursor_ > lines.size()) logCursor_ = 0;  // the log was cleared
        for (std::size_t i = logCursor_; i < lines.size(); ++i) out_ << "log: " << lines[i].text << "\n";
        logCursor_ = lines.size();
    } else if (cmd == "expect") {
        if (!needArgs(t, 3, ln, "expect SEL shown|hidden")) return false;
        if (t[2].text != "shown" && t[2].text != "hidden") return error(ln, "expect takes shown or hidden");
        Node* n = select(t[1].text);
        bool shown = n && n->shown();
        if (!n && t[2].text == "shown") fail(ln, "no object matches " + t[1].text);
        else if (n && shown != (t[2].text == "shown"))
            fail(ln, n->path() + " is " + (shown ? "shown" : "hidden") + ", expected " + t[2].text);
    } else if (cmd == "expect-text") {
        if (!needArgs(t, 3, ln, "expect-text SEL \"TEXT\"")) return false;
        Node* n = select(t[1].text);
        if (!n) {
            fail(ln, "no object matches " + t[1].text);
        } else {
            auto text = host_.textOf(*n);
            if (!text) fail(ln, n->path() + " has no text label");
            else if (*text != t[2].text) fail(ln, n->path() + " reads " + quoteString(*text) + ", expected " + quoteString(t[2].text));
        }
    } else if (cmd == "expect-store") {
        std::string want;
        if (t.size() == 3 && t[2].text == "missing") want = "missing";
        else if (t.size() == 4 && t[2].text == "int") want = "int " + t[3].text;
        else if (t.size() == 4 && t[2].text == "string") want = "string " + quoteString(t[3].text);
        else return error(ln, "usage: expect-store KEY int N | string \"TEXT\" | missing");
        std::string have = describeStore(t[1].text);
        if (have != want) fail(ln, t[1].text + " = " + have + ", expected " + want);
    } else if (cmd == "expect-log") {
        if (!needArgs(t, 2, ln, "expect-log \"TEXT\"")) return false;
        bool found = false;
        for (const auto& l : Log::lines())
            if (l.text.find(t[1].text) != std::string::npos) found = true;
        if (!found) fail(ln, "no log line contains " + quoteString(t[1].text));
    } else if (cmd == "screenshot") {
        if (!needArgs(t, 2, ln, "screenshot FILE.png")) return false;
        std::string err;
        if (!host_.screenshot(t[1].text, err)) return error(ln, err);
    } else if (cmd == "quit") {
        host_.quit();
        return true;
    } else if (cmd == "crash") {
        out_.flush();
        std::fflush(stdout);
        ::kill(::getpid(), SIGKILL);
    } else {
        return error(ln, "unknown command " + cmd);
    }
    return !stopped_;
}

}  // namespace th
