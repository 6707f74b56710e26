/*
 * Turns a header's tokens into definitions of the classes that carry Q_OBJECT, with the signals
 * and slots each declares. parse() starts a recursive descent over one shared cursor, m_pos:
 * parseScope() walks namespaces, parseClass() reads a class head, and parseClassBody() tracks the
 * access and section labels. A member inside a signals or slots section is gathered as a flat
 * token list, which parseFunction() then takes apart without touching the cursor. Code that cannot
 * matter to the result is skipped by matching brackets. Problems are thrown by fail() and caught
 * in parse(), so the steps between them pass no error codes.
 */
#include "Parser.h"

#include "Normalize.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace Moc {

namespace {

// Carries a message and its line from fail() up to parse(), which stores them in m_error and
// m_errorLine.
struct ParseError {
    int line;
    std::string message;
};

// The cast matters: passing a negative char to std::isalnum is undefined behaviour.
bool isIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Tokens back into text, with a blank only where two words would otherwise merge.
std::string joinTokens(const std::vector<Token>& tokens, std::size_t begin, std::size_t end)
{
    std::string out;
    for (std::size_t i = begin; i < end; ++i) {
        const std::string& t = tokens[i].text;
        // "unsigned", "int" gives "unsigned int", while "const", "QString", "&" gives "const
        // QString&".
        if (!out.empty() && !t.empty() && isIdentChar(out.back()) && isIdentChar(t.front()))
            out += ' ';
        out += t;
    }
    return out;
}

// Words that can end a type but can never be a name. parseFunction() refuses them as a function's
// name, and parseArgument() uses them to see that "unsigned int" has no parameter name to drop.
const std::set<std::string>& builtinTypeWords()
{
    static const std::set<std::string> words { "void", "bool", "char", "wchar_t", "char16_t", "char32_t",
        "short", "int", "long", "signed", "unsigned", "float", "double", "auto" };
    return words;
}

// Words that do not name a type by themselves. parseArgument() needs them to tell "const QString",
// a bare type, from "QString text", a type and a name.
const std::set<std::string>& qualifierWords()
{
    static const std::set<std::string> words { "const", "volatile", "struct", "class", "enum", "union",
        "typename", "register" };
    return words;
}

bool isMacroName(const std::string& s)
{
    // At least one character must follow the prefix, so "Q_" alone is not a macro name; a
    // lower-case letter also rules a word out.
    if (s.size() < 3 || s.compare(0, 2, "Q_") != 0)
        return false;
    return std::all_of(s.begin(), s.end(), [](char c) {
        return std::isupper(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)) || c == '_';
    });
}

bool isAccessWord(const Token& t) { return t.is("public") || t.is("protected") || t.is("private"); }

// Anything but the first two words counts as private, so the caller must have checked the token
// with isAccessWord() first.
Access accessOf(const Token& t)
{
    if (t.is("public"))
        return Access::Public;
    if (t.is("protected"))
        return Access::Protected;
    return Access::Private;
}

}

// Built from the normalised argument types alone: return type, constness, parameter names and
// default values do not take part.
std::string FunctionDef::signature() const
{
    std::string sig = name + "(";
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (i)
            sig += ",";
        sig += arguments[i].normalized;
    }
    sig += ")";
    return normalizeSignature(sig);
}

Parser::Parser(std::vector<Token> tokens)
    : m_tokens(std::move(tokens))
{
    // The list must end in an End token, because peek() clamps to the last element and the loops
    // stop on atEnd(). An added one takes the last token's line, or 1 for an empty list, so that
    // errors at the end of the file have a line to report.
    if (m_tokens.empty() || m_tokens.back().kind != TokenKind::End)
        m_tokens.push_back(Token { TokenKind::End, std::string(), m_tokens.empty() ? 1 : m_tokens.back().line });
}

const Token& Parser::peek(std::size_t ahead) const
{
    // Looking past the end yields the final End token instead of reading outside the vector.
    std::size_t i = std::min(m_pos + ahead, m_tokens.size() - 1);
    return m_tokens[i];
}

Token Parser::take()
{
    // Returns a copy, and does not move past the End token. A loop that calls take() must
    // therefore test atEnd() itself, or it would spin there.
    Token t = cur();
    if (!atEnd())
        ++m_pos;
    return t;
}

void Parser::fail(int line, const std::string& message)
{
    throw ParseError { line, message };
}

