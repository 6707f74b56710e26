#ifndef NUBESKO_MOC_PARSER_H
#define NUBESKO_MOC_PARSER_H

#include "ClassDef.h"
#include "Token.h"

#include <string>
#include <vector>

namespace Moc {

// Reads the Q_OBJECT classes of one header from its tokens: class heads with their base
// lists, and the member functions declared in `signals:` and `[public|protected|private]
// slots:` sections. Everything else in a class (other members, inline bodies, nested
// classes and enums, macros such as Q_PROPERTY(...)) is skipped; classes without Q_OBJECT,
// and classes nested in another class, are not reported.
//
// This is no C++ parser: it relies on the header compiling, and only rejects what would
// make the generated table wrong.
class Parser {
public:
    explicit Parser(std::vector<Token> tokens);

    // False on the first error; error() and errorLine() then describe it.
    bool parse();

    const std::vector<ClassDef>& classes() const { return m_classes; }
    const std::string& error() const { return m_error; }
    int errorLine() const { return m_errorLine; }

private:
    enum class Section { None, Signals, Slots };

    const Token& cur() const { return m_tokens[m_pos]; }
    const Token& peek(std::size_t ahead = 1) const;
    bool atEnd() const { return cur().kind == TokenKind::End; }
    Token take();
    void expect(const char* text, const char* what);

    void parseScope(const std::string& prefix, bool braced, int openLine);
    void parseClass(const std::string& prefix, bool isTemplate);
    std::vector<std::string> parseBaseList();
    void parseClassBody(ClassDef& def, Access defaultAccess, bool isTemplate);
    // Where a class body's labels leave the members that follow: the access, the section,
    // and the access of that section's functions.
    struct Labels {
        Access access;
        Section section;
        Access sectionAccess;
    };
    // An access specifier or a signals/slots label at the current token, taken into `labels`.
    bool takeLabel(Labels* labels);
    // A member that declares no function of a section (a nested type, a friend, a using, a
    // template head, a macro call), skipped.
    bool skipNonFunctionMember(const ClassDef& def, Section section);
    std::vector<Token> collectDeclaration();
    FunctionDef parseFunction(const std::vector<Token>& decl, Section section, Access access);
    // The tokens before the name at `open - 1`, less the specifiers that are no part of the type.
    std::vector<Token> returnTypeTokens(const std::vector<Token>& decl, std::size_t open, const FunctionDef& fn,
                                        const char* kind);
    // What follows the argument list's ')' at `close`; a trailing return type replaces `ret`.
    void parseTrailer(const std::vector<Token>& decl, std::size_t close, const std::string& text, const char* kind,
                      FunctionDef* fn, std::vector<Token>* ret);
    ArgumentDef parseArgument(const std::vector<Token>& tokens, const FunctionDef& fn, const char* kind);

    void skipBalanced();
    void skipDeclaration();
    void skipAngles(int line, const char* what);

    [[noreturn]] void fail(int line, const std::string& message);

    std::vector<Token> m_tokens;
    std::size_t m_pos { 0 };
    std::vector<ClassDef> m_classes;
    std::string m_error;
    int m_errorLine { 0 };
};

}

#endif
