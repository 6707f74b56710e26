/*
 * Reads a text file of translations, grouped by context, into a hash table and looks texts up in
 * it. load() checks and reads the file, then hands its bytes to parse(), which goes line by line
 * and stops at the first error with a message naming the line. parse() fills a table of its own
 * and swaps it in at the end, so a failed load leaves the earlier translations in use. find()
 * builds its lookup key with the same key() as parse(), which keeps the two in agreement.
 */
#include "qtranslator_p.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Strips blanks and tabs only; parse() has already removed a line's '\r'. In "  a b " b is 2 and e
// is 4, which gives the 3 characters "a b".
std::string trimmed(const std::string& s)
{
    const char* blanks = " \t";
    const size_t b = s.find_first_not_of(blanks);
    if (b == std::string::npos)
        return std::string();
    const size_t e = s.find_last_not_of(blanks);
    return s.substr(b, e - b + 1);
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(const std::string& s)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(s.data());
    const unsigned char* end = p + s.size();
    while (p < end) {
        const unsigned c = *p;
        int extra;
        unsigned cp;
        // The lead byte gives the length and the top bits of the code point. 0x80 to 0xc1 are
        // refused: they are continuation bytes, or leads that could only start overlong forms.
        if (c < 0x80) {
            ++p;
            continue;
        } else if (c >= 0xc2 && c <= 0xdf) {
            extra = 1;
            cp = c & 0x1f;
        } else if (c >= 0xe0 && c <= 0xef) {
            extra = 2;
            cp = c & 0x0f;
        } else if (c >= 0xf0 && c <= 0xf4) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // The sequence needs extra + 1 bytes; this keeps p[i] below from reading past the end.
        if (end - p <= extra)
            return false;
        for (int i = 1; i <= extra; ++i) {
            if ((p[i] & 0xc0) != 0x80)
                return false;
            cp = (cp << 6) | (p[i] & 0x3f);
        }
        static const unsigned minimum[] = { 0, 0x80, 0x800, 0x10000 };
        // The lead byte alone does not rule these out: e0 80 80 decodes to 0, below the 0x800 that
        // three bytes must reach, and ed a0 80 to the surrogate 0xd800. The euro sign, e2 82 ac,
        // gives 0x20ac and passes.
        if (cp < minimum[extra] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff))
            return false;
        p += extra + 1;
    }
    return true;
}

QString lineError(const QString& name, int line, const char* problem)
{
    return QString("%1:%2: %3").arg(name).arg(line).arg(QString(problem));
}

} // namespace

// Without a separator, context "ab" with source "c" and context "a" with source "bc" would share
// one key.
std::string QTranslator::key(const std::string& context, const std::string& source)
{
    // The separator cannot occur in either part: both are valid UTF-8 text without NUL.
    std::string k = context;
    k += '\0';
    k += source;
    return k;
}

// On false, *translation is left as it was. A null context is looked up as an empty one, which
// parse() never stores.
bool QTranslator::find(const char* context, const char* sourceText, QString* translation) const
{
    if (m_table.empty() || !sourceText)
        return false;
    auto it = m_table.find(key(context ? context : "", sourceText));
    if (it == m_table.end())
        return false;
    *translation = it->second;
    return true;
}

bool QTranslator::load(const QString& path, QString* error)
{
    QString ignored;
    if (!error)
        error = &ignored;
    const QCString local = path.local8Bit();
    const char* file = local.data() ? local.data() : "";

    // O_NONBLOCK: opening a FIFO with no writer would wait before the check below.
    const int fd = ::open(file, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    // fdopen() takes over the descriptor only when it succeeds; after that fclose() closes both,
    // otherwise it must be closed here.
    FILE* f = fd >= 0 ? fdopen(fd, "rb") : nullptr;
    if (!f && fd >= 0)
        ::close(fd);
    if (!f) {
        *error = QString("%1: %2").arg(path).arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    struct stat st;
    // Asked of the open descriptor and not of the path, so the file checked is the file read even
    // if the path is replaced meanwhile.
    if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) {
        std::fclose(f);
        *error = QString("%1: not a regular file").arg(path);
        return false;
    }
    if (size_t(st.st_size) > MaxFileSize) {
        std::fclose(f);
        *error = QString("%1: larger than %2 bytes").arg(path).arg(int(MaxFileSize));
        return false;
    }
    // Read at most one byte past the limit, in case the file grew since fstat.
    std::string data(size_t(st.st_size) + 1, '\0');
    const size_t got = std::fread(&data[0], 1, data.size(), f);
    // Must be asked before fclose(), after which f may not be used.
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) {
        *error = QString("%1: read error").arg(path);
        return false;
    }
    // Reached when a file of exactly MaxFileSize bytes has grown since fstat: the extra byte then
    // arrives too.
    if (got > MaxFileSize) {
        *error = QString("%1: larger than %2 bytes").arg(path).arg(int(MaxFileSize));
        return false;
    }
    data.resize(got);
    return parse(data, path, error);
}

