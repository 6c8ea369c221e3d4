/*
 * Turns the text of an XPath expression into a tree whose nodes live in one vector and refer to
 * each other by index. The constructor first has Tokenize cut the whole text into tokens, then a
 * recursive-descent Parser reads them, one method per level of operator precedence, from "or" down
 * to a path's steps. Tokens and nodes carry byte offsets into m_text, so the text must not change
 * while they are in use. A method that cannot read its part returns -1 (Predicates: false), which
 * passes up to the constructor and leaves the tree marked as not ok.
 */
#include "engine/speedups/XPathTree.h"

#include <cstring>

namespace quillon {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Every byte of a multi-byte UTF-8 character counts as a name character, as
// all of them that XPath's names allow are letters there; a text that uses
// another is one libxml2 refuses, and its speed-ups never run.
bool IsNameStart(char c) {
  // char may be signed; without the cast the bytes of a multi-byte character would be negative and
  // never reach 0x80.
  const auto u = static_cast<unsigned char>(c);
  return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_' || u >= 0x80;
}
bool IsNameChar(char c) { return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

enum class Tok {
  kLiteral, kNumber, kVariable, kNameTest, kFunctionName, kNodeType, kAxis, kOperatorName,
  kMultiply, kSlash, kDoubleSlash, kPipe, kPlus, kMinus, kCompare, kOpen, kClose,
  kOpenBracket, kCloseBracket, kDot, kDotDot, kAt, kComma, kEnd
};

}  // namespace

// A half-open range of bytes in the text. For kAxis it takes in the "::" and any blanks before it,
// for kLiteral both quotes, for kVariable the "$".
struct XPathTree::Token {
  Tok type;
  std::size_t nBegin;
  std::size_t nEnd;
};

namespace {

// XPath's rule for * and names: after an operand they are operators.
bool EndsOperand(Tok t) {
  // In "a * *" the first * follows a name test and multiplies; the second follows an operator and
  // is a name test again. A function name, node type or axis is no operand yet, as its parenthesis
  // or node test is still to come.
  switch (t) {
    case Tok::kLiteral: case Tok::kNumber: case Tok::kVariable: case Tok::kNameTest:
    case Tok::kClose: case Tok::kCloseBracket: case Tok::kDot:
    case Tok::kDotDot:
      return true;
    default:
      return false;
  }
}

std::size_t SkipBlanks(const std::string& s, std::size_t i) {
  while (i < s.size() && IsBlank(s[i])) ++i;
  return i;
}

std::size_t PastNCName(const std::string& s, std::size_t i) {
  // Returns i unchanged when no name starts there, which is how the "$" case of Tokenize notices a
  // missing name.
  if (i >= s.size() || !IsNameStart(s[i])) return i;
  while (i < s.size() && IsNameChar(s[i])) ++i;
  return i;
}

bool IsNodeType(std::string_view name) {
  return name == "node" || name == "text" || name == "comment" || name == "processing-instruction";
}

// The tokens of s, or false for a text that is no sequence of XPath tokens
// or whose brackets nest deeper than the parser would read.
bool Tokenize(const std::string& s, std::vector<XPathTree::Token>& tokens) {
  using Token = XPathTree::Token;
  // Counts round and square brackets together and does not match them up: "(a]" passes here and
  // the parser refuses it.
  int nOpen = 0;
  std::size_t i = 0;
  while ((i = SkipBlanks(s, i)) < s.size()) {
    const bool bAfterOperand = !tokens.empty() && EndsOperand(tokens.back().type);
    const char c = s[i];
    const std::size_t nStart = i;
    Tok type = Tok::kEnd;
    if (c == '"' || c == '\'') {
      // XPath literals have no escapes, so the next quote of the same kind ends the literal.
      const std::size_t nClose = s.find(c, i + 1);
      if (nClose == std::string::npos) return false;
      i = nClose + 1;
      type = Tok::kLiteral;
    } else if (IsDigit(c) || (c == '.' && i + 1 < s.size() && IsDigit(s[i + 1]))) {
      while (i < s.size() && IsDigit(s[i])) ++i;
      // Takes "5", "5.", "5.5" and ".5"; a dot with no digit after it never gets here unless a
      // digit came before it.
      if (i < s.size() && s[i] == '.') ++i;
      while (i < s.size() && IsDigit(s[i])) ++i;
      type = Tok::kNumber;
    } else if (c == '$') {
      i = PastNCName(s, i + 1);
      if (i == nStart + 1) return false;
      if (i + 1 < s.size() && s[i] == ':' && IsNameStart(s[i + 1])) i = PastNCName(s, i + 1);
      type = Tok::kVariable;
    } else if (c == '*' && !bAfterOperand) {
      ++i;
      type = Tok::kNameTest;
    } else if (IsNameStart(c)) {
      // A name takes in "-" and ".", so "a-b" is one name, while "a - b" is three tokens.
      i = PastNCName(s, i);
      const std::string_view word(s.data() + nStart, i - nStart);
      if (bAfterOperand) {
        // Two operands cannot stand side by side, so a name here must be an operator: "div div
        // div" reads as name, operator, name.
        if (word != "and" && word != "or" && word != "div" && word != "mod") return false;
        type = Tok::kOperatorName;
      } else {
        bool bPrefixed = false;
        if (i + 1 < s.size() && s[i] == ':' && s[i + 1] == '*') {
          i += 2;
          type = Tok::kNameTest;
          bPrefixed = true;
        } else if (i + 1 < s.size() && s[i] == ':' && IsNameStart(s[i + 1])) {
          i = PastNCName(s, i + 1);
          bPrefixed = true;
        }
        // XPath allows blanks between a name and its "::" or "(", so the look ahead skips them.
        // nNext is at most s.size(), where compare() sees an empty piece and does not throw.
        const std::size_t nNext = SkipBlanks(s, i);
        if (s.compare(nNext, 2, "::") == 0 && !bPrefixed) {
          i = nNext + 2;
          type = Tok::kAxis;
        } else if (nNext < s.size() && s[nNext] == '(' && !(bPrefixed && s[i - 1] == '*')) {
          // "text(" opens a node test but "x:text(" a function call, since node types have no
          // prefix.
          type = !bPrefixed && IsNodeType(word) ? Tok::kNodeType : Tok::kFunctionName;
        } else if (!(bPrefixed && s[i - 1] == '*')) {
          type = Tok::kNameTest;
        }
      }
    } else {
      ++i;
      switch (c) {
        case '*': type = Tok::kMultiply; break;
        case '/':
          type = Tok::kSlash;
          if (i < s.size() && s[i] == '/') { ++i; type = Tok::kDoubleSlash; }
          break;
        case '|': type = Tok::kPipe; break;
        case '+': type = Tok::kPlus; break;
        case '-': type = Tok::kMinus; break;
        case '=': type = Tok::kCompare; break;
        case '!':
          if (i >= s.size() || s[i] != '=') return false;
          ++i;
          type = Tok::kCompare;
          break;
        case '<': case '>':
          if (i < s.size() && s[i] == '=') ++i;
          type = Tok::kCompare;
          break;
        case '(': type = Tok::kOpen; break;
        case ')': type = Tok::kClose; break;
        case '[': type = Tok::kOpenBracket; break;
        case ']': type = Tok::kCloseBracket; break;
        case '.':
          type = Tok::kDot;
          if (i < s.size() && s[i] == '.') { ++i; type = Tok::kDotDot; }
          break;
        case '@': type = Tok::kAt; break;
        case ',': type = Tok::kComma; break;
        default: return false;
      }
    }
    if (type == Tok::kOpen || type == Tok::kOpenBracket) {
      // Bounds the nesting before the parser starts, as each bracket may cost it a round of
      // recursion.
      if (++nOpen > XPathTree::kMaxDepth) return false;
    } else if (type == Tok::kClose || type == Tok::kCloseBracket) {
      --nOpen;
    }
    tokens.push_back(Token{type, nStart, i});
  }
  // The end marker lets Peek() read without a bounds check: the parser steps past a token only
  // once it knows that it is another one. An empty text yields this token alone and fails in Step.
  tokens.push_back(Token{Tok::kEnd, s.size(), s.size()});
  return true;
}

}  // namespace

class XPathTree::Parser {
 public:
  Parser(XPathTree& tree, const std::vector<Token>& tokens) : m_tree(tree), m_tokens(tokens) {}