// Consumes the token when it matches and throws otherwise; `what` completes the message with the
// place where the token was due.
void Parser::expect(const char* text, const char* what)
{
    if (!cur().is(text))
        fail(cur().line, std::string("expected '") + text + "' " + what
                + (atEnd() ? std::string(", found the end of the file") : ", found '" + cur().text + "'"));
    take();
}

bool Parser::parse()
{
    // Starting from a clean cursor and list lets parse() run again on the same tokens. After a
    // failure m_classes may still hold the classes finished before the error, so the return value
    // decides whether the list is complete.
    m_pos = 0;
    m_classes.clear();
    try {
        parseScope(std::string(), false, 0);
    } catch (const ParseError& e) {
        m_error = e.message;
        m_errorLine = e.line;
        return false;
    }
    return true;
}

void Parser::skipBalanced()
{
    // Every bracket kind is tracked together, so that a ')' inside braces cannot close them.
    std::vector<Token> stack;
    // The cursor must be on an opening bracket; it is pushed unchecked and starts the stack. The
    // loop ends just past the bracket that closes it.
    stack.push_back(take());
    while (!stack.empty()) {
        const Token& t = cur();
        // Reports the line of the innermost bracket still open, which helps more than the line
        // where the file ends.
        if (atEnd())
            fail(stack.back().line, "unbalanced '" + stack.back().text + "': no matching closing bracket");
        if (t.is("(") || t.is("{") || t.is("[")) {
            stack.push_back(t);
        } else if (t.is(")") || t.is("}") || t.is("]")) {
            const std::string& o = stack.back().text;
            char want = o == "(" ? ')' : o == "{" ? '}' : ']';
            if (t.text[0] != want)
                fail(t.line, "unmatched '" + t.text + "' (the '" + o + "' of line " + std::to_string(stack.back().line)
                        + " is still open)");
            stack.pop_back();
        }
        take();
    }
}

// Moves past the next ';' outside brackets. Groups are skipped whole, so in "struct P { int x; }
// p;" the ';' after x does not end the declaration.
void Parser::skipDeclaration()
{
    while (!atEnd() && !cur().is(";")) {
        // A closing bracket met here belongs to something outside the declaration, which means
        // that the ';' is missing.
        if (cur().is("{") || cur().is("(") || cur().is("["))
            skipBalanced();
        else if (cur().is("}") || cur().is(")") || cur().is("]"))
            fail(cur().line, "unmatched '" + cur().text + "'");
        else
            take();
    }
    if (atEnd())
        fail(cur().line, "expected ';' at the end of a declaration, found the end of the file");
    take();
}

void Parser::skipAngles(int line, const char* what)
{
    // Angles only nest through template arguments; a '>' meant as an operator would need
    // parentheses in valid code, and those are skipped whole.
    int depth = 0;
    // The cursor must be on the '<'. The first pass counts it, so depth is 1 before the loop
    // condition is tested, and a later `continue` reaches that test with depth still above zero.
    do {
        // None of these may stand bare in a template list, so meeting one shows that the '<' was
        // never closed. Stopping here keeps the error near its cause.
        if (atEnd() || cur().is(";") || cur().is("{") || cur().is("}"))
            fail(line, std::string("unbalanced '<' in a ") + what);
        if (cur().is("(") || cur().is("[")) {
            skipBalanced();
            continue;
        }
        if (cur().is("<"))
            ++depth;
        else if (cur().is(">"))
            --depth;
        take();
    } while (depth > 0);
}

