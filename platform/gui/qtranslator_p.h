#ifndef QTRANSLATOR_P_H
#define QTRANSLATOR_P_H

// Internal: the language table behind QApplication::translate.
//
// A language file is UTF-8 text (an optional byte-order mark, LF or CRLF line ends):
//
//   # A comment; so is a line starting with ';'. Blank lines are ignored.
//   [MyPluginSetting]                  the context that the following entries belong to
//   TXT_RID_OPTION_ON = Ein            source text = translated text
//   TXT_RID_INFO = Zeile 1\nZeile 2
//
// Blanks around the context, the source text and the translation are dropped. In a
// translation, \n stands for a line break, \t for a tab, \s for a blank (to keep one at either
// end) and \\ for a backslash. A context may appear in several groups.
//
// A file is rejected as a whole, with an error naming the file and line, for: a line that is
// neither a group, an entry, a comment nor blank; an entry before the first group; an empty
// context or source text; a source text given twice in one context; another backslash
// sequence; invalid UTF-8; more than 1 MiB.

#include "qstring.h"

#include <string>
#include <unordered_map>

class QTranslator
{
public:
    // Replaces the table with the file's; on failure keeps the table and sets *error.
    bool load(const QString& path, QString* error);
    void clear() { m_table.clear(); }
    bool isEmpty() const { return m_table.empty(); }
    bool find(const char* context, const char* sourceText, QString* translation) const;

    // The parse behind load(): `name` is only used in error texts.
    bool parse(const std::string& data, const QString& name, QString* error);

    static const size_t MaxFileSize = 1024 * 1024;

private:
    static std::string key(const std::string& context, const std::string& source);

    std::unordered_map<std::string, QString> m_table;
};

#endif
