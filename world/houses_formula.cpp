/*
 * Turns numbers and short formula strings from JSON into Expr trees and computes their values.
 * readExpr makes a tree, passing strings to FormulaReader, a recursive-descent parser with one
 * method per precedence level, from choice() (loosest) down to primary() (tightest). Its methods
 * share the cursor i_, and names are checked against the known list while reading, so mistakes are
 * reported with their position. eval then computes a tree against a Scope, as often as needed, and
 * namesIn collects the variables it mentions.
 */
#include "world/houses_formula.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "platform/core/float_text.h"

namespace th::house_detail {

// Accepts the words that primary() can read back as one name. "2x" is refused because primary()
// would read the 2 as a number and stop at the x.
bool isName(const std::string& s) {
    if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
    return std::all_of(s.begin(), s.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

namespace {

// An empty list gives "none", so the error message still reads sensibly.
std::string nameList(const Names& names) {
    std::string out;
    for (const auto& n : names) out += (out.empty() ? "" : ", ") + n;
    return out.empty() ? "none" : out;
}

class FormulaReader {
public:
    FormulaReader(const std::string& text, const Names& known, std::string where)
        : s_(text), known_(known), where_(std::move(where)) {}

    Expr read() {
        // Long chains such as "1+1+1" grow a deep tree without raising depth_, so this limit is
        // what bounds the recursion of eval() and namesIn() for them.
        if (s_.size() > kMaxLength)
            fail(where_, "a formula may be at most " + std::to_string(kMaxLength) + " characters long");
        Expr e = choice();
        space();
        // Anything left after a complete expression is an error. "1 < 2 < 3" stops here at the
        // second "<", because compare() takes one comparison only.
        if (i_ != s_.size()) bad("unexpected " + inQuotes(s_.substr(i_, 1)));
        return e;
    }

private:
    static constexpr std::size_t kMaxLength = 200;
    static constexpr int kMaxDepth = 32;

    // Counts how deep the reader is in the formula's parentheses, choices and signs.
    struct Deeper {
        // Both choice() and unary() hold one of these, so a plain number already sits at depth 2
        // and each pair of parentheses adds 2. Fifteen nested pairs reach 32 and pass; the
        // sixteenth is refused. Each sign adds 1.
        explicit Deeper(FormulaReader& r) : r_(r) {
            if (++r_.depth_ > kMaxDepth) r_.bad("nested too deep");
        }
        ~Deeper() { --r_.depth_; }
        Deeper(const Deeper&) = delete;
        Deeper& operator=(const Deeper&) = delete;
        FormulaReader& r_;
    };

    [[noreturn]] void bad(const std::string& what) const {
        fail(where_, inQuotes(s_) + ": " + what + " at character " + std::to_string(i_ + 1));
    }
    void space() {
        while (i_ < s_.size() && s_[i_] == ' ') ++i_;
    }
    // Skips spaces even when it returns false; otherwise the cursor moves only on a match, so
    // callers can try one operator after another.
    bool take(const char* op) {
        space();
        std::size_t n = std::char_traits<char>::length(op);
        if (s_.compare(i_, n, op) != 0) return false;
        // "<" must not swallow the start of "<="
        if (n == 1 && (op[0] == '<' || op[0] == '>' || op[0] == '!') && i_ + 1 < s_.size() &&
            s_[i_ + 1] == '=')
            return false;
        i_ += n;
        return true;
    }
    static Expr node(Expr::Op op, std::vector<Expr> args) {
        Expr e;
        e.op = op;
        e.args = std::move(args);
        return e;
    }
    // Both branches call choice() again, so the operator groups to the right: "a ? 1 : b ? 2 : 3"
    // reads as a ? 1 : (b ? 2 : 3).
    Expr choice() {
        Deeper deeper(*this);
        Expr c = either();
        if (!take("?")) return c;
        Expr a = choice();
        if (!take(":")) bad("expected \":\" after \"?\"");
        Expr b = choice();
        return node(Expr::Cond, {std::move(c), std::move(a), std::move(b)});
    }
    Expr either() {
        Expr e = both();
        while (take("||")) e = node(Expr::Or, {std::move(e), both()});
        return e;
    }
    Expr both() {
        Expr e = compare();
        while (take("&&")) e = node(Expr::And, {std::move(e), compare()});
        return e;
    }
    Expr compare() {
        Expr e = sum();
        const std::pair<const char*, Expr::Op> ops[] = {{"<=", Expr::Le}, {">=", Expr::Ge}, {"==", Expr::Eq},
                                                        {"!=", Expr::Ne}, {"<", Expr::Lt},  {">", Expr::Gt}};
        for (const auto& [text, op] : ops)
            if (take(text)) return node(op, {std::move(e), sum()});
        return e;
    }
    // The loop wraps what it has read so far as the left operand, so "7 - 2 - 1" becomes (7 - 2) -
    // 1 = 4. Recursing on the right would give 6. The braces matter too: they guarantee that e is
    // moved out before product() reads the next operand. product(), both() and either() work the
    // same way.
    Expr sum() {
        Expr e = product();
        while (true) {
            if (take("+"))
                e = node(Expr::Add, {std::move(e), product()});
            else if (take("-"))
                e = node(Expr::Sub, {std::move(e), product()});
            else
                return e;
        }
    }
    Expr product() {
        Expr e = unary();
        while (true) {
            if (take("*"))
                e = node(Expr::Mul, {std::move(e), unary()});
            else if (take("/"))
                e = node(Expr::Div, {std::move(e), unary()});
            else if (take("%"))
                e = node(Expr::Mod, {std::move(e), unary()});
            else
                return e;
        }
    }
    // Signs bind tighter than any two-sided operator: "-2 * 3" is (-2) * 3, and "!a == b" is (!a)
    // == b.
    Expr unary() {
        Deeper deeper(*this);
        if (take("-")) return node(Expr::Neg, {unary()});
        if (take("!")) return node(Expr::Not, {unary()});
        return primary();
    }
    Expr primary() {
        space();
        if (take("(")) {
            Expr e = choice();
            if (!take(")")) bad("expected \")\"");
            return e;
        }
        auto digit = [&](std::size_t at) {
            return at < s_.size() && std::isdigit(static_cast<unsigned char>(s_[at]));
        };
        if (digit(i_) || (i_ < s_.size() && s_[i_] == '.')) {
            // Digits with a point, then perhaps an exponent: "0.5", ".5", "2", "1e-3".
            std::size_t start = i_;
            while (digit(i_) || (i_ < s_.size() && s_[i_] == '.')) ++i_;
            // An "e" belongs to the number only if digits follow it, with or without a sign. In
            // "2e" the number ends at 2 and the "e" is reported as unexpected.
            if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
                std::size_t at = i_ + 1;
                if (at < s_.size() && (s_[at] == '+' || s_[at] == '-')) ++at;
                if (digit(at)) {
                    i_ = at;
                    while (digit(i_)) ++i_;
                }
            }
            Expr e;
            if (!parseNumberText(std::string_view(s_).substr(start, i_ - start), e.value)) {
                // Moves the cursor back so that the message points at the start of the number, not
                // past it. The unknown-function and unknown-name errors below do the same.
                i_ = start;
                bad("expected a number");
            }
            return e;
        }
        std::size_t start = i_;
        while (i_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[i_])) || s_[i_] == '_')) ++i_;
        std::string word = s_.substr(start, i_ - start);
        if (word.empty())
            bad(i_ == s_.size() ? "expected a number, a name or \"(\""
                                : "unexpected " + inQuotes(s_.substr(i_, 1)));
        // A word followed by "(" is looked up only as a function, even if it is also a known name,
        // so "w (2)" is an error and not a multiplication.
        if (take("(")) {
            const std::pair<const char*, Expr::Op> fns[] = {
                {"min", Expr::Min}, {"max", Expr::Max}, {"floor", Expr::Floor}};
            for (const auto& [fn, op] : fns) {
                if (word != fn) continue;
                std::vector<Expr> args{choice()};
                while (take(",")) args.push_back(choice());
                if (!take(")")) bad("expected \")\"");
                // floor needs exactly one argument, min and max exactly two. The list can't be
                // empty here: "min()" already fails inside choice().
                if ((op == Expr::Floor) != (args.size() == 1) || args.size() > 2)
                    bad(word + " takes " + (op == Expr::Floor ? "one number" : "two numbers"));
                return node(op, std::move(args));
            }
            i_ = start;
            bad("unknown function " + inQuotes(word) + " (known: min, max, floor)");
        }
        if (std::find(known_.begin(), known_.end(), word) == known_.end()) {
            i_ = start;
            bad("unknown name " + inQuotes(word) + " (known here: " + nameList(known_) + ")");
        }
        Expr e;
        e.op = Expr::Var;
        e.name = word;
        return e;
    }