// `prefix` holds the enclosing namespaces with a trailing "::". For class C inside namespaces A
// and B it is "A::B::", which makes the qualified name "A::B::C". `braced` is false for the file
// itself, where a '}' has nothing to close.
void Parser::parseScope(const std::string& prefix, bool braced, int openLine)
{
    while (true) {
        // `t` still refers to this token after take(), which moves the index and leaves the vector
        // alone.
        const Token& t = cur();
        if (atEnd()) {
            if (braced)
                fail(openLine, "unbalanced '{': no matching '}' before the end of the file");
            return;
        }
        if (t.is("}")) {
            if (!braced)
                fail(t.line, "unmatched '}'");
            take();
            return;
        }
        if (t.is("namespace")) {
            take();
            std::string name;
            // Gathers the nested form "namespace A::B {" into one name. An unnamed namespace
            // leaves the name empty and passes the prefix on unchanged.
            while (cur().isIdentifier() || cur().is("::"))
                name += take().text;
            if (cur().is("{")) {
                int line = take().line;
                parseScope(name.empty() ? prefix : prefix + name + "::", true, line);
            } else {
                skipDeclaration(); // namespace alias
            }
            continue;
        }
        // The braces of a linkage block open no C++ scope, so the prefix stays as it is. Without a
        // brace, as in a single extern "C" function, the tokens are passed over one by one below.
        if (t.is("extern") && peek().kind == TokenKind::Literal && peek(2).is("{")) {
            take();
            take();
            int line = take().line;
            parseScope(prefix, true, line);
            continue;
        }
        if (t.is("template")) {
            int line = take().line;
            if (cur().is("<"))
                skipAngles(line, "template head");
            // The class is still read in full, with isTemplate set, so that a Q_OBJECT inside it
            // is reported instead of being silently ignored. Other templates go on through the
            // loop as ordinary tokens.
            if (cur().is("class") || cur().is("struct") || cur().is("union"))
                parseClass(prefix, true);
            continue;
        }
        if (t.is("class") || t.is("struct") || t.is("union")) {
            parseClass(prefix, false);
            continue;
        }
        // Skipped as a whole, or the second word of "enum class X" would be taken for the start of
        // a class.
        if (t.is("enum")) {
            skipDeclaration();
            continue;
        }
        // Passes over function bodies and argument lists unread, so a class local to a function is
        // not considered.
        if (t.is("{") || t.is("(") || t.is("[")) {
            skipBalanced();
            continue;
        }
        if (t.is(")") || t.is("]"))
            fail(t.line, "unmatched '" + t.text + "'");
        take();
    }
}

void Parser::parseClass(const std::string& prefix, bool isTemplate)
{
    Token keyword = take();
    std::vector<Token> names;
    // The last identifier is the class's name and those before it are export macros: "class
    // Q_EXPORT QWidget" leaves two entries, of which the second counts.
    while (cur().isIdentifier() && !cur().is("final")) {
        names.push_back(take());
        if (cur().is("(")) // an export macro or attribute with arguments
            skipBalanced();
    }
    if (cur().is("final"))
        take();
    if (cur().is("<")) // a specialisation: its arguments are not part of what the table needs
        skipAngles(keyword.line, "class head");
    // The cursor stays on the token that ended the head, and the caller carries on from there.
    if (!cur().is(":") && !cur().is("{"))
        return; // a forward declaration or an elaborated type in some other declaration

    ClassDef def;
    def.line = keyword.line;
    if (!names.empty()) {
        def.name = names.back().text;
        def.qualifiedName = prefix + def.name;
    }
    std::vector<std::string> bases;
    if (cur().is(":")) {
        take();
        bases = parseBaseList();
    }
    if (!bases.empty())
        def.superClass = bases.front();
    // A class begins private, a struct or union public; this holds until the body's first access
    // label.
    parseClassBody(def, keyword.is("class") ? Access::Private : Access::Public, isTemplate);
}

std::vector<std::string> Parser::parseBaseList()
{
    std::vector<std::string> bases;
    std::vector<Token> current;
    int angle = 0;
    while (true) {
        if (atEnd() || cur().is(";"))
            fail(cur().line, "expected '{' after the base list");
        // Leaves the '{' for parseClassBody(), which expects to take it.
        if (cur().is("{") && angle == 0)
            break;
        if (cur().is("(")) {
            skipBalanced();
            continue;
        }
        if (cur().is("<"))
            ++angle;
        else if (cur().is(">"))
            --angle;
        // A comma splits bases only outside template arguments: "public Base<A, B>, public C"
        // gives "Base<A,B>" and "C".
        if (cur().is(",") && angle == 0) {
            take();
            bases.push_back(joinTokens(current, 0, current.size()));
            current.clear();
            continue;
        }
        Token t = take();
        if (current.empty() && (isAccessWord(t) || t.is("virtual")))
            continue;
        if (isAccessWord(t) || t.is("virtual")) // "virtual public Base"
            continue;
        current.push_back(t);
    }
    if (!current.empty())
        bases.push_back(joinTokens(current, 0, current.size()));
    return bases;
}