  // The root, or -1.
  int Parse() {
    const int n = Expr();
    // A valid beginning is not enough: in "a ]" the expression ends before the bracket, and the
    // text is refused.
    return n >= 0 && Peek() == Tok::kEnd ? n : -1;
  }

 private:
  Tok Peek() const { return m_tokens[m_i].type; }
  const Token& Current() const { return m_tokens[m_i]; }
  std::string_view TextOf(const Token& t) const {
    return std::string_view(m_tree.m_text).substr(t.nBegin, t.nEnd - t.nBegin);
  }

  // push_back may move the nodes, so a Node& from At() must not be held across an Add; the methods
  // keep indexes instead.
  int Add(Kind kind, std::size_t nBegin) {
    Node node;
    node.kind = kind;
    node.nBegin = nBegin;
    node.nEnd = nBegin;
    m_tree.m_nodes.push_back(std::move(node));
    return static_cast<int>(m_tree.m_nodes.size() - 1);
  }
  Node& At(int n) { return m_tree.m_nodes[static_cast<std::size_t>(n)]; }
  // Copies the child's end into the parent, so a child must have its final nEnd before it is
  // adopted, and children are adopted in the order of the text. A parent that ends with a bracket
  // sets its own nEnd afterwards.
  void Adopt(int nParent, int nChild) {
    At(nChild).nParent = nParent;
    At(nParent).children.push_back(nChild);
    At(nParent).nEnd = At(nChild).nEnd;
  }
  int Expr() {
    // Groups, predicates and arguments all come back through here; the whole expression counts as
    // the first level.
    if (++m_nDepth > kMaxDepth) return -1;
    const int n = Or();
    --m_nDepth;
    return n;
  }

