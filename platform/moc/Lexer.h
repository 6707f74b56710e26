#ifndef NUBESKO_MOC_LEXER_H
#define NUBESKO_MOC_LEXER_H

#include "Token.h"

#include <string>
#include <vector>

namespace Moc {

// Splits a header into tokens. Comments and preprocessor lines (with their backslash
// continuations) are dropped without being evaluated: a `#if` around a signal or slot
// section is invisible here, so such sections must not be conditional.
class Lexer {
public:
    explicit Lexer(const std::string& source);

    // False when the text cannot be split (an unterminated comment or literal); error()
    // and errorLine() then say where.
    bool tokenize();
    const std::vector<Token>& tokens() const { return m_tokens; }
    const std::string& error() const { return m_error; }
    int errorLine() const { return m_errorLine; }

private:
    bool atLineStart() const;
    void skipPreprocessorLine();
    bool skipBlockComment();
    bool readLiteral(char quote);
    void push(TokenKind kind, std::size_t begin, int line);
    bool fail(const std::string& message, int line);

    const std::string& m_src;
    std::size_t m_pos { 0 };
    int m_line { 1 };
    std::vector<Token> m_tokens;
    std::string m_error;
    int m_errorLine { 0 };
};

}

#endif