void Parser::parseClassBody(ClassDef& def, Access defaultAccess, bool isTemplate)
{
    int openLine = take().line;
    // Before the first label, members have the default access and belong to no section, so their
    // declarations are read and dropped.
    Labels labels { defaultAccess, Section::None, defaultAccess };
    bool hasQObject = false;
    int qobjectLine = 0;

    while (true) {
        const Token& t = cur();
        if (atEnd())
            fail(openLine, "unbalanced '{': class '" + def.name + "' is not closed before the end of the file");
        if (t.is("}")) {
            take();
            break;
        }
        if (t.is(";")) {
            take();
            continue;
        }
        // Must come before collectDeclaration(): the macro has no ';' of its own and would
        // otherwise be swallowed into the member after it.
        if (t.is("Q_OBJECT")) {
            hasQObject = true;
            qobjectLine = take().line;
            continue;
        }
        // Labels are tried first because they end in ':' and not ';'. Both calls leave the cursor
        // alone when they return false, so the member can still be collected from its first token.
        if (takeLabel(&labels) || skipNonFunctionMember(def, labels.section))
            continue;
        if (t.is(")") || t.is("]"))
            fail(t.line, "unmatched '" + t.text + "'");

        std::vector<Token> decl = collectDeclaration();
        // Collecting was needed even outside a section, to move the cursor past the member. The
        // test for an empty list also protects parseFunction(), which reads the first token.
        if (labels.section == Section::None || decl.empty())
            continue;
        FunctionDef fn = parseFunction(decl, labels.section, labels.sectionAccess);
        if (labels.section == Section::Signals)
            def.signalList.push_back(fn);
        else
            def.slotList.push_back(fn);
    }

    // Judged once the body has been read, so unnamed classes, templates and classes without a base
    // are accepted as long as they have no Q_OBJECT. Malformed signals and slots are reported even
    // in a class that is dropped here.
    if (!hasQObject)
        return;
    if (def.name.empty())
        fail(qobjectLine, "Q_OBJECT in an unnamed class");
    if (def.superClass.empty())
        fail(qobjectLine, "Q_OBJECT in class '" + def.name + "' without a base list: it must derive from QObject");
    if (isTemplate)
        fail(qobjectLine, "Q_OBJECT in class template '" + def.name + "' is not supported");
    m_classes.push_back(std::move(def));
}

// Consumes one label, updates the section state and returns true; returns false without moving
// when the cursor is on something else.
bool Parser::takeLabel(Labels* labels)
{
    const Token& t = cur();
    if (isAccessWord(t)) {
        labels->access = accessOf(take());
        if (cur().is("slots") || cur().is("Q_SLOTS")) {
            take();
            labels->section = Section::Slots;
            labels->sectionAccess = labels->access;
        } else {
            // A plain "public:" after "public slots:" ends the section, so the functions that
            // follow are no longer slots.
            labels->section = Section::None;
        }
        expect(":", "after an access specifier");
        return true;
    }
    // The ':' is required because these words are ordinary identifiers elsewhere, such as the name
    // of a member.
    if ((t.is("signals") || t.is("Q_SIGNALS")) && peek().is(":")) {
        take();
        take();
        labels->section = Section::Signals;
        // `signals` expands to `protected`, which also holds for a bare `slots:` after it.
        labels->access = Access::Protected;
        labels->sectionAccess = Access::Protected;
        return true;
    }
    if ((t.is("slots") || t.is("Q_SLOTS")) && peek().is(":")) {
        take();
        take();
        labels->section = Section::Slots;
        // A bare "slots:" takes the access in force: private after "private:", protected after a
        // signals section.
        labels->sectionAccess = labels->access;
        return true;
    }
    return false;
}