  // Each level of the binary operators: operands read by next, joined by
  // the operators that isOperator accepts.
  // Each level of the binary operators: operands read by next, joined by
  // the operators that isOperator accepts, into one node (so that a long
  // chain is a wide tree, not a deep one).
  template <typename Next, typename IsOperator>
  int Level(Next&& next, IsOperator&& isOperator) {
    const int nFirst = next();
    // Without an operator of this level the operand is returned as it is, so a plain "a" gets no
    // chain of one-child nodes around it.
    if (nFirst < 0 || !isOperator(Current())) return nFirst;
    const int n = Add(Kind::kBinary, At(nFirst).nBegin);
    // Holds the chain's first operator: "a - b + c" becomes one node with text "-" and three
    // children. TypeOf can rely on it because the operators of one level all give the same type.
    At(n).text = std::string(TextOf(Current()));
    Adopt(n, nFirst);
    while (isOperator(Current())) {
      ++m_i;
      const int nNext = next();
      if (nNext < 0) return -1;
      Adopt(n, nNext);
    }
    return n;
  }
  bool IsWord(const Token& t, const char* pszWord) const {
    return t.type == Tok::kOperatorName && TextOf(t) == pszWord;
  }
  int Or() {
    return Level([this] { return And(); }, [this](const Token& t) { return IsWord(t, "or"); });
  }
  int And() {
    return Level([this] { return Equality(); },
                 [this](const Token& t) { return IsWord(t, "and"); });
  }
  int Equality() {
    return Level([this] { return Relational(); }, [this](const Token& t) {
      return t.type == Tok::kCompare && (TextOf(t) == "=" || TextOf(t) == "!=");
    });
  }
  int Relational() {
    return Level([this] { return Additive(); }, [this](const Token& t) {
      return t.type == Tok::kCompare && TextOf(t) != "=" && TextOf(t) != "!=";
    });
  }
  int Additive() {
    return Level([this] { return Multiplicative(); },
                 [](const Token& t) { return t.type == Tok::kPlus || t.type == Tok::kMinus; });
  }
  int Multiplicative() {
    return Level([this] { return Unary(); }, [this](const Token& t) {
      return t.type == Tok::kMultiply || IsWord(t, "div") || IsWord(t, "mod");
    });
  }
  int Unary() {
    // The minus binds more loosely than "|": "-a|b" negates the union. A run of signs makes one
    // node, which begins at the first sign.
    if (Peek() != Tok::kMinus) return Union();
    const int n = Add(Kind::kNegate, Current().nBegin);
    while (Peek() == Tok::kMinus) ++m_i;
    const int nOperand = Union();
    if (nOperand < 0) return -1;
    Adopt(n, nOperand);
    return n;
  }
  int Union() {
    int n = PathExpr();
    if (n < 0 || Peek() != Tok::kPipe) return n;
    const int nUnion = Add(Kind::kUnion, At(n).nBegin);
    Adopt(nUnion, n);
    while (Peek() == Tok::kPipe) {
      ++m_i;
      n = PathExpr();
      if (n < 0) return -1;
      Adopt(nUnion, n);
    }
    return nUnion;
  }

