// The Configuration view's rows: for each of the plug-in's keys the file's text, the value the
// plug-in reads from it, its own default where the key is missing or invalid, and why a text is
// invalid. The file is read the way the settings API reads it.

#include "framework/ConfigurationCheck.h"

#include <gtest/gtest.h>

#include <fstream>

#include <stdlib.h>
#include <unistd.h>

namespace {

std::string writeConfiguration(const std::string& text)
{
    char dir[] = "/tmp/nubesko-rows-XXXXXX";
    EXPECT_NE(mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/plg_idle_Nubesko.cfg";
    std::ofstream(path) << text;
    return path;
}

const ConfigurationRow* rowOf(const std::vector<ConfigurationRow>& rows, const std::string& key)
{
    for (const ConfigurationRow& row : rows) {
        if (row.key == key)
            return &row;
    }
    return nullptr;
}

} // namespace

TEST(ConfigurationRows, EachKeyShowsItsTextItsValueAndItsDefault)
{
    const std::string longUrl = "http://example.invalid/" + std::string(300, 'a') + ".png";
    const std::string path = writeConfiguration("[NubeskoPlugin]\n"
                                                "UpdateTime = soon\n"
                                                "Activated = yes\n"
                                                "SizeW = 180\n"
                                                "URL = "
                                                + longUrl + "\n");
    const std::vector<ConfigurationRow> rows = pluginConfigurationRows(path, "Nubesko");
    const struct {
        const char* key;
        bool inFile;
        std::string text;
        std::string value;
        bool isDefault;
        bool invalid;
    } cases[] = {
        // Invalid: the plug-in gets its default, and the view says why.
        { "UpdateTime", true, "soon", "60", true, true },
        { "Activated", true, "yes", "true", false, false },
        { "SizeW", true, "180", "180", false, false },
        // Missing: the default, named.
        { "SizeH", false, "", "100", true, false },
        { "ShowUpdTime", false, "", "1", true, false },
        // A long text is kept whole; the view wraps it.
        { "URL", true, longUrl, "\"" + longUrl + "\"", false, false },
        { "DWNL", false, "", "none (no download)", true, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const ConfigurationRow* row = rowOf(rows, c.key);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->inFile, c.inFile);
        EXPECT_EQ(row->text, c.text);
        EXPECT_EQ(row->value, c.value);
        EXPECT_EQ(row->isDefault, c.isDefault);
        EXPECT_EQ(!row->invalid.empty(), c.invalid) << row->invalid;
        if (c.isDefault)
            EXPECT_EQ(row->value, row->fallback);
    }
    unlink(path.c_str());
    rmdir(path.substr(0, path.rfind('/')).c_str());
}

TEST(ConfigurationRows, AnotherPluginsKeysAreNotKnown)
{
    const std::string path = writeConfiguration("[ClockworkPlugin]\nUpdateTime = 5\n");
    EXPECT_TRUE(pluginConfigurationRows(path, "Clockwork").empty());
    unlink(path.c_str());
    rmdir(path.substr(0, path.rfind('/')).c_str());
}