bool Parser::skipNonFunctionMember(const ClassDef& def, Section section)
{
    const Token& t = cur();
    if (t.is("class") || t.is("struct") || t.is("union") || t.is("enum") || t.is("friend") || t.is("typedef")
        || t.is("using") || t.is("static_assert")) {
        // In a section these are refused, while nested types and typedefs are skipped there just
        // as in the rest of the class.
        if (section != Section::None && (t.is("friend") || t.is("using")))
            fail(t.line, std::string("'") + t.text + "' declaration in a " + (section == Section::Signals ? "signals" : "slots")
                    + " section");
        bool nestedClass = t.is("class") || t.is("struct") || t.is("union");
        // Remembered so that the skipped tokens can be searched for a nested Q_OBJECT afterwards.
        std::size_t start = m_pos;
        skipDeclaration();
        // Its members would be declared by the macro and never defined: say so here
        // rather than leave it to the linker.
        for (std::size_t i = start; nestedClass && i < m_pos; ++i)
            if (m_tokens[i].is("Q_OBJECT"))
                fail(m_tokens[i].line, "Q_OBJECT in a class nested in '" + def.name + "' is not supported");
        return true;
    }
    if (t.is("template")) {
        if (section != Section::None)
            fail(t.line, std::string("template member in a ") + (section == Section::Signals ? "signals" : "slots")
                    + " section: signals and slots cannot be templates");
        // Takes the head alone; the next turn of parseClassBody() reads what it introduces as an
        // ordinary member.
        int line = take().line;
        if (cur().is("<"))
            skipAngles(line, "template head");
        return true;
    }
    // Such a macro call often has no ';' after it, so it is consumed by its parentheses and cannot
    // run into the next declaration. A ';' that does follow is passed over by the body loop.
    if (isMacroName(t.text) && peek().is("(")) {
        take();
        skipBalanced();
        return true;
    }
    return false;
}

std::vector<Token> Parser::collectDeclaration()
{
    // Up to the ';' or the inline body that ends a member; brackets are kept in the tokens
    // (argument lists, default values) but a body is skipped.
    std::vector<Token> decl;
    std::vector<Token> stack;
    while (true) {
        const Token& t = cur();
        if (atEnd()) {
            // Picks the most useful line to report: the innermost open bracket, else the first
            // token of the declaration, else the end of the file.
            const Token& open = stack.empty() ? (decl.empty() ? t : decl.front()) : stack.back();
            fail(open.line, stack.empty() ? "expected ';' at the end of a declaration, found the end of the file"
                                          : "unbalanced '" + open.text + "': no matching closing bracket");
        }
        if (stack.empty()) {
            if (t.is(";")) {
                take();
                return decl;
            }
            // An outer '{' ends the member whether it is a function body or an initialiser: "int
            // m_x { 0 };" yields "int m_x", with the braces and the ';' consumed.
            if (t.is("{")) {
                skipBalanced();
                if (cur().is(";"))
                    take();
                return decl;
            }
            if (t.is("}")) // a member without ';' before the class's end; leave the brace to the body
                fail(t.line, "expected ';' before '}'");
        }
        // A '{' gets here only inside another bracket, as in the default value "QSize s = QSize{1,
        // 2}", since an outer one was handled above.
        if (t.is("(") || t.is("{") || t.is("[")) {
            stack.push_back(t);
        } else if (t.is(")") || t.is("}") || t.is("]")) {
            if (stack.empty())
                fail(t.line, "unmatched '" + t.text + "'");
            const std::string& o = stack.back().text;
            char want = o == "(" ? ')' : o == "{" ? '}' : ']';
            if (t.text[0] != want)
                fail(t.line, "unmatched '" + t.text + "' (the '" + o + "' of line " + std::to_string(stack.back().line)
                        + " is still open)");
            stack.pop_back();
        }
        decl.push_back(take());
    }
}

