/*
 * Exercises the language table behind QApplication::translate: lookups with nothing loaded, one
 * good file, malformed files, and files that are missing or too big. The tests write a .lang file
 * into the fixture's temporary directory, load it with loadLanguageFile and look texts up by
 * context and source text. The table belongs to the application and not to a test, so the fixture
 * clears it after each test; otherwise texts loaded by one would answer the lookups of the next.
 */
#include "gui_test_util.h"

#include "qapplication.h"

#include <string>

namespace {

// Copies the text by its length, byte for byte, so CR LF pairs and deliberately broken UTF-8 are
// handed on unchanged.
bool writeText(const std::string& path, const std::string& text)
{
    return writeBytes(path, std::vector<unsigned char>(text.begin(), text.end()));
}

class TranslateTest : public ::testing::Test
{
protected:
    void TearDown() override { QApplication::clearLanguage(); }
    TempDir dir;
};

TEST_F(TranslateTest, WithoutALanguageFileTheCommentOrTheSourceText)
{
    EXPECT_EQ(QApplication::translate("MyPluginSetting", "TXT_RID_OPTION_ON", "On"), QString("On"));
    // Without a third argument, or with a null one as in the next lookup, the source text itself
    // comes back.
    EXPECT_EQ(QApplication::translate("MyPluginSetting", "TXT_RID_OPTION_ON"), QString("TXT_RID_OPTION_ON"));
    EXPECT_EQ(QApplication::translate("Ctx", "Grüße", 0), QString::fromUtf8("Grüße")) << "texts are UTF-8";
}

TEST_F(TranslateTest, ALoadedFileGivesItsTextsPerContext)
{
    const std::string path = dir.path("de.lang");
    // Mixes a byte order mark, both line endings, both comment signs, blanks around keys and
    // values, and a context that is opened twice.
    ASSERT_TRUE(writeText(path, "\xef\xbb\xbf# German\r\n"
                                "[MyPluginSetting]\r\n"
                                "TXT_RID_OPTION_ON = Ein\r\n"
                                "  TXT_RID_OPTION_OFF=Aus  \n"
                                "; another comment\n"
                                "\n"
                                "[Other]\n"
                                "TXT_RID_OPTION_ON = An\n"
                                "TXT_RID_INFO = Zeile 1\\nZeile\\t2\\s\n"
                                "[MyPluginSetting]\n"
                                "TXT_RID_UMLAUT = Größe \\\\ Weite\n"));
    QString error;
    ASSERT_TRUE(QApplication::loadLanguageFile(QString(path.c_str()), &error)) << error.latin1();

    EXPECT_EQ(QApplication::translate("MyPluginSetting", "TXT_RID_OPTION_ON", "On"), QString("Ein"));
    EXPECT_EQ(QApplication::translate("MyPluginSetting", "TXT_RID_OPTION_OFF", "Off"), QString("Aus"));
    EXPECT_EQ(QApplication::translate("Other", "TXT_RID_OPTION_ON", "On"), QString("An"));
    // The file holds a backslash and a letter for each escape. The final \s yields a blank that
    // survives the trimming of the value.
    EXPECT_EQ(QApplication::translate("Other", "TXT_RID_INFO"), QString("Zeile 1\nZeile\t2 "));
    EXPECT_EQ(QApplication::translate("MyPluginSetting", "TXT_RID_UMLAUT"), QString::fromUtf8("Größe \\ Weite"));
    EXPECT_EQ(QApplication::translate("MyPluginSetting", "TXT_RID_MISSING", "Missing"), QString("Missing"));
    EXPECT_EQ(QApplication::translate("Nowhere", "TXT_RID_OPTION_ON", "On"), QString("On"));
}

TEST_F(TranslateTest, AMalformedFileIsRejectedWholeNamingFileAndLine)
{
    // This table must outlive every failed load below: A shows that it stays, B that no entry of a
    // bad file slips in.
    const std::string good = dir.path("good.lang");
    ASSERT_TRUE(writeText(good, "[C]\nA = first\n"));
    ASSERT_TRUE(QApplication::loadLanguageFile(QString(good.c_str())));

    struct Case
    {
        const char* what;
        std::string text;
        int line;
    };
    const Case cases[] = {
        { "entry before any group", "A = x\n", 1 },
        { "line without '='", "[C]\nB = y\njust words\n", 3 },
        { "unclosed group", "[C\n", 1 },
        { "empty group name", "[ ]\n", 1 },
        { "empty source text", "[C]\n = y\n", 2 },
        { "duplicate in one context", "[C]\nB = y\n[D]\nB = z\n[C]\nB = w\n", 6 },
        { "unknown escape", "[C]\nB = a\\qb\n", 2 },
        { "backslash at the end", "[C]\nB = a\\\n", 2 },
        { "invalid UTF-8", "[C]\nB = \xc3\x28\n", 2 },
        { "overlong UTF-8", "[C]\nB = \xc0\xaf\n", 2 },
    };
    for (const Case& c : cases) {
        const std::string path = dir.path("bad.lang");
        ASSERT_TRUE(writeText(path, c.text));
        QString error;
        EXPECT_FALSE(QApplication::loadLanguageFile(QString(path.c_str()), &error)) << c.what;
        const std::string expected = path + ":" + std::to_string(c.line) + ":";
        // A search from position 0 can match only at the start, so the message must begin with
        // path, line and colon.
        EXPECT_EQ(std::string(error.latin1()).rfind(expected, 0), 0u) << c.what << ": " << error.latin1();
        EXPECT_EQ(QApplication::translate("C", "A"), QString("first")) << c.what << ": the old table stays";
        EXPECT_EQ(QApplication::translate("C", "B", "keep"), QString("keep")) << c.what << ": nothing was loaded";
    }
}

TEST_F(TranslateTest, UnreadableAndOversizedFilesFail)
{
    QString error;
    const std::string missing = dir.path("missing.lang");
    EXPECT_FALSE(QApplication::loadLanguageFile(QString(missing.c_str()), &error));
    EXPECT_NE(std::string(error.latin1()).find(missing), std::string::npos);

    const std::string big = dir.path("big.lang");
    std::string text = "[C]\n";
    // Ends just above 1 MiB. The content is valid, so only the size can make the load fail.
    while (text.size() <= 1024 * 1024)
        text += "# padding padding padding padding padding padding padding padding\n";
    ASSERT_TRUE(writeText(big, text));
    EXPECT_FALSE(QApplication::loadLanguageFile(QString(big.c_str()), &error));
    EXPECT_NE(std::string(error.latin1()).find(big), std::string::npos);
}

} // namespace
