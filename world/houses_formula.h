#pragma once
// Internal to the furniture catalogue: formulas, the numbers of a piece file written as text
// ("w / 2 - 0.07"). They are read once, with the names they may use checked, and worked in float in
// the order written, as the same sum in C++ would be.
//
//   + - * / %, parentheses, < <= > >= == != (1 when true, else 0), && || !, a ? b : c,
//   min(a, b), max(a, b), floor(a), numbers and names.
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "world/houses_layout.h"

namespace th::house_detail {

struct Expr {
    enum Op {
        Num,
        Var,
        Neg,
        Not,
        Add,
        Sub,
        Mul,
        Div,
        Mod,
        Lt,
        Le,
        Gt,
        Ge,
        Eq,
        Ne,
        And,
        Or,
        Cond,
        Min,
        Max,
        Floor
    };
    Op op = Num;
    float value = 0;   // Num
    std::string name;  // Var
    std::vector<Expr> args;
};

// The names a formula may use where it stands, innermost last.
using Names = std::vector<std::string>;

// Letters, digits and _, not starting with a digit.
bool isName(const std::string& s);

// A JSON number, or a formula over `known`; throws std::runtime_error naming `where` and the place in
// the formula (at most 200 characters, nested at most 32 deep).
Expr readExpr(const Json& j, const Names& known, const std::string& where);

// Adds the names `e` uses to `out`.
void namesIn(const Expr& e, std::set<std::string>& out);

// Values of names while a piece builds, innermost last.
class Scope {
public:
    void push(const std::string& name, float v) { vars_.emplace_back(name, v); }
    void pop(std::size_t n) { vars_.resize(vars_.size() - n); }
    float get(const std::string& name) const {
        for (auto it = vars_.rbegin(); it != vars_.rend(); ++it)
            if (it->first == name) return it->second;
        return 0;  // cannot happen: names are checked when the piece is read
    }

private:
    std::vector<std::pair<std::string, float>> vars_;
};

float eval(const Expr& e, const Scope& s);

}  // namespace th::house_detail