namespace {

// A translation's text with its escapes (\n, \t, \s, \\) turned into what they stand for;
// false at any other backslash, a trailing one included.
bool unescaped(const std::string& text, std::string* value)
{
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            *value += text[i];
            continue;
        }
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        switch (next) {
        case 'n': *value += '\n'; break;
        case 't': *value += '\t'; break;
        case 's': *value += ' '; break;
        case '\\': *value += '\\'; break;
        default:
            return false;
        }
        // Steps over the escaped character, so that an escaped backslash followed by n gives a
        // backslash and an n, not a line break.
        ++i;
    }
    return true;
}

} // namespace

bool QTranslator::parse(const std::string& input, const QString& name, QString* error)
{
    QString ignored;
    if (!error)
        error = &ignored;
    std::string data = input;
    if (data.compare(0, 3, "\xef\xbb\xbf") == 0)
        data.erase(0, 3);

    std::unordered_map<std::string, QString> table;
    std::string context;
    bool inGroup = false;
    int lineNo = 0;
    size_t pos = 0;
    while (pos < data.size()) {
        size_t eol = data.find('\n', pos);
        // A last line without a line break still counts; pos then ends up past the end and stops
        // the loop.
        if (eol == std::string::npos)
            eol = data.size();
        std::string raw = data.substr(pos, eol - pos);
        pos = eol + 1;
        ++lineNo;
        if (!raw.empty() && raw.back() == '\r')
            raw.pop_back();
        // Comment lines are checked as well. Refusing NUL here is what lets key() use it as the
        // separator.
        if (raw.find('\0') != std::string::npos) {
            *error = lineError(name, lineNo, "NUL character");
            return false;
        }
        if (!isValidUtf8(raw)) {
            *error = lineError(name, lineNo, "invalid UTF-8");
            return false;
        }
        const std::string line = trimmed(raw);
        if (line.empty() || line[0] == '#' || line[0] == ';')
            continue;

        if (line[0] == '[') {
            if (line.back() != ']') {
                *error = lineError(name, lineNo, "group line without a closing ']'");
                return false;
            }
            // A lone "[" has already failed the test above, so the line has at least two
            // characters and size() - 2 cannot wrap around.
            context = trimmed(line.substr(1, line.size() - 2));
            if (context.empty()) {
                *error = lineError(name, lineNo, "empty context name");
                return false;
            }
            inGroup = true;
            continue;
        }

        // The first '=' divides the line: "A = B = C" has the source "A" and the translation "B =
        // C". A source text therefore cannot contain '='.
        const size_t eq = line.find('=');
        if (eq == std::string::npos) {
            *error = lineError(name, lineNo, "expected '[Context]' or 'SOURCE = text'");
            return false;
        }
        if (!inGroup) {
            *error = lineError(name, lineNo, "entry before the first '[Context]' line");
            return false;
        }
        const std::string source = trimmed(line.substr(0, eq));
        if (source.empty()) {
            *error = lineError(name, lineNo, "empty source text before '='");
            return false;
        }
        std::string value;
        // Trimmed before the escapes are turned, so a blank written as \s at either end survives.
        // An empty translation is accepted, and find() reports it as found.
        if (!unescaped(trimmed(line.substr(eq + 1)), &value)) {
            *error = lineError(name, lineNo, "unknown escape sequence (use \\n, \\t, \\s or \\\\)");
            return false;
        }
        // A context may be opened again further down; its entries join the earlier ones, and a
        // repeated source is still caught.
        if (!table.emplace(key(context, source), QString::fromUtf8(value.data(), int(value.size()))).second) {
            *error = lineError(name, lineNo, "source text given twice in this context");
            return false;
        }
    }
    // Replaces the earlier translations as a whole; nothing is merged.
    m_table.swap(table);
    return true;
}