  bool StartsStep() const {
    switch (Peek()) {
      case Tok::kNameTest: case Tok::kNodeType: case Tok::kAxis: case Tok::kDot:
      case Tok::kDotDot: case Tok::kAt:
        return true;
      default:
        return false;
    }
  }

  int PathExpr() {
    const Tok t = Peek();
    int nPath = -1;
    bool bDoubleSlash = false;
    if (t == Tok::kVariable || t == Tok::kOpen || t == Tok::kLiteral || t == Tok::kNumber ||
        t == Tok::kFunctionName) {
      // a filter expression, the head of a path only when a step follows
      const int nFilter = Filter();
      // With no slash after it the filter stands for itself: "$x" stays a kVariable, while "$x/a"
      // becomes a kPath with bHead set, whose first child is the variable and whose second is the
      // step.
      if (nFilter < 0 || (Peek() != Tok::kSlash && Peek() != Tok::kDoubleSlash)) return nFilter;
      nPath = Add(Kind::kPath, At(nFilter).nBegin);
      At(nPath).bHead = true;
      Adopt(nPath, nFilter);
    } else {
      nPath = Add(Kind::kPath, Current().nBegin);
      if (t == Tok::kSlash || t == Tok::kDoubleSlash) {
        At(nPath).bAbsolute = true;
        // "/" alone adopts no child that would set its end.
        At(nPath).nEnd = Current().nEnd;
        if (t == Tok::kSlash) {
          ++m_i;
          if (!StartsStep()) return nPath;  // the root alone
          bDoubleSlash = false;
          // Steps back onto the slash, which was passed just to see whether a step follows; the
          // code below consumes it for all kinds of path.
          --m_i;
        }
      }
    }
    bool bStep = true;
    if (Peek() == Tok::kSlash || Peek() == Tok::kDoubleSlash) {
      // "//" gets no node of its own but a mark on the step after it: "//a/b" is an absolute path
      // of two steps, the first with bAfterDoubleSlash.
      bDoubleSlash = Peek() == Tok::kDoubleSlash;
      ++m_i;
    }
    while (bStep) {
      const int nStep = Step(bDoubleSlash);
      if (nStep < 0) return -1;
      Adopt(nPath, nStep);
      bStep = Peek() == Tok::kSlash || Peek() == Tok::kDoubleSlash;
      if (bStep) {
        bDoubleSlash = Peek() == Tok::kDoubleSlash;
        ++m_i;
      }
    }
    return nPath;
  }

  int Step(bool bAfterDoubleSlash) {
    const int nStep = Add(Kind::kStep, Current().nBegin);
    At(nStep).bAfterDoubleSlash = bAfterDoubleSlash;
    const Tok t = Peek();
    if (t == Tok::kDot || t == Tok::kDotDot) {
      // Stored as the long forms self::node() and parent::node(). XPath allows no predicate on
      // these abbreviations, so the return skips Predicates, and the "[" of ".[1]" makes the parse
      // fail.
      At(nStep).text = t == Tok::kDot ? "self" : "parent";
      At(nStep).test = "node()";
      At(nStep).nEnd = Current().nEnd;
      ++m_i;
      return nStep;
    }
    if (t == Tok::kAt) {
      At(nStep).text = "attribute";
      ++m_i;
    } else if (t == Tok::kAxis) {
      const std::string_view axis = TextOf(Current());
      // Cuts off the "::" and any blanks before it. The name is not compared with XPath's list of
      // axes.
      std::size_t nName = 0;
      while (nName < axis.size() && IsNameChar(axis[nName])) ++nName;
      At(nStep).text = std::string(axis.substr(0, nName));
      At(nStep).bAxisWritten = true;
      ++m_i;
    } else {
      At(nStep).text = "child";
    }
    if (Peek() == Tok::kNameTest) {
      const std::string_view name = TextOf(Current());
      At(nStep).test = std::string(name);
      // True for "a"; false for "*", "x:*" and "x:a".
      At(nStep).bPlainName = name != "*" && name.find(':') == std::string_view::npos;
      At(nStep).nEnd = Current().nEnd;
      ++m_i;
    } else if (Peek() == Tok::kNodeType) {
      const std::string_view type = TextOf(Current());
      ++m_i;
      if (Peek() != Tok::kOpen) return -1;
      ++m_i;
      // Rebuilt from the tokens, so blanks vanish: "text( )" is stored as "text()". A processing
      // instruction's name keeps its quotes.
      std::string test = std::string(type) + "(";
      if (type == "processing-instruction" && Peek() == Tok::kLiteral) {
        test += std::string(TextOf(Current()));
        ++m_i;
      }
      if (Peek() != Tok::kClose) return -1;
      At(nStep).test = test + ")";
      At(nStep).nEnd = Current().nEnd;
      ++m_i;
    } else {
      return -1;
    }
    return Predicates(nStep) ? nStep : -1;
  }

