#include "window/Skin.h"

#include <FilePaths.h>
#include "screen/PhoneKeys.h"
#include "system/InputFile.h"
#include "system/ProgramPlaces.h"

#include <qstring.h>


#include <sstream>

namespace {

// A skin file is a few dozen lines; anything much larger is not one.
constexpr size_t kMaxSkinBytes = 64 * 1024;

bool readNumbers(std::istringstream& words, int count, int* values)
{
    for (int i = 0; i < count; ++i) {
        std::string word;
        if (!(words >> word) || word.size() > 5 || word.find_first_not_of("0123456789") != std::string::npos)
            return false;
        values[i] = std::stoi(word);
    }
    std::string rest;
    return !(words >> rest);
}

} // namespace

bool Skin::load(const std::string& path, int screenWidth, int screenHeight, std::string* error)
{
    m_path = path;
    m_keys.clear();
    std::string text;
    std::string unreadable;
    if (!readRegularFile(path, kMaxSkinBytes, &text, &unreadable)) {
        *error = "the skin " + unreadable;
        return false;
    }
    // An editor's byte-order mark is no part of the first line.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        text.erase(0, 3);
    std::istringstream file(text);

    std::string imageName;
    bool haveScreen = false;
    std::string raw;
    int number = 0;
    auto fail = [&](const std::string& message) {
        *error = path + ":" + std::to_string(number) + ": " + message;
        return false;
    };
    while (std::getline(file, raw)) {
        ++number;
        std::istringstream words(raw);
        std::string keyword;
        if (!(words >> keyword) || keyword[0] == '#')
            continue;
        int v[4];
        if (keyword == "image") {
            if (!(words >> imageName))
                return fail("image needs a file name");
        } else if (keyword == "screen") {
            if (!readNumbers(words, 4, v))
                return fail("expected screen LEFT TOP WIDTH HEIGHT");
            m_screen = QRect(v[0], v[1], v[2], v[3]);
            haveScreen = true;
        } else if (keyword == "key") {
            std::string name;
            words >> name;
            const PhoneKey* key = phoneKeyByName(name);
            if (!key)
                return fail("unknown key '" + name + "' (" + phoneKeyNames() + ")");
            if (!readNumbers(words, 4, v) || v[2] == 0 || v[3] == 0)
                return fail("expected key NAME LEFT TOP WIDTH HEIGHT");
            m_keys.push_back(Key { key, QRect(v[0], v[1], v[2], v[3]) });
        } else {
            return fail("unknown line '" + keyword + "' (image, screen or key)");
        }
    }
    if (imageName.empty() || !haveScreen) {
        *error = "the skin " + path + " has no " + (imageName.empty() ? "image" : "screen") + " line";
        return false;
    }
    if (m_screen.width() != screenWidth || m_screen.height() != screenHeight) {
        *error = "the skin " + path + " has a screen of " + std::to_string(m_screen.width()) + "x"
            + std::to_string(m_screen.height()) + ", the emulator's is " + std::to_string(screenWidth) + "x"
            + std::to_string(screenHeight);
        return false;
    }
    const std::string imagePath = imageName[0] == '/' ? imageName : directoryOf(path) + "/" + imageName;
    if (!checkRegularFile(imagePath, InputFile::kNoLimit, &unreadable)) {
        *error = "the skin " + path + ": its image " + unreadable;
        return false;
    }
    if (!m_image.load(QString::fromLocal8Bit(imagePath.c_str()))) {
        *error = "the skin " + path + ": cannot read its image " + imagePath;
        return false;
    }
    const QRect bounds(0, 0, m_image.width(), m_image.height());
    if (!bounds.contains(m_screen)) {
        *error = "the skin " + path + ": the screen lies outside its image";
        return false;
    }
    for (const Key& key : m_keys) {
        if (!bounds.contains(key.rect)) {
            *error = std::string("the skin ") + path + ": the key " + key.key->name + " lies outside its image";
            return false;
        }
    }
    return true;
}

const Skin::Key* Skin::keyAt(int x, int y) const
{
    for (const Key& key : m_keys) {
        if (key.rect.contains(QPoint(x, y)))
            return &key;
    }
    return nullptr;
}

std::string Skin::defaultPath(int screenWidth, int screenHeight)
{
    return siblingFile(kNubeskoSkinsFromEmulator,
                       "phone-" + std::to_string(screenWidth) + "x" + std::to_string(screenHeight) + ".skin");
}