namespace {

// The argument list's '(': the first outside template arguments; decl.size() when there is none.
std::size_t argumentListOpen(const std::vector<Token>& decl)
{
    // For "QValueList<Fn(int)> items(int n)" the first '(' is met with angle at 1 and passed over,
    // so the one after `items` is found. A surplus '>' takes the count below zero, which still
    // lets a '(' match.
    int angle = 0;
    for (std::size_t i = 0; i < decl.size(); ++i) {
        if (decl[i].is("<"))
            ++angle;
        else if (decl[i].is(">"))
            --angle;
        else if (decl[i].is("(") && angle <= 0)
            return i;
    }
    return decl.size();
}

// The ')' that closes the list opened at `open`; `open` itself when it is never closed.
std::size_t argumentListClose(const std::vector<Token>& decl, std::size_t open)
{
    // One counter for all bracket kinds is enough, because collectDeclaration() has already
    // checked that they pair up. In "f(int a = g(1))" depth reaches 2 inside g's call and returns
    // to 0 at the last ')'.
    int depth = 0;
    for (std::size_t i = open; i < decl.size(); ++i) {
        if (decl[i].is("(") || decl[i].is("[") || decl[i].is("{"))
            ++depth;
        else if (decl[i].is(")") || decl[i].is("]") || decl[i].is("}"))
            --depth;
        if (depth == 0)
            return i;
    }
    return open;
}

// The arguments between `open` and `close`, each without its default value. Split at commas
// outside brackets; template angles count only before a default value, where a '<' may also
// be a comparison. "(void)" is no argument.
std::vector<std::vector<Token>> splitArguments(const std::vector<Token>& decl, std::size_t open, std::size_t close)
{
    std::vector<std::vector<Token>> args;
    std::vector<Token> current;
    int depth = 0;
    int angle = 0;
    bool inDefault = false;
    for (std::size_t i = open + 1; i < close; ++i) {
        const Token& t = decl[i];
        if (t.is("(") || t.is("[") || t.is("{"))
            ++depth;
        else if (t.is(")") || t.is("]") || t.is("}"))
            --depth;
        else if (!inDefault && t.is("<"))
            ++angle;
        else if (!inDefault && t.is(">"))
            --angle;
        // In "(int a = 1, QMap<int, int> m)" the first comma splits, while the second is met with
        // angle at 1 and stays in the type. The result is "int a" and "QMap<int, int> m".
        if (depth == 0 && angle <= 0 && t.is(",")) {
            args.push_back(current);
            current.clear();
            inDefault = false;
            continue;
        }
        if (depth == 0 && angle <= 0 && t.is("="))
            inDefault = true;
        if (!inDefault)
            current.push_back(t);
    }
    // "()" gives no arguments, but "(int,)" gives an empty second one, which parseArgument() then
    // reports.
    if (!current.empty() || !args.empty())
        args.push_back(current);
    // Only the single token counts, so "(void*)" remains an argument.
    if (args.size() == 1 && args[0].size() == 1 && args[0][0].is("void"))
        args.clear();
    return args;
}

} // namespace

// Works on the collected tokens, which must not be empty. It finds the list's '(' first, takes the
// identifier before it as the name, and reads the return type to the left and the specifiers to
// the right.
FunctionDef Parser::parseFunction(const std::vector<Token>& decl, Section section, Access access)
{
    const char* kind = section == Section::Signals ? "signal" : "slot";
    FunctionDef fn;
    fn.access = access;
    fn.line = decl.front().line;

    const std::size_t open = argumentListOpen(decl);
    const std::string text = joinTokens(decl, 0, decl.size());
    if (open == decl.size())
        fail(fn.line, std::string(kind) + " declaration '" + text + "' has no parameter list");
    // The test for open == 0 has to come first, since the others read the token before the '('.
    if (open == 0 || !decl[open - 1].isIdentifier() || builtinTypeWords().count(decl[open - 1].text)
        || qualifierWords().count(decl[open - 1].text))
        fail(fn.line, std::string("cannot read the ") + kind + " declaration '" + text + "'");
    // Two places to look: "operator()" has the word directly before the first '(', and "operator
    // QString()" has it one token earlier.
    if (decl[open - 1].is("operator") || (open >= 2 && decl[open - 2].is("operator")))
        fail(fn.line, std::string("operator '") + text + "' cannot be a " + kind);
    if (open >= 2 && decl[open - 2].is("~"))
        fail(fn.line, std::string("destructor '") + text + "' cannot be a " + kind);
    fn.name = decl[open - 1].text;

    std::vector<Token> ret = returnTypeTokens(decl, open, fn, kind);
    const std::size_t close = argumentListClose(decl, open);
    for (const std::vector<Token>& a : splitArguments(decl, open, close))
        fn.arguments.push_back(parseArgument(a, fn, kind));
    // Must run before the return type is checked, because a trailing return type replaces `ret`:
    // "auto changed() -> void" is accepted as a signal.
    parseTrailer(decl, close, text, kind, &fn, &ret);

    if (ret.empty())
        fail(fn.line, std::string(kind) + " '" + fn.name + "' has no return type");
    fn.returnType = joinTokens(ret, 0, ret.size());
    if (section == Section::Signals && fn.returnType != "void")
        fail(fn.line, "signal '" + fn.name + "' must return void");
    return fn;
}

