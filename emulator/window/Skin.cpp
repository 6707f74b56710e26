#include "window/Skin.h"

#include <FilePaths.h>
#include <Integers.h>
#include <PathParts.h>
#include "screen/PhoneKeys.h"
#include "system/InputFile.h"
#include "system/ProgramPlaces.h"

#include <qimageio_p.h>
#include <qstring.h>


#include <sstream>
#include <vector>

namespace {

// A skin file is a few dozen lines; anything much larger is not one.
constexpr size_t kMaxSkinBytes = 64 * 1024;

bool readNumbers(std::istringstream& words, int count, int* values)
{
    for (int i = 0; i < count; ++i) {
        std::string word;
        if (!(words >> word) || !parseInteger(word, 0, 99999, &values[i]))
            return false;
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
    // Where each line was, so that a mistake found after the reading names its line too.
    int imageLine = 0;
    int screenLine = 0;
    std::vector<int> keyLines;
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
            imageLine = number;
        } else if (keyword == "screen") {
            if (!readNumbers(words, 4, v))
                return fail("expected screen LEFT TOP WIDTH HEIGHT");
            m_screen = QRect(v[0], v[1], v[2], v[3]);
            haveScreen = true;
            screenLine = number;
        } else if (keyword == "key") {
            std::string name;
            words >> name;
            const PhoneKey* key = phoneKeyByName(name);
            if (!key)
                return fail("unknown key '" + name + "' (" + phoneKeyNames() + ")");
            if (!readNumbers(words, 4, v) || v[2] == 0 || v[3] == 0)
                return fail("expected key NAME LEFT TOP WIDTH HEIGHT");
            m_keys.push_back(Key { key, QRect(v[0], v[1], v[2], v[3]) });
            keyLines.push_back(number);
        } else {
            return fail("unknown line '" + keyword + "' (image, screen or key)");
        }
    }
    if (imageName.empty() || !haveScreen) {
        *error = "the skin " + path + " has no " + (imageName.empty() ? "image" : "screen") + " line";
        return false;
    }
    if (m_screen.width() != screenWidth || m_screen.height() != screenHeight) {
        number = screenLine;
        return fail("a screen of " + std::to_string(m_screen.width()) + "x"
            + std::to_string(m_screen.height()) + ", the emulator's is " + std::to_string(screenWidth) + "x"
            + std::to_string(screenHeight));
    }
    const std::string imagePath = imageName[0] == '/' ? imageName : directoryOf(path) + "/" + imageName;
    number = imageLine;
    if (!checkRegularFile(imagePath, InputFile::kNoLimit, &unreadable))
        return fail("its image " + unreadable);
    std::vector<uchar> bytes;
    QDecodedImage decoded;
    std::string why;
    if (!qt_readImageFile(imagePath.c_str(), &bytes, &why) || !qt_decodeImage(bytes.data(), bytes.size(), &decoded, &why))
        return fail("cannot read its image " + imagePath + ": " + why);
    m_image = qt_pixmapFromImage(decoded);
    if (m_image.isNull())
        return fail("cannot read its image " + imagePath + ": larger than a picture may be");
    const QRect bounds(0, 0, m_image.width(), m_image.height());
    number = screenLine;
    if (!bounds.contains(m_screen))
        return fail("the screen lies outside its image");
    for (size_t i = 0; i < m_keys.size(); ++i) {
        number = keyLines[i];
        if (!bounds.contains(m_keys[i].rect))
            return fail(std::string("the key ") + m_keys[i].key->name + " lies outside its image");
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