    // Held by reference, so the text and the name list must outlive the reader.
    const std::string& s_;
    const Names& known_;
    std::string where_;
    std::size_t i_ = 0;
    int depth_ = 0;
};

}  // namespace

// A plain JSON number skips the parser. Only `value` is set, here and for numbers in primary(), so
// a new Expr must start out as Num for eval() to return it.
Expr readExpr(const Json& j, const Names& known, const std::string& where) {
    if (j.is_number()) {
        Expr e;
        e.value = j.get<float>();
        return e;
    }
    // The temporary string lives until the end of this full expression, which covers read().
    // Keeping the reader in a variable for a later call would leave it with a dangling reference.
    if (j.is_string()) return FormulaReader(j.get<std::string>(), known, where).read();
    fail(where, "expected a number or a formula such as \"w / 2 - 0.05\", got " + j.dump());
}

// Adds to `out` without clearing it, so several formulas can share one set. Names in both branches
// of a choice are collected, including those eval() may skip.
void namesIn(const Expr& e, std::set<std::string>& out) {
    if (e.op == Expr::Var) out.insert(e.name);
    for (const auto& a : e.args) namesIn(a, out);
}

float eval(const Expr& e, const Scope& s) {
    // Evaluates an argument only when called, so &&, || and ?: skip what they don't need: "n > 0 ?
    // w / n : 0" doesn't divide when n is 0.
    auto a = [&](std::size_t i) { return eval(e.args[i], s); };
    switch (e.op) {
        case Expr::Num:
            return e.value;
        case Expr::Var:
            return s.get(e.name);
        case Expr::Neg:
            return -a(0);
        case Expr::Not:
            // Zero is false and anything else is true; tests give 1 or 0, so they can be used in
            // arithmetic: "2 * (w > 3)" is 2 or 0.
            return a(0) == 0 ? 1.0f : 0.0f;
        case Expr::Add:
            return a(0) + a(1);
        case Expr::Sub:
            return a(0) - a(1);
        case Expr::Mul:
            return a(0) * a(1);
        case Expr::Div:
            return a(0) / a(1);
        case Expr::Mod:
            // The result takes the sign of the left operand: -1 % 3 is -1, not 2.
            return std::fmod(a(0), a(1));
        case Expr::Lt:
            return a(0) < a(1) ? 1.0f : 0.0f;
        case Expr::Le:
            return a(0) <= a(1) ? 1.0f : 0.0f;
        case Expr::Gt:
            return a(0) > a(1) ? 1.0f : 0.0f;
        case Expr::Ge:
            return a(0) >= a(1) ? 1.0f : 0.0f;
        case Expr::Eq:
            // Exact float comparison, so two values computed in different ways may differ in the
            // last bits and count as unequal.
            return a(0) == a(1) ? 1.0f : 0.0f;
        case Expr::Ne:
            return a(0) != a(1) ? 1.0f : 0.0f;
        case Expr::And:
            return a(0) != 0 && a(1) != 0 ? 1.0f : 0.0f;
        case Expr::Or:
            return a(0) != 0 || a(1) != 0 ? 1.0f : 0.0f;
        case Expr::Cond:
            return a(0) != 0 ? a(1) : a(2);
        case Expr::Min:
            return std::min(a(0), a(1));
        case Expr::Max:
            return std::max(a(0), a(1));
        case Expr::Floor:
            return std::floor(a(0));
    }
    return 0;
}

}  // namespace th::house_detail