std::vector<Token> Parser::returnTypeTokens(const std::vector<Token>& decl, std::size_t open, const FunctionDef& fn,
                                            const char* kind)
{
    std::vector<Token> ret;
    // Stops before the name at open - 1. "virtual const QString& title()" leaves "const QString&",
    // as specifiers that are not part of the type are dropped.
    for (std::size_t i = 0; i + 1 < open; ++i) {
        const Token& t = decl[i];
        if (t.is("virtual") || t.is("inline") || t.is("explicit") || t.is("Q_INVOKABLE"))
            continue;
        if (t.is("static"))
            fail(t.line, std::string(kind) + " '" + fn.name + "' is static: " + kind + "s must be non-static member functions");
        if (t.is("friend") || t.is("constexpr") || t.is("typedef"))
            fail(t.line, std::string(kind) + " '" + fn.name + "' cannot be declared '" + t.text + "'");
        ret.push_back(t);
    }
    return ret;
}

void Parser::parseTrailer(const std::vector<Token>& decl, std::size_t close, const std::string& text, const char* kind,
                          FunctionDef* fn, std::vector<Token>* ret)
{
    // What follows the list: cv-qualifier, specifiers, "= 0", a trailing return type.
    for (std::size_t i = close + 1; i < decl.size(); ++i) {
        const Token& t = decl[i];
        if (t.is("const")) {
            fn->isConst = true;
        } else if (t.is("->")) {
            // A trailing type is valid only when "auto" is all that stands before the name; it is
            // then replaced by the tokens after the arrow.
            if (!(ret->size() == 1 && (*ret)[0].is("auto")))
                fail(t.line, std::string("cannot read the ") + kind + " declaration '" + text + "'");
            ret->clear();
            for (++i; i < decl.size() && !decl[i].is("=") && !decl[i].is("override") && !decl[i].is("final"); ++i)
                ret->push_back(decl[i]);
            // Steps back so that the outer loop's increment lands on the token that stopped the
            // inner one. In "auto f() -> int override" that is token 6: i goes back to 5 and
            // `override` is still examined.
            --i;
        } else if (t.is("=")) {
            // What follows, such as the 0 of a pure virtual function, does not affect the entry.
            break;
        } else if (t.is("noexcept") || t.is("throw")) {
            if (i + 1 < decl.size() && decl[i + 1].is("(")) {
                // Counts nested parentheses and leaves i on the one that closes the condition, as
                // in "noexcept(noexcept(f()))", so the outer loop resumes after it.
                int d = 0;
                for (++i; i < decl.size(); ++i) {
                    if (decl[i].is("("))
                        ++d;
                    else if (decl[i].is(")") && --d == 0)
                        break;
                }
            }
        } else if (t.is("override") || t.is("final") || t.is("volatile") || t.is("&")) {
            continue;
        } else {
            fail(t.line, std::string("cannot read the ") + kind + " declaration '" + text + "'");
        }
    }
}

ArgumentDef Parser::parseArgument(const std::vector<Token>& tokens, const FunctionDef& fn, const char* kind)
{
    if (tokens.empty())
        fail(fn.line, std::string("empty parameter in ") + kind + " '" + fn.name + "'");
    // splitArguments() has already removed default values, so a bracket found here belongs to the
    // type itself and not to a call such as "QPoint(0, 0)".
    for (const Token& t : tokens) {
        if (t.is("..."))
            fail(t.line, std::string(kind) + " '" + fn.name + "' has a variable argument list");
        if (t.is("(") || t.is("["))
            fail(t.line, std::string("parameter of ") + kind + " '" + fn.name
                    + "' is a function pointer or an array: use a typedef");
    }
    std::size_t end = tokens.size();
    const Token& last = tokens.back();
    // The last word is a candidate for the parameter's name unless it must be part of the type: a
    // lone word, a built-in type, a qualifier, or the end of a qualified name such as "Qt::Key".
    if (end > 1 && last.isIdentifier() && !builtinTypeWords().count(last.text) && !qualifierWords().count(last.text)
        && !tokens[end - 2].is("::")) {
        // Only a name if what stays before it still names a type ("const QString" has none).
        bool typeLeft = false;
        // "const QString& s" still has QString once s is set aside, so s is dropped. In "const
        // QString" nothing but a qualifier would remain, so both words are kept.
        for (std::size_t i = 0; i + 1 < end; ++i)
            if (tokens[i].isIdentifier() && !qualifierWords().count(tokens[i].text))
                typeLeft = true;
        if (typeLeft)
            --end;
    }
    ArgumentDef arg;
    arg.type = joinTokens(tokens, 0, end);
    arg.normalized = normalizeSignature(arg.type);
    return arg;
}

}