  bool Predicates(int nOwner) {
    while (Peek() == Tok::kOpenBracket) {
      const int nPredicate = Add(Kind::kPredicate, Current().nBegin);
      ++m_i;
      const int nExpr = Expr();
      if (nExpr < 0 || Peek() != Tok::kCloseBracket) return false;
      Adopt(nPredicate, nExpr);
      // Moves the end past the "]"; this must come before the owner adopts the predicate and
      // copies that end.
      At(nPredicate).nEnd = Current().nEnd;
      ++m_i;
      Adopt(nOwner, nPredicate);
    }
    return true;
  }

  int Filter() {
    const int nPrimary = Primary();
    if (nPrimary < 0 || Peek() != Tok::kOpenBracket) return nPrimary;  // no filter
    const int nFilter = Add(Kind::kFilter, At(nPrimary).nBegin);
    // The primary has to be the first child, ahead of its predicates: TypeOf takes the filter's
    // type from children.front().
    Adopt(nFilter, nPrimary);
    return Predicates(nFilter) ? nFilter : -1;
  }

  int Primary() {
    // t and text stay with the first token while m_i moves on through a group or a call.
    const Token& t = Current();
    const std::string_view text = TextOf(t);
    int n = -1;
    switch (t.type) {
      case Tok::kVariable:
        n = Add(Kind::kVariable, t.nBegin);
        At(n).text = std::string(text.substr(1));
        break;
      case Tok::kLiteral:
        n = Add(Kind::kLiteral, t.nBegin);
        At(n).text = std::string(text.substr(1, text.size() - 2));
        break;
      case Tok::kNumber:
        n = Add(Kind::kNumber, t.nBegin);
        At(n).text = std::string(text);
        break;
      case Tok::kOpen: {
        n = Add(Kind::kGroup, t.nBegin);
        ++m_i;
        const int nExpr = Expr();
        if (nExpr < 0 || Peek() != Tok::kClose) return -1;
        Adopt(n, nExpr);
        break;
      }
      case Tok::kFunctionName: {
        n = Add(Kind::kCall, t.nBegin);
        At(n).text = std::string(text);
        ++m_i;  // the name; then its "("
        ++m_i;
        // "last()" gets no children. After a comma an argument must follow, so "f(a,)" fails in
        // Expr.
        if (Peek() != Tok::kClose) {
          for (;;) {
            const int nArgument = Expr();
            if (nArgument < 0) return -1;
            Adopt(n, nArgument);
            if (Peek() != Tok::kComma) break;
            ++m_i;
          }
        }
        if (Peek() != Tok::kClose) return -1;
        break;
      }
      default:
        return -1;
    }
    // The current token is now the last one of the primary: the token itself, or the ")" of a
    // group or call.
    At(n).nEnd = Current().nEnd;
    ++m_i;
    return n;
  }

  XPathTree& m_tree;
  const std::vector<Token>& m_tokens;
  std::size_t m_i = 0;
  int m_nDepth = 0;
};

XPathTree::XPathTree(std::string_view text) : m_text(text) {
  std::vector<Token> tokens;
  // A text that gives no tokens returns before m_nRoot and m_bOk are set. After a failed parse,
  // nodes added on the way remain in m_nodes and mean nothing.
  if (!Tokenize(m_text, tokens)) return;
  Parser parser(*this, tokens);
  m_nRoot = parser.Parse();
  m_bOk = m_nRoot >= 0;
}

}  // namespace quillon
